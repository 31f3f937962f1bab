// CDelayLine: a fixed delay of d samples for blocks of n samples. After
// Push the first n samples of Output() are the input delayed by d. A line
// made with room for a longer delay takes a new delay up to that length
// without allocating (SetDelay, for changes between render blocks).
#pragma once

#include "EngineAlloc.h"

class CDelayLine : public CEngineObject {
public:
    // maximumDelay: the longest delay SetDelay will take (at least delay).
    CDelayLine(ULONG delay, ULONG block, ULONG maximumDelay = 0);
    ~CDelayLine();
    CDelayLine(const CDelayLine&) = delete;
    CDelayLine& operator=(const CDelayLine&) = delete;

    BOOLEAN IsUsable() const { return m_Line != nullptr; }
    // n (at most the block) new samples.
    VOID Push(const float* src, ULONG n);
    const float* Output() const { return m_Line; }
    ULONG Delay() const { return m_Delay; }
    ULONG MaximumDelay() const { return m_MaximumDelay; }
    // A new delay (at most MaximumDelay(); FALSE otherwise), the line cleared.
    BOOLEAN SetDelay(ULONG delay);
    VOID Clear();

private:
    ULONG m_Delay;
    ULONG m_MaximumDelay;
    ULONG m_Block;
    ULONG m_LastPush;
    float* m_Line;  // maximum delay + block floats
};
