/*
 * Plays sprite-sheet effects through the shared manager and checks which picture shows after a
 * given number of frames. Effects are started with PlayEffect, advanced with Step and watched
 * through Ref handles, which turn false when the manager removes the effect. The frame time is
 * fixed by each fixture, so picture indices follow from counting steps. The last test draws an
 * effect over a picture and compares screen pixels before, during and after it.
 */
#include "game/effects/Effect2DMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/Png.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "support/HeadlessFixture.h"

using engine::Node;
using engine::Ref;
using engine::SpriteRenderer;
using engine::Vec3;

namespace {

const std::string SPARKLE = "Textures/Effects/Sparkle";  // eight frames

// Frames of 0.125 s, exact in binary, so that an interval of 0.25 s is exactly two frames.
class Effect2DMgrTest : public testsupport::HeadlessFixture {
protected:
    // The configuration is filled in here because the constructor runs before SetUp, where the
    // base fixture does its own set-up.
    Effect2DMgrTest() {
        m_config.headlessFrameTime = 0.125f;
        m_config.headlessWidth = 180;
        m_config.headlessHeight = 320;
    }
    void SetUp() override {
        HeadlessFixture::SetUp();
        Node* cameraNode = Node::Create("camera");
        cameraNode->SetLocalPosition({0, 0, -10});
        cameraNode->AddComponent<engine::Camera>();
        m_mgr = Effect2DMgr::Instance();
        ASSERT_NE(m_mgr, nullptr);
        Step();
    }
    void TearDown() override {
        // The time scale is global and some tests change it. Resetting it here also covers a test
        // that a failed ASSERT leaves early, since TearDown still runs then.
        engine::Time::SetTimeScale(1);
        HeadlessFixture::TearDown();
    }
    // Effect nodes are children of the manager's node, so its child count shows whether nodes are
    // left behind even when the manager's own count is already zero.
    int RunningNodes() const { return m_mgr->GetNode()->GetChildCount(); }

    Effect2DMgr* m_mgr = nullptr;
};

// Points the resource store at another folder while it lives.
class AssetsFolderScope {
public:
    // The previous folder is read in the initializer list, before the body switches to the new
    // one; the destructor puts it back on every way out of the scope, a failed ASSERT included.
    explicit AssetsFolderScope(const std::string& folder) : m_strPrevious(engine::Platform::GetAssetsFolder()) {
        engine::Platform::SetAssetsFolder(folder);
    }
    ~AssetsFolderScope() { engine::Platform::SetAssetsFolder(m_strPrevious); }

private:
    std::string m_strPrevious;
};

// The store's frames of a path, to compare the shown sprite with.
std::vector<std::shared_ptr<engine::Sprite>> Frames(const std::string& path) {
    return engine::Resources::LoadAllSprites(path);
}

}  // namespace

TEST_F(Effect2DMgrTest, EachFrameShowsForItsIntervalAndTheEffectEndsAfterTheLast) {
    const auto frames = Frames(SPARKLE);
    ASSERT_EQ(frames.size(), 8u);
    SpriteRenderer* renderer = m_mgr->PlayEffect(SPARKLE, {1, 2, 3}, 0.25f);
    ASSERT_NE(renderer, nullptr);
    Ref<SpriteRenderer> ref(renderer);
    Ref<Node> node(renderer->GetNode());
    EXPECT_EQ(node->GetName(), SPARKLE);
    EXPECT_EQ(node->GetParent(), m_mgr->GetNode());
    EXPECT_EQ(node->GetPosition(), (Vec3{1, 2, 3}));
    EXPECT_EQ(node->GetLocalScale(), Vec3::One());
    EXPECT_EQ(renderer->GetSprite(), frames[0]);
    EXPECT_EQ(m_mgr->GetEffectCount(), 1u);
    // Each picture lasts 0.25 / 0.125 = 2 steps, so step 1 still shows picture 0, step 2 shows
    // picture 1 and step 15 shows 15 / 2 = 7, the last. The handle is checked with ASSERT because
    // the lines after it dereference it.
    for (int step = 1; step <= 15; ++step) {
        Step();
        ASSERT_TRUE(ref) << "step " << step;
        EXPECT_EQ(ref->GetSprite(), frames[static_cast<std::size_t>(step / 2)]) << "step " << step;
        EXPECT_EQ(m_mgr->GetFrameInfo(ref.Get())->nCurtIndex, step / 2) << "step " << step;
    }
    Step();  // the last frame's interval is over
    EXPECT_FALSE(ref);
    EXPECT_FALSE(node);
    EXPECT_EQ(m_mgr->GetEffectCount(), 0u);
    EXPECT_EQ(RunningNodes(), 0);
}

