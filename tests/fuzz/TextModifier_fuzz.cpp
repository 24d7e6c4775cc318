// TextModifier on a scratch file. The input: an operation byte (even: WriteBelow, odd: Replace),
// the lengths of the text to look for and of the new text (one byte each), those two texts, then
// the file's bytes. The file afterwards must be exactly the decoded old content with the one
// edit, or unchanged when the text is not found.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "game/util/TextModifier.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    bool bReplace = (data[0] & 1) != 0;
    std::size_t needleSize = data[1], textSize = data[2];
    if (3 + needleSize + textSize > size) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    std::vector<std::string> parts{std::string(bytes + 3, needleSize), std::string(bytes + 3 + needleSize, textSize),
                                   std::string(bytes + 3 + needleSize + textSize, size - 3 - needleSize - textSize)};
    const std::string& needle = parts[0];
    const std::string& text = parts[1];
    const std::string& raw = parts[2];
    static const std::string path = fuzzsupport::ScratchDir() + "/edit.txt";
    if (!fuzzsupport::WriteBytes(path, raw)) return 0;

    std::string decoded;
    if (!TextModifier::ReadAllText(path, decoded)) fuzzsupport::Fail("ReadAllText failed on a plain file", parts);

    std::string expected = raw;  // untouched when the text is not found
    std::size_t at = decoded.find(needle);
    if (at != std::string::npos) {
        expected = decoded;
        if (bReplace) {
            expected.replace(at, needle.size(), text);
        } else {
            std::size_t lineEnd = expected.find('\n', at + needle.size());
            if (lineEnd == std::string::npos) expected += "\n" + text + "\n";
            else expected.insert(lineEnd + 1, text + "\n");
        }
    }

    TextModifier modifier(path);
    if (!modifier.IsFileExist()) fuzzsupport::Fail("TextModifier does not see the file", parts);
    if (bReplace) modifier.Replace(needle, text);
    else modifier.WriteBelow(needle, text);

    std::string after = fuzzsupport::ReadBytes(path);
    if (after != expected)
        fuzzsupport::Fail(bReplace ? "Replace wrote something else" : "WriteBelow wrote something else", parts);
    if (!fuzzsupport::ReadBytes(path + ".tmp").empty()) fuzzsupport::Fail("the temporary file was left behind", parts);
    return 0;
}
