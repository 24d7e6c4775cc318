/*
 * Checks that one sprite is picked from a sheet by name and index, with the prefix joined to the
 * name as it stands. One loop runs both the found and the refused cases, and a null expected name
 * means that the load must return null.
 */
#include "game/effects/SpriteLoader.h"

#include <gtest/gtest.h>

#include "engine/core/EngineLog.h"
#include "support/HeadlessFixture.h"

namespace {
class SpriteLoaderTest : public testsupport::HeadlessFixture {};
}  // namespace

TEST_F(SpriteLoaderTest, PicksOneSpriteOfASheet) {
    // The sheet's valid indices run from 0 to 7, so -1 and 8 are the nearest values outside.
    struct Case {
        const char* name;
        int index;
        const char* prefix;
        const char* expected;  // sprite name, or nullptr for none
    } cases[] = {
        {"Sparkle", 0, "Textures/Effects/", "Sparkle_0"}, {"Sparkle", 3, "Textures/Effects/", "Sparkle_3"},
        {"Sparkle", 7, "Textures/Effects/", "Sparkle_7"}, {"Sparkle", 8, "Textures/Effects/", nullptr},
        {"Sparkle", -1, "Textures/Effects/", nullptr},    {"Effects/Sparkle", 5, "Textures/", "Sparkle_5"},
        {"Sparkle", 0, "Textures/Effects", nullptr},  // no separator is added
        {"Nothing", 0, "Textures/Effects/", nullptr},
    };
    // Failed loads are expected here, so the log's echo stays off until the loop ends.
    engine::EngineLog::SetEchoToStderr(false);
    for (const Case& c : cases) {
        auto sprite = SpriteLoader::Load(SpriteLoader::SpriteInfo(c.name, c.index), c.prefix);
        if (!c.expected) {
            EXPECT_EQ(sprite, nullptr) << c.prefix << c.name << " " << c.index;
            continue;
        }
        ASSERT_NE(sprite, nullptr) << c.prefix << c.name << " " << c.index;
        EXPECT_EQ(sprite->GetName(), c.expected);
        EXPECT_EQ(sprite->GetSize(), (engine::Vec2{128, 128}));
    }
    engine::EngineLog::SetEchoToStderr(true);
}
