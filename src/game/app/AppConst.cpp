/*
 * Reads the addresses from the configuration and builds the screenshot path on each call, caching
 * nothing.
 */
#include "game/app/AppConst.h"

#include "engine/platform/Platform.h"
#include "engine/resources/Config.h"

std::string AppConst::OfficialUrl() { return engine::Config::GetString("OfficialUrl"); }
std::string AppConst::PlayStoreUrl() { return engine::Config::GetString("PlayStoreUrl"); }
std::string AppConst::ScreenShotPath() { return engine::Platform::GetDataFolder() + "/ScreenShot.png"; }
// The flag starts false, so this gives PlayStoreUrl until code sets it.
std::string AppConst::AppUrl() { return IsUseOfficialUrl ? OfficialUrl() : PlayStoreUrl(); }
