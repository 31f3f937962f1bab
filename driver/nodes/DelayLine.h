// CDelayLine: a fixed delay of d samples for blocks of n samples. After
// Push the first n samples of Output() are the input delayed by d.
#pragma once

#include "EngineAlloc.h"

class CDelayLine : public CEngineObject {
public:
    CDelayLine(ULONG delay, ULONG block);
    ~CDelayLine();
    CDelayLine(const CDelayLine&) = delete;
    CDelayLine& operator=(const CDelayLine&) = delete;

    BOOLEAN IsUsable() const { return m_Line != nullptr; }
    // n (at most the block) new samples.
    VOID Push(const float* src, ULONG n);
    const float* Output() const { return m_Line; }
    ULONG Delay() const { return m_Delay; }
    VOID Clear();

private:
    ULONG m_Delay;
    ULONG m_Block;
    ULONG m_LastPush;
    float* m_Line;  // delay + block floats
};
