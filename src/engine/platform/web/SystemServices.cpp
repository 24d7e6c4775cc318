// The page's services (web/library.js): Web Share where the browser has it, the clipboard
// otherwise, and new tabs.
#include "engine/platform/SystemServices.h"

extern "C" {
int tilvana_share_text(const char* title, const char* text);
int tilvana_copy_text(const char* text);
int tilvana_open_url(const char* url);
}

namespace engine::SystemServices {

bool ShareText(const std::string& title, const std::string& text) {
    return tilvana_share_text(title.c_str(), text.c_str()) != 0;
}
bool CopyText(const std::string& text) { return tilvana_copy_text(text.c_str()) != 0; }
bool OpenUrl(const std::string& url) { return tilvana_open_url(url.c_str()) != 0; }

}  // namespace engine::SystemServices
