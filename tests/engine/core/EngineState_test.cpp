#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Sequence.h"
#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineState.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/net/UrlLoader.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/RenderQueue.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/WorldCamera.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Node.h"
#include "engine/services/Clipboard.h"
#include "engine/services/HouseAdClient.h"
#include "engine/services/MainThreadQueue.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/ServiceHooks.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FontCache.h"
#include "engine/ui/GraphicRaycaster.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

EngineConfig SmallHeadless() {
    EngineConfig config;
    config.headless = true;
    config.headlessWidth = 72;
    config.headlessHeight = 128;
    return config;
}

Sequence WaitLong() { co_await WaitSeconds(100); }

// One subsystem's value: `leave` puts a value of the current state's own ("detached", "first"),
// `read` tells which one the current state holds ("" for none).
struct Probe {
    const char* name;
    std::function<void(const std::string& marker)> leave;  // may be empty: another probe's leave serves
    std::function<std::string()> read;
    bool keptWithoutEngine = true;  // false: there is nothing to leave with no engine running
};

std::string SomeIf(bool any) { return any ? "some" : ""; }

// A node in the current scene with one of each component that registers itself.
void LeaveRegisteredObjects(const std::string& marker) {
    Node* node = Node::Create("Registered " + marker);
    node->AddComponent<Canvas>();
    node->AddComponent<GraphicRaycaster>();
    node->AddComponent<EventSystem>();
    node->AddComponent<BoxCollider>();
    node->AddComponent<SpriteRenderer>();
    WorldCamera::SetMain(node->AddComponent<Camera>());
}

// Which state's callback was called last, by what it listens to.
std::string& Heard(const std::string& what) {
    static std::map<std::string, std::string> heard;
    return heard[what];
}
int s_nDetachedListener = 0;

// A click of a new button in the current scene.
std::string ClickAButton() {
    Heard("click").clear();
    Node::Create("Probe button")->AddComponent<Button>()->Click();
    return Heard("click");
}

// A file load whose completion waits for the next delivery.
void LeaveALoad(const std::string& folder, const std::string& marker) {
    testsupport::WriteFile(folder + "/" + marker + ".txt", marker);
    UrlLoader::Load("file://" + folder + "/" + marker + ".txt")->OnComplete([marker](UrlLoader&) {
        Heard("load") = marker;
    });
}

std::string DeliverLoads() {
    Heard("load").clear();
    UrlLoader::PollAll();
    return Heard("load");
}

// The marker in the name of the font file the cache would open ("" for the usual one).
std::string FontMarker() {
    const std::string file = FontCache::FindFontFile();
    for (const char* marker : {"detached", "first"})
        if (file.find(std::string("/") + marker + ".ttc") != std::string::npos) return marker;
    return "";
}

// One recorded frame of one fill on a renderer of its own.
void RecordAFrame(const std::string&) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    ASSERT_TRUE(renderer) << SDL_GetError();
    DrawList::BeginFrame(renderer, {8, 8}, true);
    DrawList::Fill(renderer, nullptr, {10, 20, 30, 255}, SDL_BLENDMODE_NONE);
    DrawList::EndFrame();
    DrawList::ReleaseRenderer(renderer);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
}

// Service clients marked with the state that first got them (held, so that no later client is
// made at the same address).
std::map<const void*, std::pair<std::shared_ptr<const void>, std::string>>& Marks() {
    static std::map<const void*, std::pair<std::shared_ptr<const void>, std::string>> marks;
    return marks;
}
void Mark(const std::shared_ptr<const void>& client, const std::string& marker) {
    Marks().emplace(client.get(), std::make_pair(client, marker));
}
std::string MarkOf(const std::shared_ptr<const void>& client) {
    auto it = Marks().find(client.get());
    return client && it != Marks().end() ? it->second.second : "";
}

