// CSampleDelay: a whole-sample delay of D for blocks of up to B samples.
// Push(block, n) keeps the last D samples in front of the n new ones; the
// first n samples of Delayed() are then the block delayed by D. The delay
// it is built with is also its capacity: SetDelay may shorten it later
// (clearing the history) without allocating.
#pragma once

#include "FloatBlock.h"
#include "PoolNew.h"

class CSampleDelay : public CPoolObject {
public:
    CSampleDelay(ULONG delay, ULONG blockLength);

    BOOLEAN IsValid() const { return m_Buffer.Get() != nullptr; }
    // n above the block length is cut to it.
    VOID Push(const float* block, ULONG n);
    // FALSE (nothing changes) above the capacity.
    BOOLEAN SetDelay(ULONG delay);
    const float* Delayed() const { return m_Buffer.Get(); }
    ULONG Delay() const { return m_Delay; }

private:
    CFloatBlock m_Buffer;  // D + B floats
    ULONG m_Delay;
    ULONG m_Capacity;
    ULONG m_BlockLength;
    ULONG m_Previous;      // samples appended by the last Push
};
