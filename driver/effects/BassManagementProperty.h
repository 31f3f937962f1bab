// CBassManagementProperty: the speaker set-up of bass management
// (property id 7), value {channel, item, three 32-bit values}:
//
//   channel               item  values
//   0, 1, 2, 4, 5, 6, 7   0     speaker size flag (0 small, else large)
//   8                     0     mode, crossover frequency (Hz), bass gain (float dB)
//   2                     1     centre delay (ms)
//   4 or 5                1     side delay (ms)
//   6 or 7                1     back delay (ms)
//   8                     1     speaker-distance compensation switch
//
// Channels are those of the panel's record (front left, front right,
// centre, -, side left, side right, back left, back right); the size flags
// reach the engine's speakers 0, 1, 4, 2, 3, 6, 7. A GET answers the item
// of a pending read selector (bit 31 of the channel word).
//
// Ranges (CBassManager's): crossover 40..250 Hz, bass gain -12..+12 dB
// (the engine's), delays 0..30 ms. A SET outside is refused with
// STATUS_INVALID_PARAMETER; in the item-0 block of channel 8 each value
// stands alone (the others still apply) and the answer is
// STATUS_INVALID_PARAMETER when any was refused. A refused delay keeps the
// old one. Stored values outside the ranges are clamped when loaded.
#pragma once

#include "BassManager.h"
#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kBassManagementPropertyId = 7;
inline constexpr float kBassMinimumGainDb = -12.0f;
inline constexpr float kBassMaximumGainDb = 12.0f;

struct BASS_MANAGEMENT_RECORD {
    ULONG Channel;
    ULONG Item;
    ULONG Values[3];
};
static_assert(sizeof(BASS_MANAGEMENT_RECORD) == 20);

class CBassManagementProperty : public CEffectProperty {
public:
    static NTSTATUS Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    CBassManagementProperty();
    NTSTATUS Load() override;
    IBassManagement* Engine() const { return static_cast<IBassManagement*>(m_EffectInterface); }
    NTSTATUS SetBassBlock(const BASS_MANAGEMENT_RECORD& record);
    NTSTATUS SetSpeakerSize(ULONG channel, ULONG flag);
    NTSTATUS SetDelay(ULONG channel, ULONG value);
    LONG* DelayOf(ULONG channel);

    CReadSelector m_Selector;
    LONG m_Mode;
    ULONG m_CornerFrequency;
    float m_GainDb;
    ULONG m_SpeakerSizes;  // bit c: record channel c is large
    LONG m_Compensation;
    LONG m_CentreDelay;
    LONG m_SideDelay;
    LONG m_BackDelay;
};
