// The preference store: a persistent key-value store of ints and texts, kept in memory and written
// to an SQLite file by Save.
//
// - One value per key. Setting a key replaces its value whatever its kind; reading a key with the
//   other kind (GetString on an int, GetInt on a text) gives the default, as on the phones.
// - Before Open (or after Close) the store works on memory only; nothing is opened lazily. Changes
//   made then stay pending and are laid over the file's contents when a file is opened.
// - Save writes every pending change in one transaction with a synchronous commit, so a value saved
//   survives the process being killed right after Save returns.
// - A damaged file is moved aside as "<file>.damaged-yyyyMMdd-HHmmss" (never deleted) and replaced
//   by an empty store. A schema holding anything the store does not write itself (a view, a
//   trigger, another table) counts as damaged. A file that cannot be opened (locked, unwritable
//   folder, a symbolic link, written by a newer version) leaves the store working in memory; every
//   later Save tries to open it again and returns false while it cannot, and reads try it too (at
//   most once a second, without waiting on a lock) so that they do not go on from stale values. Each failure is reported
//   with one error log line, and Close says which changes were never saved.
// - A file deleted or moved away while open (SQLite then refuses to write it) is replaced at the next
//   Save by a new file holding every value in memory, not only the pending changes.
// - The file is opened by its absolute path, never read as an SQLite URI.
//
// File format: table "prefs" (key TEXT PRIMARY KEY, value), the value stored as INTEGER or TEXT;
// PRAGMA user_version 1 (files without it are stamped on opening).
// Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace engine {

class PlayerPrefs {
public:
    static constexpr std::string_view FILE_NAME = "prefs.sqlite";

    // Opens (or creates) the store file and loads it. Closes a store already open first (saving it).
    // False when no file backs the store afterwards (it then works in memory only).
    static bool Open(const std::string& filePath);
    // Opens FILE_NAME in the platform's data folder.
    static bool OpenDefault();
    // Saves pending changes, closes the file and forgets the values.
    static void Close();
    static bool IsOpen();
    // The path given to the last Open; empty when none.
    static const std::string& GetFilePath();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static void SetInt(const std::string& key, int value);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    static void SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();

    // Writes every pending change in one transaction, first opening the file again when it could
    // not be opened before. True when the file holds all values in memory; false when there is no
    // file or the write failed (the changes then stay pending).
    static bool Save();
    static bool HasUnsavedChanges();
};

}  // namespace engine
