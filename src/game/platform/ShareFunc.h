// The bridge to the Java share component (link shares to one chosen social platform). Kept ready;
// no screen of the game calls it. The share keys are configuration values ("Share.*") passed in by
// the caller; none is kept here or logged.
#pragma once

#include <cstdint>
#include <string>

#include "engine/services/IJavaBridge.h"

class ShareFunc {
public:
    static constexpr const char* ShareFuncClassName = "com.component.share.ShareFunc";

    // The share component's own platform numbers, passed to it unchanged.
    enum class SHARE_MEDIA : int32_t {
        QZONE = 5,
        QQ = 6,
        WEIXIN = 8,
        WEIXIN_CIRCLE = 9,
        WEIXIN_FAVORITE = 10,
        TENCENT = 11,
        FACEBOOK = 13,
        FACEBOOK_MESSAGER = 14,
        TWITTER = 15,
        WHATSAPP = 27,
    };

    // The Java class reference, made on first use with the process's bridge and kept.
    static engine::JavaObjectRef GetShareFunc();
    // The key stays on this side: the component is initialised with the activity only.
    static void Init(const std::string& strUmengAppKey);
    static void ShareUrl(SHARE_MEDIA ePlatform, const std::string& strUrl, const std::string& strTitle,
                         const std::string& strDesc);
    static void SetWeiXin(const std::string& strAppId, const std::string& strAppSecret);
    static void SetFacebook(const std::string& strAppKey, const std::string& strAppSecret);

private:
    static std::shared_ptr<engine::IJavaBridge> Bridge();
    static inline engine::JavaObjectRef m_shareFunc;
    // The bridge m_shareFunc belongs to; a new bridge makes a new class reference.
    static inline std::weak_ptr<engine::IJavaBridge> s_bridgeOfClass;
};
