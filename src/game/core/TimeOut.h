// Answers whether more than a given number of seconds of game clock have passed since Start.
#pragma once

class TimeOut {
public:
    explicit TimeOut(bool bAutoUpdateTime) : m_bAutoUpdateTime(bAutoUpdateTime) {}
    void Start();
    bool IsTimeOut(float fSecond);

private:
    float m_lastTime = 0;
    bool m_bAutoUpdateTime;
};
