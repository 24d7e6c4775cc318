#include <gtest/gtest.h>

#include "engine/ui/VertexHelper.h"

using namespace engine;

TEST(VertexHelper, QuadStreamRoundTripKeepsTrianglesAndDropsBadOnes) {
    VertexHelper vh;
    vh.AddQuad({0, 0}, {10, 20}, {255, 0, 0, 255}, {0.25f, 0.5f}, {0.75f, 1});
    ASSERT_EQ(vh.GetVertexCount(), 4);
    ASSERT_EQ(vh.GetTriangleCount(), 2);
    UIVertex upperRight;
    vh.PopulateUIVertex(upperRight, 2);
    EXPECT_EQ(upperRight.position, (Vec2{10, 20}));
    EXPECT_EQ(upperRight.uv, (Vec2{0.75f, 1}));

    vh.AddTriangle(0, 1, 99);  // names a vertex that does not exist
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    EXPECT_EQ(stream[0].position, (Vec2{0, 0}));
    EXPECT_EQ(stream[1].position, (Vec2{0, 20}));
    EXPECT_EQ(stream[2].position, (Vec2{10, 20}));

    // Rebuilt from the stream: one vertex per corner of each triangle, same geometry.
    stream.push_back(stream[0]);  // an incomplete triangle is ignored
    vh.Clear();
    vh.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(vh.GetVertexCount(), 6);
    EXPECT_EQ(vh.GetTriangleCount(), 2);
    std::vector<UIVertex> again;
    vh.GetUIVertexStream(again);
    ASSERT_EQ(again.size(), 6u);
    for (std::size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].position, stream[i].position);

    // Out-of-range reads and writes change nothing.
    UIVertex probe{{7, 7}, {}, {}};
    vh.PopulateUIVertex(probe, 42);
    EXPECT_EQ(probe.position, (Vec2{7, 7}));
    vh.SetUIVertex(probe, -1);
    vh.SetUIVertex(probe, 1);
    UIVertex back;
    vh.PopulateUIVertex(back, 1);
    EXPECT_EQ(back.position, (Vec2{7, 7}));
}
