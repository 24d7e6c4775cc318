// JsonDataUtils over any file content: the plain reader, the "file://" form and the URL-loader
// reader must agree, and none may throw or crash. The input is the file's bytes.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "game/util/JsonDataUtils.h"

namespace {

bool HasWideMark(const std::string& raw) {
    auto starts = [&](const char* mark, std::size_t n) { return raw.size() >= n && raw.compare(0, n, mark, n) == 0; };
    return starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2) || starts("\x00\x00\xFE\xFF", 4);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string raw(reinterpret_cast<const char*>(data), size);
    static const std::string path = fuzzsupport::ScratchDir() + "/data.json";
    if (!fuzzsupport::WriteBytes(path, raw)) return 0;

    nlohmann::json plain = JsonDataUtils::ReadFileStream(path);
    nlohmann::json prefixed = JsonDataUtils::ReadFromFile("file://" + path);
    if (plain != prefixed) fuzzsupport::Fail("ReadFromFile(file://) differs from ReadFileStream", {raw});

    // The URL loader drops only a UTF-8 mark; wider marks are the plain reader's alone.
    if (!HasWideMark(raw)) {
        nlohmann::json loaded = JsonDataUtils::ReadFileWWW(JsonDataUtils::GetWWWPath(path), 5.0);
        if (loaded != plain) fuzzsupport::Fail("ReadFileWWW differs from ReadFileStream", {raw});
    }

    std::string address = raw.substr(0, 64);
    std::string once = JsonDataUtils::GetWWWPath(address);
    if (JsonDataUtils::GetWWWPath(once) != once) fuzzsupport::Fail("GetWWWPath is not idempotent", {raw});
    return 0;
}
