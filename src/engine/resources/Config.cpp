/*
 * Holds one merged JSON document for the whole process and answers typed lookups by dotted path.
 * Load rebuilds the document from its files in order of rising priority. Reads and Set load it on
 * first use, while SetJson puts a document in place without touching the files. The typed getters
 * go through Find and give their fallback when the path is absent or the value has another type.
 */
#include "engine/resources/Config.h"

#include "engine/core/EngineLog.h"
#include "engine/core/Guard.h"
#include "engine/platform/LocalFile.h"
#include "engine/platform/Platform.h"
#include "engine/resources/JsonText.h"

namespace engine {

namespace {
nlohmann::json& Data() {
    static nlohmann::json data = nlohmann::json::object();
    return data;
}
// Set by Load and SetJson; while it is false, the first Set or read triggers a Load.
bool s_loaded = false;

// Objects merge key by key, while any other value, arrays included, replaces the old one whole.
// Merging {"a":{"x":5}} into {"a":{"x":1,"y":2}} leaves x at 5 and y at 2.
void Merge(nlohmann::json& into, const nlohmann::json& from) {
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it.value().is_object() && into.contains(it.key()) && into[it.key()].is_object())
            Merge(into[it.key()], it.value());
        else into[it.key()] = it.value();
    }
}

void MergeFile(const std::string& file, bool required) {
    std::vector<uint8_t> bytes;
    LocalFileRead read = ReadLocalFile(file, Config::MAX_FILE_BYTES, bytes);
    if (read.outcome == LocalFileRead::Outcome::Missing) {
        if (required) EngineLog::Error("Config: missing " + file);
        return;
    }
    if (read.outcome != LocalFileRead::Outcome::Read) {
        EngineLog::Error("Config: " + file + " was skipped: " + read.error);
        return;
    }
    std::string error;
    const bool bRead = Guard::Try(
        [&] {
            auto j = ParseJsonWithDepthLimit(
                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), Config::MAX_DEPTH);
            if (!j.is_object()) throw std::runtime_error("the top level is not an object");
            // Reached only after the whole text has parsed and proved to be an object, so a
            // damaged file changes nothing in the data.
            Merge(Data(), j);
        },
        error);
    if (!bRead) EngineLog::Error("Config: " + file + " is damaged and was skipped: " + error);
}
}  // namespace

void Config::Load(const std::string& extraFile) {
    // Starting from empty drops earlier values, including those made with Set or SetJson.
    Data() = nlohmann::json::object();
    MergeFile(Platform::GetAssetsFolder() + "/config/app.json", true);
    MergeFile(Platform::GetDataFolder() + "/config.json", false);
    if (!extraFile.empty()) MergeFile(extraFile, true);
    s_loaded = true;
}

void Config::SetJson(nlohmann::json json) {
    Data() = json.is_object() ? std::move(json) : nlohmann::json::object();
    s_loaded = true;
}

void Config::Set(const std::string& path, nlohmann::json value) {
    // Loading must come first: a later first load would reset the data and lose the value set
    // here.
    if (!s_loaded) Load();
    nlohmann::json* node = &Data();
    std::size_t start = 0;
    while (true) {
        std::size_t dot = path.find('.', start);
        std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) {
            (*node)[key] = std::move(value);
            return;
        }
        // A missing step, or one holding something other than an object, becomes an empty object.
        // Setting "a.b" to 3 where "a" is 7 leaves {"a":{"b":3}}.
        if (!(*node)[key].is_object()) (*node)[key] = nlohmann::json::object();
        node = &(*node)[key];
        start = dot + 1;
    }
}

const nlohmann::json& Config::GetJson() {
    if (!s_loaded) Load();
    return Data();
}

// The result points into the shared data, so it must be used before the next Load, SetJson or Set.
const nlohmann::json* Config::Find(const std::string& path) {
    const nlohmann::json* node = &GetJson();
    std::size_t start = 0;
    while (node) {
        std::size_t dot = path.find('.', start);
        std::string key = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
    return nullptr;
}

std::string Config::GetString(const std::string& path, const std::string& fallback) {
    const nlohmann::json* v = Find(path);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

// Only numbers stored as integers count: 3 is read, while 3.0 and "3" give the fallback.
int Config::GetInt(const std::string& path, int fallback) {
    const nlohmann::json* v = Find(path);
    return v && v->is_number_integer() ? v->get<int>() : fallback;
}

bool Config::GetBool(const std::string& path, bool fallback) {
    const nlohmann::json* v = Find(path);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

}  // namespace engine
