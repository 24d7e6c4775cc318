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

// The mixer device, opened when the first sound is loaded (starting the audio thread costs start-up
// time a silent title does not need); every audio call is a no-op while it is closed. A device that
// cannot be opened is not tried again until the next Close.
class AudioDevice {
public:
    static bool Open();
    // `wait` false: the sounds stop, but the device and its thread are left to the operating system
    // (closing waits for the audio thread's next wake-up, tens of milliseconds; for a process that
    // ends now). A later Open takes the device up again.
    static void Close(bool wait = true);
    static bool IsOpen();
};

}  // namespace engine
