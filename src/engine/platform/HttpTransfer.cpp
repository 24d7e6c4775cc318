/*
 * Builds error texts for transfers; ReadLocalFile shares the size cap text, so oversized files and
 * HTTP bodies report alike.
 */
#include "engine/platform/HttpTransfer.h"

#include <sstream>

namespace engine {

std::string HttpSizeCapText(std::size_t maxBytes) {
    return "Size cap exceeded: more than " + std::to_string(maxBytes) + " bytes";
}

std::string HttpTimeoutText(float timeoutSeconds, const std::string& url) {
    std::ostringstream out;
    out << "Timed out after " << timeoutSeconds << " s: " << url;
    return out.str();
}

}  // namespace engine