std::vector<Probe> Probes(const std::string& folder) {
    auto markerOf = [](float scale) -> std::string { return scale == 0.25f ? "detached" : scale == 0.5f ? "first" : ""; };
    return {
        {"time scale", [](const std::string& m) { Time::SetTimeScale(m == "detached" ? 0.25f : 0.5f); },
         [markerOf] { return markerOf(Time::GetTimeScale()); }},
        {"frame count", [](const std::string&) { Time::Advance(0.01f); },
         [] { return Time::GetFrameCount() > 0 ? std::string("some") : std::string(); }},
        // A store of its own file, with a value in memory only.
        {"preference store",
         [folder](const std::string& m) {
             PlayerPrefs::Open(folder + "/" + m + ".sqlite");
             PlayerPrefs::SetString("probe", m);
         },
         [] { return PlayerPrefs::GetString("probe"); }},
        {"canvas list", LeaveRegisteredObjects, [] { return SomeIf(!Canvas::GetAll().empty()); }},
        {"raycaster list", {}, [] { return SomeIf(!GraphicRaycaster::All().empty()); }},
        {"event systems", {}, [] { return SomeIf(EventSystem::Current() != nullptr); }},
        {"collider list", {}, [] { return SomeIf(!Collider::GetAll().empty()); }},
        {"sprite renderer list", {}, [] { return SomeIf(!SpriteRenderer::GetAll().empty()); }},
        {"render passes", {}, [] { return SomeIf(RenderQueue::Count() > 0); }},
        {"main camera", {}, [] { return SomeIf(WorldCamera::GetMain() != nullptr); }},
        {"button click listeners",
         [](const std::string& m) {
             const int id = Button::AddGlobalClickListener([m](Button*) { Heard("click") = m; });
             if (m == "detached") s_nDetachedListener = id;
         },
         ClickAButton},
        {"clipboard", [](const std::string& m) { Clipboard::SetText(m); }, [] { return Clipboard::GetText(); }},
        {"font file",
         [folder](const std::string& m) {
             testsupport::WriteFile(folder + "/" + m + ".ttc", "");
             FontCache::SetFontFile(folder + "/" + m + ".ttc");
         },
         FontMarker},
        {"URL loads", [folder](const std::string& m) { LeaveALoad(folder, m); }, DeliverLoads},
        {"ad client", [](const std::string& m) { Mark(ServiceClients::GetAdClient(), m); },
         [] { return MarkOf(ServiceClients::GetAdClient()); }},
        {"leaderboard client", [](const std::string& m) { Mark(ServiceClients::GetLeaderboardClient(), m); },
         [] { return MarkOf(ServiceClients::GetLeaderboardClient()); }},
        {"Java bridge", [](const std::string& m) { Mark(ServiceClients::GetJavaBridge(), m); },
         [] { return MarkOf(ServiceClients::GetJavaBridge()); }},
        {"active social platform", [](const std::string&) { ServiceClients::GetLeaderboardClient()->Activate(); },
         [] { return MarkOf(ILeaderboardClient::GetActive()); }},
        {"service hooks", [](const std::string&) { ServiceHooks::Install(); },
         [] { return SomeIf(ServiceHooks::IsInstalled()); }, false},
        {"draw list's last frame", RecordAFrame, [] { return SomeIf(DrawList::GetLastCommandCount() > 0); }},
    };
}

}  // namespace

