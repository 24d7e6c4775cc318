// Shared pieces of the service-client tests: a headless engine with an empty configuration and
// no URL ever opened for real, screen regions counted by colour, and nodes found by name.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/resources/Config.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/services/ServiceClients.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/Text.h"
#include "support/HeadlessFixture.h"

namespace servicetest {

class ServiceFixture : public testsupport::HeadlessFixture {
protected:
    void SetUp() override {
        HeadlessFixture::SetUp();
        engine::EngineLog::SetEchoToStderr(false);
        engine::Config::SetJson(nlohmann::json::object());
        engine::ServiceClients::Reset();
        engine::UrlOpener::SetOpener([this](const std::string& url) {
            m_listOpened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        engine::UrlOpener::SetOpener(nullptr);
        engine::ServiceClients::Reset();
        HeadlessFixture::TearDown();
        engine::EngineLog::SetEchoToStderr(true);
    }

    // Steps frames until the condition holds, sleeping a little between them so that worker
    // threads get to run; false when it never held within the (generous) bound.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 2000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (condition()) return true;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }

    // Pixels in the rectangle (screen pixels, bottom-left origin) that pass the test.
    int CountPixels(int x0, int y0, int w, int h, const std::function<bool(engine::Color32)>& test) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        if (!ReadScreen(rgba, width, height)) return -1;
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height) continue;
                const uint8_t* p = rgba.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
                if (test({p[0], p[1], p[2], p[3]})) ++n;
            }
        return n;
    }

    static engine::Node* FindTop(const std::string& name) {
        engine::Scene* scene = engine::Scene::Active();
        engine::Node* node = scene ? scene->FindNode(name) : nullptr;
        return node && !node->IsDestroyRequested() ? node : nullptr;
    }

    // Every text shown below the node, in hierarchy order.
    static std::vector<std::string> Texts(engine::Node* root) {
        std::vector<engine::Text*> labels;
        if (root) root->GetComponentsInChildren<engine::Text>(labels);
        std::vector<std::string> out;
        for (auto* t : labels) out.push_back(t->GetText());
        return out;
    }

    std::vector<std::string> m_listOpened;
};

inline bool IsBlueish(engine::Color32 c) { return c.b > c.r + 60; }
inline bool IsDark(engine::Color32 c) { return c.r < 24 && c.g < 24 && c.b < 24; }

}  // namespace servicetest
