// The player's remembered settings: the sound-effects switch and the best score, both kept in the
// preference store. Only the sound switch is cached; the best score is always read from the store.
#pragma once

#include <string>

class UserDataMgr {
public:
    // Preference-store keys.
    static inline const std::string HighestScore = "HighestScore";
    static inline const std::string SOUND_ENABLE = "SoundEnable";

    static UserDataMgr& Instance();

    // Reads the sound switch from the store (on when absent; any value other than 1 is off).
    void ReadUserData();

    bool IsSoundEnable() const { return m_bSoundEnable; }
    // Stores the switch and saves the store at once, so the choice survives a killed process.
    void SetIsSoundEnable(bool value);

    // Raises the stored best score to nCurrentScore when it is higher, and saves at once.
    void UpdateHighestScore(int nCurrentScore);
    // The stored best score, 0 when there is none.
    static int GetHighestScore();

private:
    UserDataMgr() = default;

    bool m_bSoundEnable = true;
};
