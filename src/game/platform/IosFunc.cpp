/*
 * Stubs that ignore their arguments and keep no state, so callers can link against them.
 */
#include "game/platform/IosFunc.h"

bool IosFunc::IsAppInstalled(const std::string&) { return false; }
void IosFunc::OpenAppStorePage(const std::string&) {}
void IosFunc::OpenFacebookPage(const std::string&) {}
void IosFunc::ShareUrl(const std::string&, const std::string&, const std::string&) {}
