// CLevelDetector: a voice-activity flag from three envelopes of |v|.
//
// The fast and slow envelopes jump to a rising input and release with
// their factors (0.998002 and 0.992218 at 8 kHz, 0.999 and 0.996101
// otherwise); the floor follows the slow envelope down at once and up with
// 0.999908 per sample. Active turns on above 2 x floor + offset and off
// below 1.414 x floor + offset (offset 0.01 x scale), in between it holds.
#pragma once

#include "PoolNew.h"

class CLevelDetector : public CPoolObject {
public:
    CLevelDetector(ULONG rate, float scale);

    LONG Update(float v);
    LONG Active() const { return m_Active; }
    float Fast() const { return m_Fast; }
    float Slow() const { return m_Slow; }
    float Floor() const { return m_Floor; }

private:
    float m_FastRelease;
    float m_SlowRelease;
    float m_Offset;
    float m_Fast;
    float m_Slow;
    float m_Floor;
    LONG m_Active;
};