TEST_F(Effect2DMgrTest, EffectsRunSideBySideOnTheirOwnClocks) {
    const auto frames = Frames(SPARKLE);
    // The slow effect needs 0.5 / 0.125 = 4 steps a picture and the fast one a single step. After
    // 2 + 4 steps the slow one is at 6 / 4 = 1 and the fast one at 4; after four more, the slow
    // one is at 10 / 4 = 2 and the fast one has used up its eight pictures.
    Ref<SpriteRenderer> slow(m_mgr->PlayEffect(SPARKLE, {0, 0, 0}, 0.5f));
    Step(2);
    Ref<SpriteRenderer> fast(m_mgr->PlayEffect(SPARKLE, {1, 0, 0}, 0.125f));
    EXPECT_EQ(RunningNodes(), 2);
    Step(4);
    EXPECT_EQ(slow->GetSprite(), frames[1]);
    EXPECT_EQ(fast->GetSprite(), frames[4]);
    Step(4);
    EXPECT_FALSE(fast);
    EXPECT_EQ(slow->GetSprite(), frames[2]);
    EXPECT_EQ(RunningNodes(), 1);
}

TEST_F(Effect2DMgrTest, EffectsRemovedFromOutsideAreForgotten) {
    Ref<SpriteRenderer> a(m_mgr->PlayEffect(SPARKLE, {0, 0, 0}, 0.25f));
    Ref<SpriteRenderer> b(m_mgr->PlayEffect(SPARKLE, {0, 0, 0}, 0.25f));
    Ref<Node> bNode(b->GetNode());
    // Destroying the node takes the renderer with it; the manager's count is checked after the
    // next step.
    Node::Destroy(a->GetNode());
    Step();
    EXPECT_EQ(m_mgr->GetEffectCount(), 1u);
    // Only the renderer removed: the manager takes its node away too.
    engine::Object::Destroy(b.Get());
    Step();
    EXPECT_FALSE(bNode);
    EXPECT_EQ(m_mgr->GetEffectCount(), 0u);
}

TEST_F(Effect2DMgrTest, AnUnusableIntervalAdvancesEveryFrame) {
    engine::EngineLog::SetEchoToStderr(false);
    // NaN is stored as an interval of 0, which moves the effect on by exactly one picture a step:
    // index 7 after seven steps, and gone after the eighth. It neither stalls nor skips to the end
    // within one frame.
    Ref<SpriteRenderer> r(m_mgr->PlayEffect(SPARKLE, {0, 0, 0}, NAN));
    engine::EngineLog::SetEchoToStderr(true);
    ASSERT_TRUE(r);
    EXPECT_EQ(m_mgr->GetFrameInfo(r.Get())->fFrameInterval, 0);
    Step(7);
    ASSERT_TRUE(r);
    EXPECT_EQ(m_mgr->GetFrameInfo(r.Get())->nCurtIndex, 7);
    Step();
    EXPECT_FALSE(r);
}

TEST_F(Effect2DMgrTest, PathsWithoutSpritesGiveNoneAndAreTriedAgain) {
    testsupport::TempDir assets;
    // Declared after the temporary folder, so it is destroyed first and the old assets folder is
    // back in place before the temporary one goes away.
    AssetsFolderScope scope(assets.Path());
    engine::EngineLog::SetEchoToStderr(false);
    EXPECT_EQ(m_mgr->PlayEffect("Effects/Dot", {0, 0, 0}, 0.25f), nullptr);
    engine::EngineLog::SetEchoToStderr(true);
    EXPECT_EQ(RunningNodes(), 0);

    // The sheet appears: a plain picture is a one-frame effect.
    std::filesystem::create_directories(assets.File("Effects"));
    auto texture = engine::Texture::Create(8, 8);
    ASSERT_TRUE(engine::Png::WriteFile(assets.File("Effects/Dot.png"), engine::Png::Encode(*texture)));
    // The same path failed a moment ago and nothing is cleared in between, so a failed lookup must
    // not be remembered.
    Ref<SpriteRenderer> dot(m_mgr->PlayEffect("Effects/Dot", {0, 0, 0}, 0.25f));
    ASSERT_TRUE(dot);
    Step();
    EXPECT_TRUE(dot);  // one interval: two frames
    Step();
    EXPECT_FALSE(dot);
    EXPECT_EQ(RunningNodes(), 0);
}

namespace {

// Long frames, so that a slow game clock still passes many intervals in a few hundred frames.
class Effect2DMgrPauseTest : public Effect2DMgrTest {
protected:
    // The base constructor has already set 0.125, and this body runs after it, so 0.3 is what
    // counts.
    Effect2DMgrPauseTest() { m_config.headlessFrameTime = 0.3f; }
};

}  // namespace