// Two engines one after the other: each has a state of its own, the first one's tweens, sequences,
// queued input, cached resources, clocks, preference store, active scene, registered objects,
// click listeners, clipboard text, fonts, URL loads, service clients and hooks and recorded frames
// are gone when it ends, and neither sees what was made while no engine ran.
TEST(EngineStateTest, TwoEnginesOneAfterTheOtherShareNoState) {
    testsupport::TempDir data;
    testsupport::TempDir elsewhere;
    Platform::SetDataFolder(data.Path());
    Platform::ClearQuit();
    const char* const TEMPLATE = "UIPrefabs/DlgConfirm";
    const std::vector<Probe> probes = Probes(elsewhere.Path());
    Scene looseScene;  // made with no engine: the detached state's active scene
    ASSERT_EQ(Scene::Active(), &looseScene);
    for (const Probe& probe : probes)
        if (probe.leave) probe.leave("detached");

    // With no engine: a template in the detached state's cache and a touch queued there.
    std::shared_ptr<const NodeTemplate> detached = Resources::LoadTemplate(TEMPLATE);
    ASSERT_TRUE(detached);
    EngineState* detachedState = &EngineState::Current();
    InputState::Get().Enqueue({InputState::ScriptKind::Down, {10, 10}, KeyCode::None, 0});

    std::weak_ptr<const NodeTemplate> firstTemplate;
    EngineState* firstState = nullptr;
    {
        Engine first(SmallHeadless());
        ASSERT_TRUE(first.IsReady());
        firstState = &EngineState::Current();
        EXPECT_NE(firstState, detachedState);
        EXPECT_EQ(firstState, first.GetState());

        std::shared_ptr<const NodeTemplate> loaded = Resources::LoadTemplate(TEMPLATE);
        ASSERT_TRUE(loaded);
        EXPECT_NE(loaded, detached) << "the engine used the template cached with no engine running";
        EXPECT_EQ(Resources::LoadTemplate(TEMPLATE), loaded) << "the engine's own cache keeps it";
        firstTemplate = loaded;
        for (const Probe& probe : probes)
            EXPECT_EQ(probe.read(), "") << probe.name << ": the engine saw the value left with no engine running";
        EXPECT_EQ(Scene::Active(), &first.GetScene());
        first.RunFrame();
        EXPECT_EQ(Input::GetTouchCount(), 0) << "a touch queued with no engine running reached the engine";
        for (const Probe& probe : probes)
            if (probe.leave) probe.leave("first");

        Node* node = Node::Create("Host");
        Tween::Scale(node, {2, 2, 2}, 100);
        auto* host = node->AddComponent<Component>();
        StartSequence(host, WaitLong());
        InputState::Get().Enqueue({InputState::ScriptKind::Down, {20, 20}, KeyCode::None, 0});
        EXPECT_EQ(Tween::Count(), 1u);
        EXPECT_EQ(SequenceScheduler::Count(), 1u);
        // The main-thread queue is the process's (other threads post to it); what was queued in
        // an engine goes with it.
        MainThreadQueue::Post([] { Heard("queue") = "first"; });
        first.Shutdown();
        EXPECT_EQ(first.GetState(), nullptr);
    }
    EXPECT_TRUE(firstTemplate.expired()) << "the first engine's resource cache outlived it";

    Engine second(SmallHeadless());
    ASSERT_TRUE(second.IsReady());
    EXPECT_EQ(&EngineState::Current(), second.GetState());
    for (const Probe& probe : probes)
        EXPECT_EQ(probe.read(), "") << probe.name << ": the second engine saw a value of an earlier state";
    EXPECT_EQ(Scene::Active(), &second.GetScene());
    EXPECT_EQ(Tween::Count(), 0u);
    EXPECT_EQ(SequenceScheduler::Count(), 0u);
    second.RunFrame();
    EXPECT_EQ(Input::GetTouchCount(), 0) << "a touch queued in the first engine reached the second";
    MainThreadQueue::Drain();
    EXPECT_EQ(Heard("queue"), "") << "an action queued in the first engine ran in the second";
    std::shared_ptr<const NodeTemplate> again = Resources::LoadTemplate(TEMPLATE);
    EXPECT_NE(again, detached);
    second.Shutdown();

    // The detached state kept its own template and values all along.
    EXPECT_EQ(&EngineState::Current(), detachedState);
    for (const Probe& probe : probes) {
        if (!probe.keptWithoutEngine) continue;
        EXPECT_NE(probe.read(), "") << probe.name << ": the value left with no engine running is gone";
    }
    EXPECT_EQ(Scene::Active(), &looseScene);
    PlayerPrefs::Close();
    Time::Reset();
    Button::RemoveGlobalClickListener(s_nDetachedListener);
    Clipboard::SetText("");
    ServiceClients::Reset();
    Marks().clear();
    FontCache::SetFontFile("");
    EXPECT_EQ(Resources::LoadTemplate(TEMPLATE), detached);
    InputState::Get().Clear();
    Resources::ClearCache();
}

