// A decoded sound (WAV or OGG) from the resource store, played by audio sources.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Object.h"

struct Mix_Chunk;

namespace engine {

class AudioClip : public Object {
public:
    ~AudioClip() override;
    // nullptr and a log line when the file is missing or cannot be decoded, or audio is off.
    static std::shared_ptr<AudioClip> LoadFromFile(const std::string& file);
    Mix_Chunk* GetChunk() const { return m_chunk; }
    const std::string& GetName() const { return m_strName; }
    float GetLength() const;  // seconds

private:
    AudioClip() = default;
    Mix_Chunk* m_chunk = nullptr;
    std::string m_strName;
};

// The mixer device: opened by the engine; every audio call is a no-op while it is closed.
class AudioDevice {
public:
    static bool Open();
    static void Close();
    static bool IsOpen();
};

}  // namespace engine
