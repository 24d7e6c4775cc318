// The player's remembered settings: the sound-effects switch, the tile numbers and the best score, all kept in
// the preference store. Only the two switches are cached; the best score is always read from the store.
#pragma once

#include <string>

class UserDataMgr {
public:
    // Preference-store keys.
    static inline const std::string HighestScore = "HighestScore";
    static inline const std::string SOUND_ENABLE = "SoundEnable";
    static inline const std::string SHOW_NUMBERS = "ShowNumbers";

    static UserDataMgr& Instance();

    // Reads the sound switch from the store (on when absent; any value other than 1 is off).
    void ReadUserData();

    bool IsSoundEnable() const { return m_bSoundEnable; }
    // Stores the switch and saves the store at once, so the choice survives a killed process.
    void SetIsSoundEnable(bool value);

    // The tiles' home numbers (off when absent; only 1 is on). Stored and saved at once, like the sound.
    bool IsShowNumbers() const { return m_bShowNumbers; }
    void SetShowNumbers(bool value);

    // Raises the stored best score to nCurrentScore when it is higher, and saves at once.
    void UpdateHighestScore(int nCurrentScore);
    // The stored best score, 0 when there is none.
    static int GetHighestScore();

private:
    UserDataMgr() = default;

    bool m_bSoundEnable = true;
    bool m_bShowNumbers = false;
};
