// The bridge to the game's Java helper object: share a text, open the store page, open the
// maker's social page, ask whether an app is installed. Without the helper object (not made yet,
// or its creation failed) every call is skipped and IsAppInstalled gives false.
#pragma once

#include <string>

#include "engine/services/IJavaBridge.h"
#include "game/core/MonoSingleton.h"

class AndroidFunc : public MonoSingleton<AndroidFunc> {
public:
    static constexpr const char* AndroidFuncClassName = "com.varnelgame.common.BaseFunc";
    // The engine's Java player class, whose static field "currentActivity" is the running activity.
    static constexpr const char* ENGINE_PLAYER_CLASS_NAME = "org.tilvana.engine.TilvanaPlayerActivity";

    void OnCreate() override;

    bool IsAppInstalled(const std::string& strPackageName);
    void ShareContent(const std::string& strShareTitle, const std::string& strContent, const std::string& strImagePath);
    void OpenAppMarketPage(const std::string& strPackageName);
    void OpenFacebookPage(const std::string& facebookId, const std::string& fbPageUrl);

    bool HasHelperObject() const { return m_joShare != nullptr; }

    // The running activity through the bridge; none when the bridge cannot give it.
    static engine::JavaObjectRef GetCurrentActivity(engine::IJavaBridge& bridge);

private:
    void Init();

    std::shared_ptr<engine::IJavaBridge> m_bridge;
    engine::JavaObjectRef m_joShare;
};
