// Mixer units as one summing node (kind 5) with one input per source pin:
// CUACMixerUnit for the class 1.0 MIXER_UNIT, CUAC2MixerUnit for the
// class 2.0 MIXER_UNIT and EXTENSION_UNIT (an extension unit is published
// as the sum of its inputs).
#pragma once

#include "UacUnit.h"

class CUACMixerNode : public CUACNode {
public:
    CUACMixerNode(PUNKNOWN outerUnknown, ULONG id);
    // One input per source of the unit.
    NTSTATUS Init(IUACNode* unit);
};

class CUACMixerUnit : public CUACUnit {
public:
    CUACMixerUnit(PUNKNOWN outerUnknown, ULONG index);

protected:
    CUACMixerUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index, USHORT classVersion, ULONG nodeTag);
    NTSTATUS BuildUnitNodes() override;

    USHORT m_ClassVersion;
    ULONG m_NodeTag;
};

class CUAC2MixerUnit : public CUACMixerUnit {
public:
    // subtype: MIXER_UNIT (4) or EXTENSION_UNIT (9).
    CUAC2MixerUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index);
};
