/*
 * Keeps the player's two switches in members with a copy in the preference store, while the best
 * score lives in the store alone. Until ReadUserData has run, the switches hold their built-in
 * values, sound on and numbers off, whatever the store says.
 */
#include "game/data/UserDataMgr.h"

#include "engine/prefs/PlayerPrefs.h"

using engine::PlayerPrefs;

// Made on first use, so callers running during static start-up find it ready.
UserDataMgr& UserDataMgr::Instance() {
    static UserDataMgr instance;
    return instance;
}

void UserDataMgr::ReadUserData() {
    m_bSoundEnable = PlayerPrefs::GetInt(SOUND_ENABLE, 1) == 1;
    m_bShowNumbers = PlayerPrefs::GetInt(SHOW_NUMBERS, 0) == 1;
}

void UserDataMgr::SetShowNumbers(bool value) {
    m_bShowNumbers = value;
    PlayerPrefs::SetInt(SHOW_NUMBERS, value ? 1 : 0);
    PlayerPrefs::Save();
}

void UserDataMgr::SetIsSoundEnable(bool value) {
    m_bSoundEnable = value;
    PlayerPrefs::SetInt(SOUND_ENABLE, value ? 1 : 0);
    PlayerPrefs::Save();
}

void UserDataMgr::UpdateHighestScore(int nCurrentScore) {
    // A missing score counts as 0, so a first result of 0 or less writes nothing, and an equal
    // score skips the write too.
    if (PlayerPrefs::GetInt(HighestScore, 0) < nCurrentScore) {
        PlayerPrefs::SetInt(HighestScore, nCurrentScore);
        PlayerPrefs::Save();
    }
}

int UserDataMgr::GetHighestScore() { return PlayerPrefs::GetInt(HighestScore, 0); }
