/*
 * Turns resource paths without extension into files in the assets folder and keeps the loaded
 * objects in maps keyed by those paths. A cached load looks in its map first, then has FindFile
 * pick a file, then decodes it and stores the result. Textures, templates and clips are stored
 * only on success, so a path that failed is tried and logged again on its next load. Sprites share
 * the texture entry of the same path. The maps belong to the current EngineState, so each call
 * fetches them anew through GetCache.
 */
#include "engine/resources/Resources.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/core/Guard.h"
#include "engine/platform/Platform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/resources/NodeTemplate.h"
#include "engine/scene/Node.h"

namespace engine {

namespace {

struct Cache {
    std::map<std::string, std::shared_ptr<Texture>> textures;
    std::map<std::string, std::vector<std::shared_ptr<Sprite>>> sprites;
    std::map<std::string, std::shared_ptr<const NodeTemplate>> templates;
    std::map<std::string, std::shared_ptr<AudioClip>> clips;
};

Cache& GetCache() { return EngineState::Current().Get<Cache>(); }

// The test for ".." matches anywhere in the path, so a name such as "a..b" is refused too, not
// just a step to the parent folder.
bool SafePath(const std::string& path) {
    // Resource paths stay inside the assets folder.
    return !path.empty() && path[0] != '/' && path.find("..") == std::string::npos;
}

bool ReadWhole(const std::string& file, std::string& out) {
    // Binary mode keeps the bytes as they are on disk, with no newline translation. When the file
    // does not open, `out` keeps its old value.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& extensions) {
    if (!SafePath(path)) return {};
    // With an error_code, a file that cannot be examined counts as absent instead of throwing.
    std::error_code ec;
    // The order of the extensions is their priority: with {".png", ".jpg"}, a folder holding both
    // gives the .png.
    for (const auto& ext : extensions) {
        std::string file = Platform::GetAssetsFolder() + "/" + path + ext;
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

namespace {

// The cached texture at `path`, its pixels perhaps still being decoded.
std::shared_ptr<Texture> CachedTexture(const std::string& path) {
    auto& cache = GetCache();
    if (auto it = cache.textures.find(path); it != cache.textures.end()) return it->second;
    std::string file = Resources::FindFile(path, {".png", ".jpg", ".jpeg"});
    if (file.empty()) {
        EngineLog::Error("Resources: no texture at \"" + path + "\"");
        return nullptr;
    }
    auto texture = Texture::LoadFromFileLater(file);
    // A null texture is not stored; an entry would make the lookup above return it without trying
    // the file again.
    if (texture) cache.textures[path] = texture;
    return texture;
}

}  // namespace

// Works without GetCache, so it needs no current engine state. A path with only a .jpg is passed
// over.
void Resources::Prefetch(const std::vector<std::string>& paths) {
    for (const std::string& path : paths)
        if (std::string file = FindFile(path, {".png"}); !file.empty()) Texture::PrefetchFile(file);
}

std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
    // A caller of its own gets a picture whose pixels are there: none for damaged data.
    auto texture = CachedTexture(path);
    // The texture stays in the cache even when this gives nullptr, since sprites may share it.
    return texture && texture->HasPixels() ? texture : nullptr;
}

std::vector<std::shared_ptr<Sprite>> Resources::LoadAllSprites(const std::string& path) {
    auto& cache = GetCache();
    if (auto it = cache.sprites.find(path); it != cache.sprites.end()) return it->second;
    std::vector<std::shared_ptr<Sprite>> sprites;
    // Sprites are drawn later: their pixels are decoded meanwhile, or when first drawn.
    auto texture = CachedTexture(path);
    // Returns before the store below, so the empty list is not remembered and a later call looks
    // for the texture again.
    if (!texture) return sprites;
    std::string sheet;
    std::string sheetFile = FindFile(path, {".json"});
    if (!sheetFile.empty() && ReadWhole(sheetFile, sheet)) {
        std::string error;
        // Bad JSON and a missing key both throw inside the lambda; the guard turns that into false
        // with the reason in `error`.
        const bool bRead = Guard::Try(
            [&] {
                auto j = nlohmann::json::parse(sheet);
                for (const auto& f : j.at("frames")) {
                    // All four numbers are required, while the pivot falls back to the centre and
                    // the name to an empty string.
                    Rect r{f.at("x").get<float>(), f.at("y").get<float>(), f.at("w").get<float>(),
                           f.at("h").get<float>()};
                    Vec2 pivot{f.value("pivotX", 0.5f), f.value("pivotY", 0.5f)};
                    // A frame that yields no sprite is left out, so a position in the result can
                    // be lower than the frame's position in the sheet.
                    if (auto s = Sprite::Create(texture, r, pivot)) {
                        s->SetName(f.value("name", std::string()));
                        sprites.push_back(s);
                    }
                }
            },
            error);
        if (!bRead) {
            EngineLog::Error("Resources: sprite sheet \"" + sheetFile + "\" is damaged: " + error);
            // Frames read before the failure go as well: if the third of five lacks "w", the first
            // two are dropped and the whole picture is used.
            sprites.clear();
        }
    }
    // Reached with no sheet, a damaged one, or one without a usable frame. A 256 by 128 texture
    // then gives one sprite with the rectangle 0, 0, 256, 128.
    if (sprites.empty()) {
        auto whole = Sprite::Create(
            texture, Rect{0, 0, static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight())},
            {0.5f, 0.5f});
        if (whole) sprites.push_back(whole);
    }
    // The fallback is stored too, so a damaged sheet is logged once and not read again until
    // ClearCache.
    cache.sprites[path] = sprites;
    return sprites;
}

std::shared_ptr<Sprite> Resources::LoadSprite(const std::string& path) {
    auto sprites = LoadAllSprites(path);
    return sprites.empty() ? nullptr : sprites.front();
}

// A cached clip is returned before the device is looked at. Without an open device or a running
// engine the result is nullptr with no log line.
std::shared_ptr<AudioClip> Resources::LoadAudioClip(const std::string& path) {
    auto& cache = GetCache();
    if (auto it = cache.clips.find(path); it != cache.clips.end()) return it->second;
    // The device opens with the first sound of an engine.
    if (!AudioDevice::IsOpen() && !(Engine::Get() && AudioDevice::Open())) return nullptr;
    std::string file = FindFile(path, {".wav", ".ogg"});
    if (file.empty()) {
        EngineLog::Error("Resources: no sound at \"" + path + "\"");
        return nullptr;
    }
    auto clip = AudioClip::LoadFromFile(file);
    if (clip) cache.clips[path] = clip;
    return clip;
}

// Nothing is cached here: each call reads the file again, and a .json is preferred to a .txt.
bool Resources::LoadText(const std::string& path, std::string& out) {
    std::string file = FindFile(path, {".json", ".txt"});
    if (file.empty() || !ReadWhole(file, out)) {
        EngineLog::Error("Resources: no text at \"" + path + "\"");
        return false;
    }
    return true;
}

// `error` is written only on failure, so callers test the returned pointer and not the string.
std::shared_ptr<const NodeTemplate> Resources::FindTemplate(const std::string& path, std::string& error) {
    auto& cache = GetCache();
    if (auto it = cache.templates.find(path); it != cache.templates.end()) return it->second;
    std::string file = FindFile(path, {".json"});
    std::string text;
    if (file.empty() || !ReadWhole(file, text)) {
        error = "no node template at \"" + path + "\"";
        return nullptr;
    }
    std::string parseError;
    auto tmpl = NodeTemplate::Parse(text, path + ".json", parseError);
    if (!tmpl) {
        error = "bad node template " + parseError;
        return nullptr;
    }
    cache.templates[path] = tmpl;
    return tmpl;
}

std::shared_ptr<const NodeTemplate> Resources::LoadTemplate(const std::string& path) {
    std::string error;
    auto tmpl = FindTemplate(path, error);
    if (!tmpl) EngineLog::Error("Resources: " + error);
    return tmpl;
}

Node* Resources::Instantiate(const std::string& path, Node* parent) {
    auto tmpl = LoadTemplate(path);
    // LoadTemplate has already logged the reason, so only a failure to build the nodes is logged
    // below.
    if (!tmpl) return nullptr;
    std::string error;
    Node* node = tmpl->Instantiate(parent, error);
    if (!node) EngineLog::Error("Resources: bad node template " + error);
    return node;
}

void Resources::ClearCache() {
    // Prefetched pictures are held outside the maps and have to be dropped separately.
    Texture::ForgetPrefetched();
    auto& cache = GetCache();
    // Clearing drops only the cache's share: objects still held elsewhere live on, and the next
    // load of their path makes a new one.
    cache.textures.clear();
    cache.sprites.clear();
    cache.templates.clear();
    cache.clips.clear();
}

}  // namespace engine