// A service client set with no engine running is the host's choice for the engines after it (test
// doubles are set before the engine starts); one set inside an engine is that engine's alone.
TEST(EngineStateTest, AClientSetWithNoEngineRunningServesTheEnginesAfterIt) {
    testsupport::TempDir data;
    Platform::SetDataFolder(data.Path());
    Platform::ClearQuit();
    ASSERT_TRUE(ServiceClients::GetAdClient());  // a default, made in the detached state
    auto chosen = std::make_shared<HouseAdClient>();
    ServiceClients::SetAdClient(chosen);
    EXPECT_EQ(ServiceClients::GetAdClient(), chosen) << "the default made before the choice is still used";
    {
        Engine first(SmallHeadless());
        ASSERT_TRUE(first.IsReady());
        EXPECT_EQ(ServiceClients::GetAdClient(), chosen);
        ServiceClients::SetAdClient(std::make_shared<HouseAdClient>());
        EXPECT_NE(ServiceClients::GetAdClient(), chosen);
    }
    {
        Engine second(SmallHeadless());
        ASSERT_TRUE(second.IsReady());
        EXPECT_EQ(ServiceClients::GetAdClient(), chosen) << "the client the first engine set reached the second";
        ServiceClients::Reset();
        EXPECT_NE(ServiceClients::GetAdClient(), chosen);
    }
    EXPECT_NE(ServiceClients::GetAdClient(), chosen) << "Reset inside an engine left the host's choice";
    ServiceClients::Reset();
}

// The same for the URL opener: the host's opener serves every engine, one an engine sets is its own.
TEST(EngineStateTest, AnOpenerSetInAnEngineIsThatEnginesOnly) {
    testsupport::TempDir data;
    Platform::SetDataFolder(data.Path());
    Platform::ClearQuit();
    std::vector<std::string> opened;
    UrlOpener::SetOpener([&](const std::string& url) {
        opened.push_back("host " + url);
        return true;
    });
    {
        Engine first(SmallHeadless());
        ASSERT_TRUE(first.IsReady());
        EXPECT_TRUE(UrlOpener::Open("https://a.example/"));
        UrlOpener::SetOpener([&](const std::string& url) {
            opened.push_back("first " + url);
            return true;
        });
        EXPECT_TRUE(UrlOpener::Open("https://b.example/"));
    }
    {
        Engine second(SmallHeadless());
        ASSERT_TRUE(second.IsReady());
        EXPECT_TRUE(UrlOpener::Open("https://c.example/"));
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"host https://a.example/", "first https://b.example/",
                                                "host https://c.example/"}));
    UrlOpener::SetOpener(nullptr);
}

// Parts go in reverse order of making, so a part may use an earlier one while it goes.
TEST(EngineStateTest, PartsAreDestroyedInReverseOrderOfMaking) {
    static std::vector<int> order;
    struct First {
        ~First() { order.push_back(1); }
    };
    struct Second {
        ~Second() { order.push_back(2); }
    };
    struct Third {
        ~Third() { order.push_back(3); }
    };
    order.clear();
    {
        EngineState state;
        state.Get<Second>();
        state.Get<First>();
        state.Get<Third>();
        state.Get<Second>();  // already made: not again
        EXPECT_EQ(state.PartCount(), 3u);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1, 2}));
}
