/*
 * Checks that callbacks compare by what they are bound to, and that one bound to an Object goes
 * dead with its owner. Calls add to plain counters, so a lost or stray call shows in the sum.
 * Destruction takes two steps, Destroy and then FlushDestroyed, and validity is read after each.
 */
#include <gtest/gtest.h>

#include "engine/core/Callback.h"

using engine::Callback;
using engine::Object;

namespace {
struct Owner : Object {
    int calls = 0;
    void Hit(int n) { calls += n; }
    void Other(int) {}
};
struct Plain {
    void Hit(int) {}
};
int g_free = 0;
void FreeHit(int n) { g_free += n; }
}  // namespace

TEST(Callback, EqualWhenSameOwnerAndFunction) {
    Owner a, b;
    Plain p;
    EXPECT_EQ((Callback<int>(&a, &Owner::Hit)), (Callback<int>(&a, &Owner::Hit)));
    EXPECT_NE((Callback<int>(&a, &Owner::Hit)), (Callback<int>(&b, &Owner::Hit)));
    EXPECT_NE((Callback<int>(&a, &Owner::Hit)), (Callback<int>(&a, &Owner::Other)));
    EXPECT_EQ((Callback<int>(&p, &Plain::Hit)), (Callback<int>(&p, &Plain::Hit)));
    EXPECT_EQ(Callback<int>(&FreeHit), Callback<int>(&FreeHit));
    Callback<int> lambda([](int) {});
    Callback<int> copy = lambda;
    EXPECT_EQ(lambda, copy);
    // Equality for lambdas follows the copy, not the code: a separately built one differs even
    // with the same empty body.
    EXPECT_NE(lambda, Callback<int>([](int) {}));
    EXPECT_EQ(Callback<int>(), Callback<int>());
}

TEST(Callback, InvalidOnceOwnerIsDestroyed) {
    // On the heap, because FlushDestroyed deletes it.
    auto* owner = new Owner();
    Callback<int> cb(owner, &Owner::Hit);
    cb(2);
    EXPECT_EQ(owner->calls, 2);
    EXPECT_TRUE(cb.IsValid());
    Object::Destroy(owner);
    EXPECT_FALSE(cb.IsValid());  // marked: no longer called
    Object::FlushDestroyed();
    EXPECT_FALSE(cb.IsValid());
    cb(1);  // must not touch the deleted owner
    Callback<int> freeCb(&FreeHit);
    freeCb(3);
    EXPECT_EQ(g_free, 3);
}
