/*
 * Passes the game's requests to a Java object through the engine's bridge. OnCreate leads to Init,
 * which needs the bridge, then the running activity, then the new object; a step that fails leaves
 * m_joShare null, which the public operations test before each call.
 */
#include "game/platform/AndroidFunc.h"

#include "engine/services/ServiceClients.h"

TILVANA_REGISTER_CLASS(AndroidFunc, void, [](engine::ClassBuilder<AndroidFunc>&) {});

void AndroidFunc::OnCreate() {
    MonoSingleton<AndroidFunc>::OnCreate();
    if (IsRejectedDuplicate()) return;
    Init();
}

engine::JavaObjectRef AndroidFunc::GetCurrentActivity(engine::IJavaBridge& bridge) {
    engine::JavaObjectRef player = bridge.GetClass(ENGINE_PLAYER_CLASS_NAME);
    // Reading a static field needs its class, so a class that was not found ends the lookup.
    if (!player) return nullptr;
    return bridge.GetStaticObjectField(player, "currentActivity");
}

void AndroidFunc::Init() {
    m_bridge = engine::ServiceClients::GetJavaBridge();
    if (!m_bridge) return;
    engine::JavaObjectRef activity = GetCurrentActivity(*m_bridge);
    if (!activity) return;
    // The activity is the one constructor argument, so the Java class must offer a constructor
    // that takes it.
    m_joShare = m_bridge->NewObject(AndroidFuncClassName, {activity});
}

bool AndroidFunc::IsAppInstalled(const std::string& strPackageName) {
    if (!m_joShare || !m_bridge) return false;
    return m_bridge->CallBool(m_joShare, "IsAppInstalled", {strPackageName});
}

void AndroidFunc::ShareContent(const std::string& strShareTitle, const std::string& strContent,
                               const std::string& strImagePath) {
    if (!m_joShare || !m_bridge) return;
    // The method name and the order of the arguments must match the Java class; the C++ compiler
    // cannot check either.
    m_bridge->Call(m_joShare, "ShareContent", {strShareTitle, strContent, strImagePath});
}

void AndroidFunc::OpenAppMarketPage(const std::string& strPackageName) {
    if (!m_joShare || !m_bridge) return;
    m_bridge->Call(m_joShare, "OpenAppMarketPage", {strPackageName});
}

void AndroidFunc::OpenFacebookPage(const std::string& facebookId, const std::string& fbPageUrl) {
    if (!m_joShare || !m_bridge) return;
    m_bridge->Call(m_joShare, "OpenFacebookPage", {facebookId, fbPageUrl});
}
