// The Java bridge of the desktop build: there is no Java layer, so the few methods the game calls
// are carried out here by name, whatever class they are called on.
//
//   "ShareContent"(title, text, image path)   title and text on the clipboard, and a notice
//   "ShareUrl"(platform, url, title, text)    (static) the same, with the address
//   "OpenAppMarketPage"(package name)         opens the store address configured under
//                                             "DesktopBridge.MarketPageUrl", {0} = package name
//   "OpenFacebookPage"(page id, page address) opens the page address
//   "IsAppInstalled"(package name)            false
//   "Init", "SetWeiXin"                       (static) accepted, nothing to do
//
// Nothing is opened for an empty address. The static field "currentActivity" of any class is the
// one activity object. Other names are logged as errors and do nothing.
#pragma once

#include <string>

#include "engine/services/IJavaBridge.h"

namespace engine {

class DesktopJavaBridge : public IJavaBridge {
public:
    static constexpr const char* MARKET_URL_KEY = "DesktopBridge.MarketPageUrl";

    JavaObjectRef GetClass(const std::string& className) override;
    JavaObjectRef GetStaticObjectField(const JavaObjectRef& javaClass, const std::string& fieldName) override;
    JavaObjectRef NewObject(const std::string& className, const JavaArgs& args) override;
    void Call(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) override;
    bool CallBool(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) override;
    void CallStatic(const JavaObjectRef& javaClass, const std::string& method, const JavaArgs& args) override;

    // The notice shown after a share, in the device language.
    static std::string ShareNoticeText();
    // The store address for a package name: the configured pattern with {0} replaced; empty when
    // nothing is configured or the name is not a package name (letters, digits, '.', '_').
    static std::string MarketPageUrl(const std::string& packageName);

private:
    void Share(const std::string& text);
    int64_t m_nNextId = 1;
};

}  // namespace engine
