// CUAC2FeatureUnit: a class 2.0 FEATURE_UNIT. Its control words are 32
// bits per channel, two bits per control; its requests are CUR and RANGE;
// block selectors (bit 0x80) are looked up in the unit's parameter block,
// which it reads with MEM requests at Init.
#pragma once

#include "FeatureUnit.h"

class CUAC2FeatureUnit : public CUACFeatureUnit {
public:
    CUAC2FeatureUnit(PUNKNOWN outerUnknown, ULONG index);
    ~CUAC2FeatureUnit() override;

    // Copies the descriptor, reads the parameter block, builds and links.
    STDMETHODIMP Init(const UCHAR* descriptor, IUSBAudioFunction* function) override;

    // Number of control words of the parameter block (0 without a block).
    ULONG BlockWordCount() const { return m_BlockWords; }

protected:
    ULONG ChannelEntries() const override;
    BOOLEAN HasControl(ULONG number, ULONG controlSelector) const override;
    const FeatureControl* Controls(ULONG* count) const override;
    BOOLEAN NamesValuesByUnit() const override { return TRUE; }
    NTSTATUS ReadCurrent(ULONG controlSelector, ULONG number, LONG* value) override;
    NTSTATUS WriteCurrent(ULONG controlSelector, ULONG number, LONG value) override;
    NTSTATUS ReadRange(ULONG controlSelector, ULONG number, LONG* maximum, LONG* minimum, LONG* step) override;

private:
    VOID ReadParameterBlock();

    UCHAR* m_Block = nullptr;
    ULONG m_BlockBytes = 0;
    ULONG m_BlockWords = 0;
};
