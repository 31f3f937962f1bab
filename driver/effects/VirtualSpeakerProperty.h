// CVirtualSpeakerProperty (id 6): the 3D virtual-speaker layout: where each
// of eight virtual speakers stands, where the listener's head is, the 3D
// switch and the distance at which a speaker plays at 0 dB. It feeds the
// engine's ISpeakerPosition, which turns each position relative to the
// head into an angle and a distance gain for the effect chain's panner.
//
// Value record (20 bytes): speaker, item, then 12 bytes of value.
//   speaker 0..7  item 0: x, y, z   item 1: flag (first byte)   item 2: the
//                 engine's level of that speaker (GET only, 16.16 dB)
//   speaker 8     item 3: 3D switch (first byte)   item 4: reference
//                 distance (float)   item 5: the speaker count (GET only)
//   speaker 9     item 0: head x, y, z
// A GET needs a pending read selector (a SET whose speaker word has bit
// 31). Every float must be finite: a non-finite one is refused with
// STATUS_INVALID_PARAMETER before anything is stored or told. At load a
// non-finite stored position falls back to its default, and a stored
// distance the engine refuses to the default distance.
#pragma once

#include "EffectProperty.h"
#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kVirtualSpeakers = 8;
inline constexpr ULONG kVirtualSpeakerValueBytes = 20;

struct VSPEAKER_POSITION {
    float X, Y, Z;
    UCHAR Flag;
    UCHAR Padding[3];
};
struct HEAD_POSITION {
    float X, Y, Z;
    ULONG Carried;  // kept as stored
};
static_assert(sizeof(VSPEAKER_POSITION) == 16 && sizeof(HEAD_POSITION) == 16);

class CVirtualSpeakerProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CVirtualSpeakerProperty() : m_Selector(kVirtualSpeakerValueBytes) {}
    NTSTATUS Load() override;
    ISpeakerPosition* Engine() const { return static_cast<ISpeakerPosition*>(m_EffectInterface); }
    // The engine gets the speaker's position relative to the head.
    NTSTATUS PlaceSpeaker(ULONG speaker);

    CReadSelector m_Selector;
    UCHAR m_Enable;
    VSPEAKER_POSITION m_Speakers[kVirtualSpeakers];
    HEAD_POSITION m_Head;
    float m_ReferenceDistance;
};
