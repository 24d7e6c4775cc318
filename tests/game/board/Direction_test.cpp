/*
 * Checks the direction helpers with tables of plain values, needing no scene or fixture. Up adds
 * to y and right adds to x, while NONE and END, which name no direction, must yield no movement
 * and no opposite.
 */
#include <gtest/gtest.h>

#include "game/board/Direction.h"

using engine::Vec2;

TEST(Direction, GetNearbyPosStepsAlongEachDirection) {
    struct Case {
        DIR4 dir;
        int32_t nStep;
        Vec2 expected;
    };
    const Vec2 org{2, 5};
    // A negative step goes backwards, so UP by -1 from (2, 5) gives (2, 4). NONE, END and a value
    // outside the enumerators return the origin unchanged.
    const Case cases[] = {
        {DIR4::UP, 3, {2, 8}},  {DIR4::DOWN, 3, {2, 2}}, {DIR4::LEFT, 3, {-1, 5}}, {DIR4::RIGHT, 3, {5, 5}},
        {DIR4::UP, -1, {2, 4}}, {DIR4::NONE, 3, {2, 5}}, {DIR4::END, 3, {2, 5}},   {static_cast<DIR4>(17), 3, {2, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Direction::GetNearbyPos(org, c.dir, c.nStep), c.expected) << static_cast<int>(c.dir);
}

TEST(Direction, GetDirPicksMainAxisAndBreaksDiagonalTiesInOrder) {
    struct Case {
        Vec2 delta;
        DIR4 expected;
    };
    // The longer axis wins. On a diagonal the order is right, up, left, down: (-1, 1) gives UP,
    // (-1, -1) gives LEFT and (1, -1) gives RIGHT.
    const Case cases[] = {
        {{0, 0}, DIR4::NONE},   {{3, 1}, DIR4::RIGHT}, {{1, 3}, DIR4::UP},    {{-3, 1}, DIR4::LEFT},
        {{1, -3}, DIR4::DOWN},  {{1, 1}, DIR4::RIGHT}, {{-1, 1}, DIR4::UP},   {{-1, -1}, DIR4::LEFT},
        {{1, -1}, DIR4::RIGHT}, {{0, 2}, DIR4::UP},    {{0, -2}, DIR4::DOWN},
    };
    const Vec2 org{10, -4};
    for (const Case& c : cases)
        EXPECT_EQ(Direction::GetDir(org, org + c.delta), c.expected) << c.delta.x << "," << c.delta.y;
}

TEST(Direction, OppositeAndPerpendicular) {
    const DIR4 all[] = {DIR4::NONE, DIR4::UP, DIR4::DOWN, DIR4::LEFT, DIR4::RIGHT, DIR4::END};
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::UP), DIR4::DOWN);
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::DOWN), DIR4::UP);
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::LEFT), DIR4::RIGHT);
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::RIGHT), DIR4::LEFT);
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::NONE), DIR4::NONE);
    EXPECT_EQ(Direction::GetOppositeDirection(DIR4::END), DIR4::NONE);
    for (DIR4 a : all)
        for (DIR4 b : all) {
            const bool bOpposite = (a == DIR4::UP && b == DIR4::DOWN) || (a == DIR4::DOWN && b == DIR4::UP) ||
                                   (a == DIR4::LEFT && b == DIR4::RIGHT) || (a == DIR4::RIGHT && b == DIR4::LEFT);
            const bool aVert = a == DIR4::UP || a == DIR4::DOWN;
            const bool aHorz = a == DIR4::LEFT || a == DIR4::RIGHT;
            const bool bVert = b == DIR4::UP || b == DIR4::DOWN;
            const bool bHorz = b == DIR4::LEFT || b == DIR4::RIGHT;
            EXPECT_EQ(Direction::IsOppositeDirection(a, b), bOpposite)
                << static_cast<int>(a) << " " << static_cast<int>(b);
            // Vertical here means perpendicular, one direction on each axis: UP with LEFT is true,
            // UP with DOWN or with itself is false. NONE and END lie on neither axis, so pairs
            // with them are false.
            EXPECT_EQ(Direction::IsVerticalDirection(a, b), (aVert && bHorz) || (aHorz && bVert))
                << static_cast<int>(a) << " " << static_cast<int>(b);
        }
}
