/*
 * Carries out Java-style calls by comparing method names and argument types, with no Java behind
 * them. Classes and objects are plain records with a name and a number. The call methods check the
 * arguments with Matches before ArgText reads them. Sharing methods join their texts with newlines
 * and hand them to Share, while the page methods end in UrlOpener.
 */
#include "engine/services/DesktopJavaBridge.h"

#include <cctype>

#include "engine/core/EngineLog.h"
#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"
#include "engine/platform/SystemServices.h"
#include "engine/services/Clipboard.h"
#include "engine/services/NoticeOverlay.h"
#include "engine/services/UrlOpener.h"

namespace engine {

namespace {

// The arguments match the expected Java types, in order ('s' text, 'i' int, 'o' object).
bool Matches(const JavaArgs& args, const std::string& signature) {
    // The count must be exact: "isss" takes one int32_t followed by three strings, and nothing
    // shorter or longer.
    if (args.size() != signature.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        char want = signature[i];
        if (want == 's' && !std::holds_alternative<std::string>(args[i])) return false;
        if (want == 'i' && !std::holds_alternative<int32_t>(args[i])) return false;
        if (want == 'o' && !std::holds_alternative<JavaObjectRef>(args[i])) return false;
    }
    return true;
}

// Call this only after Matches has passed: the index is not checked here, and std::get throws when
// the argument holds another type.
const std::string& ArgText(const JavaArgs& args, std::size_t i) { return std::get<std::string>(args[i]); }

void LogBadCall(const std::string& className, const std::string& method) {
    EngineLog::Error("DesktopJavaBridge: no method " + method + " with these arguments on " + className);
}

bool IsPackageName(const std::string& name) {
    if (name.empty()) return false;
    // The unsigned char matters: std::isalnum is undefined for negative values, which bytes above
    // 127 would be where char is signed.
    for (unsigned char c : name)
        if (!std::isalnum(c) && c != '.' && c != '_') return false;
    return true;
}

}  // namespace

JavaObjectRef DesktopJavaBridge::GetClass(const std::string& className) {
    if (className.empty()) {
        EngineLog::Error("DesktopJavaBridge: a class without a name");
        return nullptr;
    }
    // Each call makes a new record with the next number, so asking twice for one name gives two
    // objects.
    return std::make_shared<JavaObject>(JavaObject::Kind::Class, className, m_nNextId++);
}

JavaObjectRef DesktopJavaBridge::GetStaticObjectField(const JavaObjectRef& javaClass, const std::string& fieldName) {
    if (!javaClass) return nullptr;
    if (fieldName != "currentActivity") {
        EngineLog::Error("DesktopJavaBridge: no static field " + fieldName + " on " + javaClass->GetClassName());
        return nullptr;
    }
    // Numbers from m_nNextId start at 1, so 0 stays reserved for the activity.
    return std::make_shared<JavaObject>(JavaObject::Kind::Object, "android.app.Activity", 0);
}

JavaObjectRef DesktopJavaBridge::NewObject(const std::string& className, const JavaArgs&) {
    if (className.empty()) {
        EngineLog::Error("DesktopJavaBridge: an object of a class without a name");
        return nullptr;
    }
    return std::make_shared<JavaObject>(JavaObject::Kind::Object, className, m_nNextId++);
}

void DesktopJavaBridge::Call(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) {
    if (!object) return;
    const std::string& className = object->GetClassName();
    if (method == "ShareContent") {
        if (!Matches(args, "sss")) return LogBadCall(className, method);
        // The image path is not used: the desktop clipboard takes the text only.
        Share(ArgText(args, 0) + "\n" + ArgText(args, 1));
    } else if (method == "OpenAppMarketPage") {
        if (!Matches(args, "s")) return LogBadCall(className, method);
        UrlOpener::Open(MarketPageUrl(ArgText(args, 0)));
    } else if (method == "OpenFacebookPage") {
        if (!Matches(args, "ss")) return LogBadCall(className, method);
        // Only the address is used; the page id in argument 0 is ignored.
        UrlOpener::Open(ArgText(args, 1));
    } else if (method == "IsAppInstalled") {
        // The answer is dropped, but wrong arguments still get logged by CallBool.
        CallBool(object, method, args);
    } else {
        LogBadCall(className, method);
    }
}

bool DesktopJavaBridge::CallBool(const JavaObjectRef& object, const std::string& method, const JavaArgs& args) {
    if (!object) return false;
    // A well-formed question is answered without a log entry; wrong arguments fall through to the
    // error below.
    if (method == "IsAppInstalled" && Matches(args, "s")) return false;
    LogBadCall(object->GetClassName(), method);
    return false;
}

void DesktopJavaBridge::CallStatic(const JavaObjectRef& javaClass, const std::string& method, const JavaArgs& args) {
    if (!javaClass) return;
    const std::string& className = javaClass->GetClassName();
    if (method == "Init") {
        if (!Matches(args, "o")) LogBadCall(className, method);
    } else if (method == "SetWeiXin") {
        // The app id and secret are neither kept nor logged.
        if (!Matches(args, "ss")) LogBadCall(className, method);
    } else if (method == "ShareUrl") {
        if (!Matches(args, "isss")) return LogBadCall(className, method);
        // The arguments come as platform, url, title, text and are reordered to title, text, url,
        // because Share takes the first line as the title.
        Share(ArgText(args, 2) + "\n" + ArgText(args, 3) + "\n" + ArgText(args, 1));
    } else {
        LogBadCall(className, method);
    }
}

std::string DesktopJavaBridge::ShareNoticeText() {
    switch (Platform::GetLanguage()) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional:
            return "已复制到剪贴板";
        default:
            return "Copied to the clipboard";
    }
}

std::string DesktopJavaBridge::MarketPageUrl(const std::string& packageName) {
    std::string pattern = Config::GetString(MARKET_URL_KEY);
    // With no pattern configured this ends quietly, before the name is looked at.
    if (pattern.empty()) return {};
    // Checked before insertion, so characters such as '/' or '&' cannot change the rest of the
    // address.
    if (!IsPackageName(packageName)) {
        EngineLog::Warning("DesktopJavaBridge: \"" + packageName.substr(0, 80) + "\" is not a package name");
        return {};
    }
    std::size_t at = pattern.find("{0}");
    // Only the first {0} is replaced, 3 being its length: "shop/{0}" with "a.b" gives "shop/a.b".
    // A pattern without it is returned unchanged.
    if (at != std::string::npos) pattern.replace(at, 3, packageName);
    return pattern;
}

void DesktopJavaBridge::Share(const std::string& text) {
    // The platform's share sheet where there is one; the clipboard and a notice otherwise.
    std::size_t firstLine = text.find('\n');
    // "T\nBody\nurl" splits into "T" and "Body\nurl". Without a newline the whole text is the
    // first part and the second is empty; the npos test is needed because npos + 1 wraps to 0 and
    // would repeat the whole text.
    if (SystemServices::ShareText(text.substr(0, firstLine),
                                  firstLine == std::string::npos ? std::string() : text.substr(firstLine + 1)))
        return;
    Clipboard::SetText(text);
    NoticeOverlay::Show(ShareNoticeText());
}

}  // namespace engine
