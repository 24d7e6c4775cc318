// The iOS counterparts of the native bridges. This build has no iOS layer: IsAppInstalled gives
// false and the other operations do nothing.
#pragma once

#include <string>

class IosFunc {
public:
    static bool IsAppInstalled(const std::string& strAppUrlScheme);
    static void OpenAppStorePage(const std::string& strAppUrl);
    static void OpenFacebookPage(const std::string& strFacebookId);
    static void ShareUrl(const std::string& strShareTitle, const std::string& strUrl, const std::string& strImagePath);
};
