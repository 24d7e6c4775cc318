/*
 * Every service here does nothing and answers false, so callers can tell that no action was taken.
 */
#include "engine/platform/SystemServices.h"

namespace engine::SystemServices {

bool ShareText(const std::string&, const std::string&) { return false; }
bool CopyText(const std::string&) { return false; }
bool OpenUrl(const std::string&) { return false; }

}  // namespace engine::SystemServices
