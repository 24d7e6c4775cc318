/*
 * Edits a text file by reading it whole, changing the text in memory and writing it whole again.
 * WriteBelow and Replace read the file afresh on each call, so no content is kept between edits.
 * ReadForEdit and WriteBack add logging to the static ReadAllText and WriteAllText, which report
 * failure only by their result. Reading decodes to UTF-8 by the byte-order mark; writing fills a
 * temporary file and renames it over the target, so the old content stays until the new one is
 * complete.
 */
#include "game/util/TextModifier.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/core/EngineLog.h"
#include "engine/core/Utf8.h"

namespace {

void AppendUtf8(std::string& out, uint32_t cp) { engine::utf8::Append(out, cp); }

uint8_t Byte(const std::string& s, std::size_t i) { return static_cast<uint8_t>(s[i]); }

std::string FromUtf16(const std::string& raw, std::size_t start, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> uint32_t {
        return bigEndian ? (Byte(raw, i) << 8) | Byte(raw, i + 1) : (Byte(raw, i + 1) << 8) | Byte(raw, i);
    };
    std::size_t i = start;
    while (i + 1 < raw.size()) {
        uint32_t u = unit(i);
        i += 2;
        // A high and a low surrogate join into one code point: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < raw.size()) {
            uint32_t low = unit(i);
            // When the second unit is no low surrogate it is not consumed, so the next round reads
            // it as a character of its own.
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD
    }
    if (i < raw.size()) AppendUtf8(out, 0xFFFD);  // odd trailing byte
    return out;
}

std::string FromUtf32(const std::string& raw, std::size_t start, bool bigEndian) {
    std::string out;
    std::size_t i = start;
    for (; i + 3 < raw.size(); i += 4) {
        // The top byte is made unsigned before the shift by 24; as an int, a byte of 0x80 or more
        // would reach the sign bit.
        uint32_t cp = bigEndian ? (uint32_t(Byte(raw, i)) << 24) | (Byte(raw, i + 1) << 16) | (Byte(raw, i + 2) << 8) |
                                      Byte(raw, i + 3)
                                : (uint32_t(Byte(raw, i + 3)) << 24) | (Byte(raw, i + 2) << 16) |
                                      (Byte(raw, i + 1) << 8) | Byte(raw, i);
        AppendUtf8(out, cp);
    }
    // One to three bytes left at the end give a single U+FFFD.
    if (i < raw.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

bool HasPrefix(const std::string& raw, std::initializer_list<uint8_t> bytes) {
    if (raw.size() < bytes.size()) return false;
    std::size_t i = 0;
    for (uint8_t b : bytes)
        if (Byte(raw, i++) != b) return false;
    return true;
}

}  // namespace

TextModifier::TextModifier(const std::string& fPath) : m_filePath(fPath) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(m_filePath, ec)) {
        engine::EngineLog::Error("File not exist: " + m_filePath);
        return;
    }
    m_bFileExist = true;
}

void TextModifier::WriteBelow(const std::string& lineContent, const std::string& text) {
    if (!m_bFileExist) return;
    std::string content;
    if (!ReadForEdit(content)) return;
    std::size_t a = content.find(lineContent);
    if (a == std::string::npos) {
        engine::EngineLog::Error("TextModifier.WriteBelow error: Not found " + lineContent + " in " + m_filePath);
        return;
    }
    // The search starts past the match, so line breaks inside the matched text are not taken for
    // the end of its line.
    std::size_t b = content.find('\n', a + lineContent.size());
    if (b == std::string::npos) {
        // The match is on a last line without a break: end that line, then add the new one.
        content += "\n" + text + "\n";
    } else {
        content.insert(b + 1, text + "\n");
    }
    WriteBack(content);
}

void TextModifier::Replace(const std::string& lineContent, const std::string& newText) {
    if (!m_bFileExist) return;
    std::string content;
    if (!ReadForEdit(content)) return;
    std::size_t i = content.find(lineContent);
    if (i == std::string::npos) {
        engine::EngineLog::Error("TextModifier.Replace error: Not found " + lineContent + " in " + m_filePath);
        return;
    }
    content.replace(i, lineContent.size(), newText);
    WriteBack(content);
}

bool TextModifier::ReadForEdit(std::string& text) const {
    if (ReadAllText(m_filePath, text)) return true;
    engine::EngineLog::Error("TextModifier: cannot read " + m_filePath);
    return false;
}

void TextModifier::WriteBack(const std::string& text) const {
    if (!WriteAllText(m_filePath, text)) engine::EngineLog::Error("TextModifier: cannot write " + m_filePath);
}

bool TextModifier::ReadAllText(const std::string& path, std::string& text) {
    std::error_code ec;
    // Directories are refused here, because on some platforms a stream can be opened on one.
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // An empty file makes the insertion above set the fail state of `buffer`, not of `in`; testing
    // only `in` lets it be read as an empty text.
    if (in.bad()) return false;
    std::string raw = buffer.str();

    // The order matters: the little-endian UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF
    // FE, so the UTF-32 tests must come first.
    if (HasPrefix(raw, {0xEF, 0xBB, 0xBF})) text = raw.substr(3);
    else if (HasPrefix(raw, {0xFF, 0xFE, 0x00, 0x00})) text = FromUtf32(raw, 4, false);
    else if (HasPrefix(raw, {0x00, 0x00, 0xFE, 0xFF})) text = FromUtf32(raw, 4, true);
    else if (HasPrefix(raw, {0xFF, 0xFE})) text = FromUtf16(raw, 2, false);
    else if (HasPrefix(raw, {0xFE, 0xFF})) text = FromUtf16(raw, 2, true);
    else text = std::move(raw);
    return true;
}

namespace {
// A new, empty file beside `path` whose name no one else uses (created exclusively, so a file of
// someone else's is never overwritten); empty when none could be made.
std::string ReserveTempName(const std::string& path) {
    // Shared by all threads, so two writes in this process get different names; the process id
    // keeps other processes apart.
    static std::atomic<unsigned> s_nNext{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_nNext++);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another try; a missing folder or a lack of rights would fail
        // again under the next number.
        if (errno != EEXIST) return {};
    }
    return {};
}
}  // namespace

bool TextModifier::WriteAllText(const std::string& filePath, const std::string& text) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Through a link, the file it points to is the one replaced.
    std::string path = filePath;
    if (fs::is_symlink(path, ec)) {
        // A link whose target is missing cannot be resolved; `path` then stays the link itself.
        fs::path target = fs::canonical(path, ec);
        if (!ec) path = target.string();
    }
    fs::perms perms = fs::status(path, ec).permissions();
    // A file that does not exist yet has no permissions to keep, so the temporary file's own
    // remain.
    bool bKeepPerms = !ec && fs::exists(path, ec);
    // Made in the target's folder because a rename does not work across file systems.
    std::string temp = ReserveTempName(path);
    if (temp.empty()) return false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed before the test, since an error such as a full disk may show only when the
        // buffered bytes are written out. The block's end closes the stream before the rename.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    // Set before the rename, so the new content does not appear under the real name with other
    // permissions. A failure here does not stop the write, as the rename sets `ec` anew.
    if (bKeepPerms) fs::permissions(temp, perms, ec);
    fs::rename(temp, path, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
