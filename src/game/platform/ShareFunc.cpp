/*
 * Forwards share calls to static methods of a Java class through the process's bridge. Init,
 * ShareUrl and SetWeiXin first get the class from GetShareFunc and then the bridge, and return
 * quietly when either is missing.
 */
#include "game/platform/ShareFunc.h"

#include "engine/services/ServiceClients.h"
#include "game/platform/AndroidFunc.h"

std::shared_ptr<engine::IJavaBridge> ShareFunc::Bridge() { return engine::ServiceClients::GetJavaBridge(); }

engine::JavaObjectRef ShareFunc::GetShareFunc() {
    std::shared_ptr<engine::IJavaBridge> bridge = Bridge();
    if (!bridge) return nullptr;
    // The cached class is reused only while the bridge that made it is still the current one. Once
    // that bridge is gone, lock() gives null, which differs from the new bridge, so the class is
    // fetched again. A null class is not remembered as an answer either: the next call asks once
    // more.
    if (!m_shareFunc || s_bridgeOfClass.lock() != bridge) {
        m_shareFunc = bridge->GetClass(ShareFuncClassName);
        s_bridgeOfClass = bridge;
    }
    return m_shareFunc;
}

void ShareFunc::Init(const std::string&) {
    engine::JavaObjectRef shareClass = GetShareFunc();
    std::shared_ptr<engine::IJavaBridge> bridge = Bridge();
    if (!shareClass || !bridge) return;
    engine::JavaObjectRef activity = AndroidFunc::GetCurrentActivity(*bridge);
    if (!activity) return;
    bridge->CallStatic(shareClass, "Init", {activity});
}

void ShareFunc::ShareUrl(SHARE_MEDIA ePlatform, const std::string& strUrl, const std::string& strTitle,
                         const std::string& strDesc) {
    engine::JavaObjectRef shareClass = GetShareFunc();
    std::shared_ptr<engine::IJavaBridge> bridge = Bridge();
    if (!shareClass || !bridge) return;
    bridge->CallStatic(shareClass, "ShareUrl", {static_cast<int32_t>(ePlatform), strUrl, strTitle, strDesc});
}

void ShareFunc::SetWeiXin(const std::string& strAppId, const std::string& strAppSecret) {
    engine::JavaObjectRef shareClass = GetShareFunc();
    std::shared_ptr<engine::IJavaBridge> bridge = Bridge();
    if (!shareClass || !bridge) return;
    bridge->CallStatic(shareClass, "SetWeiXin", {strAppId, strAppSecret});
}

void ShareFunc::SetFacebook(const std::string&, const std::string&) {}
