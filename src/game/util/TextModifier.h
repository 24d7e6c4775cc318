// Patches a text file in place: inserts a line below the line holding a text, or replaces the
// first occurrence of a text. The file is read with byte-order-mark detection (UTF-8 when there
// is none) and written back whole as UTF-8 without a mark. Problems go to the engine log; the
// caller gets no error, and the file is left as it was.
#pragma once

#include <string>

class TextModifier {
public:
    // Notes whether the file exists now; an object made for a missing file stays inert, even if
    // the file appears later.
    explicit TextModifier(const std::string& fPath);

    // Inserts `text` as a new line below the first line that contains `lineContent`. When that
    // line is the last one and has no line break, the new line is added after it (a line break is
    // put between them).
    void WriteBelow(const std::string& lineContent, const std::string& text);
    // Replaces the first occurrence of `lineContent` by `newText`; later occurrences stay.
    void Replace(const std::string& lineContent, const std::string& newText);
    void Dispose() {}

    bool IsFileExist() const { return m_bFileExist; }
    const std::string& GetFilePath() const { return m_filePath; }

    // Reads a whole text file as UTF-8, converting from UTF-16 or UTF-32 when a byte-order mark
    // says so and dropping a UTF-8 mark. False when the file cannot be read.
    static bool ReadAllText(const std::string& path, std::string& text);
    // Replaces the file's content with `text` (UTF-8, no mark) through a temporary file beside it,
    // so a failed write leaves the old content. False on failure.
    static bool WriteAllText(const std::string& path, const std::string& text);

private:
    // Reads the file for an operation; logs and gives false when it cannot.
    bool ReadForEdit(std::string& text) const;
    void WriteBack(const std::string& text) const;

    std::string m_filePath;
    bool m_bFileExist = false;
};
