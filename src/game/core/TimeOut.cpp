/*
 * Compares the game clock with a stored time, restarting the interval on expiry when auto-update
 * is set.
 */
#include "game/core/TimeOut.h"

#include "engine/core/Time.h"

void TimeOut::Start() { m_lastTime = engine::Time::GetTime(); }

bool TimeOut::IsTimeOut(float fSecond) {
    float now = engine::Time::GetTime();
    if (!(now - m_lastTime > fSecond)) return false;
    if (m_bAutoUpdateTime) m_lastTime = now;
    return true;
}
