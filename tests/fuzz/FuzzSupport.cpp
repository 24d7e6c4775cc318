/*
 * Holds what the fuzz targets share across inputs. The scratch folder is made on the first
 * ScratchDir call and kept for the process, so a target can overwrite one file in it for input
 * after input. Fail passes each part through Printable before it aborts, so raw bytes can't garble
 * the report.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/EngineLog.h"

namespace fuzzsupport {

void QuietLog() { engine::EngineLog::SetEchoToStderr(false); }

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        std::error_code ec;
        std::string base = std::filesystem::temp_directory_path(ec).string();
        if (ec) base = "/tmp";
        // mkdtemp replaces the six X's in place, so it needs this writable buffer.
        std::string pattern = base + "/tilvana-fuzz-XXXXXX";
        if (mkdtemp(pattern.data())) path = pattern;
        else path = base;
    }
    ~Scratch() {
        std::error_code ec;
        // After a failed mkdtemp the path is the shared temporary folder; the name test keeps a
        // plain /tmp from being deleted.
        if (path.find("tilvana-fuzz-") != std::string::npos) std::filesystem::remove_all(path, ec);
    }
};

std::string Printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        // The backslash is escaped too, so a literal \x41 in the input can't pass for an escaped
        // byte.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02X", c);
            out += buffer;
        }
    }
    return out;
}

}  // namespace

const std::string& ScratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::vector<std::string> Split(const uint8_t* data, std::size_t size, std::size_t maxParts) {
    std::vector<std::string> parts;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    // One slot stays free for the rest: with maxParts 2, "a NUL b NUL c" gives "a" and "b NUL c".
    while (parts.size() + 1 < maxParts) {
        std::size_t at = rest.find('\0');
        if (at == std::string_view::npos) break;
        parts.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + 1);
    }
    parts.emplace_back(rest);
    parts.resize(maxParts);
    return parts;
}

void Fail(const std::string& reason, const std::vector<std::string>& parts) {
    std::fprintf(stderr, "fuzz check failed: %s\n", reason.c_str());
    for (std::size_t i = 0; i < parts.size(); ++i)
        std::fprintf(stderr, "  part %zu: \"%s\"\n", i, Printable(parts[i]).c_str());
    std::abort();
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace fuzzsupport