TEST_F(Effect2DMgrPauseTest, NothingMovesWhileTheTimeScaleIsBelowOneHundredth) {
    const auto frames = Frames(SPARKLE);
    struct Case {
        float scale;
        bool paused;
    } cases[] = {{0.0f, true}, {0.009f, true}, {0.01f, false}};
    // At 0.01 the clock passes 1000 * 0.3 * 0.01 = 3 s, beyond the 8 * 0.25 = 2 s the effect
    // lasts, so it must have ended. Each case leaves the manager empty for the next.
    for (const Case& c : cases) {
        Ref<SpriteRenderer> r(m_mgr->PlayEffect(SPARKLE, {0, 0, 0}, 0.25f));
        engine::Time::SetTimeScale(c.scale);
        // At 0.009 the game clock passes 2.7 s: more than enough to end the effect if it ran.
        Step(1000);
        engine::Time::SetTimeScale(1);
        if (c.paused) {
            ASSERT_TRUE(r) << c.scale;
            EXPECT_EQ(r->GetSprite(), frames[0]) << c.scale;
            // One step of 0.3 s at normal speed passes a single interval, so picture 1 is due.
            // Time that went by during the pause is not caught up; otherwise the effect would be
            // over.
            Step();
            ASSERT_TRUE(r) << c.scale;
            EXPECT_EQ(r->GetSprite(), frames[1]) << c.scale;  // goes on once the game runs again
            Node::Destroy(r->GetNode());
            Step();
        } else {
            EXPECT_FALSE(r) << c.scale;
        }
        EXPECT_EQ(m_mgr->GetEffectCount(), 0u) << c.scale;
    }
}

namespace {

// A full-size screen for a look at an effect over a picture.
class Effect2DMgrSampleTest : public testsupport::HeadlessFixture {
protected:
    Effect2DMgrSampleTest() { m_config.headlessFrameTime = 0.125f; }
};

}  // namespace

TEST_F(Effect2DMgrSampleTest, AnEffectPlaysOverASpriteAndLeavesItAsItWas) {
    Node* cameraNode = Node::Create("camera");
    cameraNode->SetLocalPosition({0, 0, -10});
    cameraNode->AddComponent<engine::Camera>()->SetBackgroundColor(engine::Color::FromBytes(20, 30, 60));
    Node* picture = Node::Create("picture");
    // At z 1 the picture lies behind the effect at z 0, seen from the camera at z -10.
    picture->SetLocalPosition({0, 0, 1});
    auto* pictureRenderer = picture->AddComponent<SpriteRenderer>();
    pictureRenderer->SetSprite(engine::Resources::LoadSprite("Textures/Image/Image_1"));
    ASSERT_NE(pictureRenderer->GetSprite(), nullptr);
    Step();
    // World (0.5, 0.5) is screen (424, 704): the middle of the sparkle.
    const engine::Color32 before = ScreenPixel(424, 704);

    Effect2DMgr* mgr = Effect2DMgr::Instance();
    Ref<SpriteRenderer> effect(mgr->PlayEffect(SPARKLE, {0.5f, 0.5f, 0}, 0.25f));
    ASSERT_TRUE(effect);
    Step(6);  // frame 3, the brightest
    const engine::Color32 during = ScreenPixel(424, 704);
    // Absolute differences are summed so that a channel that darkens cannot cancel one that
    // brightens.
    EXPECT_GT(std::abs(during.r - before.r) + std::abs(during.g - before.g) + std::abs(during.b - before.b), 60)
        << "the sparkle shows";

    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadScreen(rgba, w, h));
    auto shot = engine::Texture::Create(w, h);
    ASSERT_TRUE(shot);
    auto pixels = shot->GetPixelData();
    // Row 0 of the screen goes to row h - 1 of the texture. The target index counts whole pixels
    // and the source index counts bytes, hence the extra factor of 4 on the source side.
    for (int y = 0; y < h; ++y)  // rows from the top into rows from the bottom
        std::memcpy(&pixels[static_cast<std::size_t>(h - 1 - y) * w], &rgba[static_cast<std::size_t>(y) * w * 4],
                    static_cast<std::size_t>(w) * 4);
    shot->Apply();
    EXPECT_TRUE(
        engine::Png::WriteFile(std::string(TILVANA_BINARY_DIR) + "/sprite-sample.png", engine::Png::Encode(*shot)));

    // With the six steps above this makes 16, exactly eight pictures of two steps, so the effect
    // ends on the last one.
    Step(10);
    EXPECT_FALSE(effect);
    const engine::Color32 after = ScreenPixel(424, 704);
    EXPECT_EQ(after, before) << "the picture is as it was";
}
