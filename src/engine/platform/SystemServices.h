// The platform's own ways of sharing, copying and opening addresses, where it has them: the browser
// build hands a share to the Web Share API, text to the asynchronous clipboard and addresses to a
// new tab. Each returns false when the platform has no way of its own (the desktop), and the
// caller then does what the desktop does (SDL's clipboard, SDL_OpenURL).
#pragma once

#include <string>

namespace engine::SystemServices {

bool ShareText(const std::string& title, const std::string& text);
bool CopyText(const std::string& text);
bool OpenUrl(const std::string& url);

}  // namespace engine::SystemServices
