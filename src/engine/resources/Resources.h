// The resource store: assets loaded by path without extension from the assets folder
// ("Textures/Image/Image_1" is assets/Textures/Image/Image_1.png or .jpg), cached by path.
// A missing or corrupt resource gives none and one clear log line.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture;
class Sprite;
class Node;
class NodeTemplate;
class AudioClip;

class Resources {
public:
    // The file for a resource path and one of the extensions, or "" when none exists.
    static std::string FindFile(const std::string& path, const std::vector<std::string>& extensions);

    static std::shared_ptr<Texture> LoadTexture(const std::string& path);
    // Starts reading and decoding the PNG pictures at these paths before any engine runs (the
    // first screen's, at start-up); the first load of each takes its decode over. Paths without
    // a PNG file are skipped here and reported by their load.
    static void Prefetch(const std::vector<std::string>& paths);
    // A sprite of the whole texture with its pivot at the centre; sliced sheets give their first frame.
    static std::shared_ptr<Sprite> LoadSprite(const std::string& path);
    // Every sprite of a sliced sheet ("path.json" beside the picture), in the sheet's order;
    // a plain picture gives one sprite.
    static std::vector<std::shared_ptr<Sprite>> LoadAllSprites(const std::string& path);
    // A sound at "path.wav" / "path.ogg", cached; nullptr when missing or when audio is off.
    static std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);
    // The text of "path.json" / "path.txt".
    static bool LoadText(const std::string& path, std::string& out);

    // Instantiates the node template at "UIPrefabs/..." under `parent` (the active scene's top
    // level when null). nullptr and a log line naming file, node path and reason on a bad template.
    static Node* Instantiate(const std::string& path, Node* parent);
    // The parsed template at that path (cached), or nullptr with a log line.
    static std::shared_ptr<const NodeTemplate> LoadTemplate(const std::string& path);
    // The same without a log line: `error` says why there is none (for callers that report a
    // missing template in their own words).
    static std::shared_ptr<const NodeTemplate> FindTemplate(const std::string& path, std::string& error);

    static void ClearCache();
};

}  // namespace engine
