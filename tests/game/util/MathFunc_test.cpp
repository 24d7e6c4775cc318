#include <gtest/gtest.h>

#include "engine/core/EngineLog.h"
#include "game/util/MathFunc.h"

using engine::Vec2;

TEST(MathFunc, CalcScaleSizeKeepsAspectInsideBound) {
    struct Case {
        Vec2 bound, item;
        float height;
        Vec2 expected;
    };
    const Case cases[] = {
        {{400, 300}, {200, 100}, 500, {400, 200}},   // too wide: narrowed to the bound's width
        {{400, 300}, {200, 100}, 100, {200, 100}},   // limited by height, fits
        {{400, 300}, {100, 200}, 1000, {150, 300}},  // tall item: the bound's height limits
        {{400, 300}, {300, 300}, 250, {250, 250}},   // square below the bound
        {{100, 400}, {400, 100}, 400, {100, 25}},    // wide item in a tall bound
    };
    for (const auto& c : cases) {
        Vec2 size = MathFunc::CalcScaleSize(c.bound, c.item, c.height);
        EXPECT_FLOAT_EQ(size.x, c.expected.x) << c.item.x << "x" << c.item.y << " h=" << c.height;
        EXPECT_FLOAT_EQ(size.y, c.expected.y) << c.item.x << "x" << c.item.y << " h=" << c.height;
    }
}

TEST(MathFunc, ItemWithoutHeightGivesZeroSize) {
    engine::EngineLog::SetEchoToStderr(false);
    EXPECT_EQ(MathFunc::CalcScaleSize({400, 300}, {200, 0}, 100), Vec2(0, 0));
    EXPECT_EQ(MathFunc::CalcScaleSize({400, 300}, {0, 0}, 100), Vec2(0, 0));
    engine::EngineLog::SetEchoToStderr(true);
}
