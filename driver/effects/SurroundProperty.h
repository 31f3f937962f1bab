// CSurroundProperty: a virtual surround engine's settings, one object per
// engine: property id 21 the headphone engine (IHeadphoneSurround, 20-byte
// record, persisted as HpSurroundParam), id 22 the speaker engine
// (ISpeakerSurround, 24 bytes, SpkSurroundParam).
//
//   record: enable (0, 1), centre extractor on (0, 1), centre level (float,
//           0..2), harmonizer on (0, 1), harmonizer level (float, 0..2)
//           [, spread (float, 0..10): speakers only]
//
// A SET gives the engine the parameters first and the enable last, so the
// engine's first block already has them; a value out of range is refused
// (STATUS_INVALID_PARAMETER) before the engine hears of it, and an engine
// refusal puts the engine back on the stored record. A GET answers the
// stored record. Made for a stream whose capability record offers the
// engine (word 16 bit 1 headphones, bit 4 speakers).
#pragma once

#include "EffectPropertyTable.h"
#include "SettingsInterfaces.h"

inline constexpr ULONG kHeadphoneSurroundPropertyId = 21;
inline constexpr ULONG kSpeakerSurroundPropertyId = 22;

struct SURROUND_RECORD {
    ULONG Enable;
    ULONG CenterOn;
    float CenterLevel;
    ULONG HarmonizerOn;
    float HarmonizerLevel;
    float Spread;  // the speaker engine's only
};
static_assert(sizeof(SURROUND_RECORD) == 24);
inline constexpr ULONG kHeadphoneSurroundRecordBytes = 20;
inline constexpr ULONG kSpeakerSurroundRecordBytes = 24;
inline constexpr float kSurroundLevelMaximum = 2.0f;
inline constexpr float kSurroundSpreadMaximum = 10.0f;

class CSurroundProperty : public CEffectProperty {
public:
    static NTSTATUS CreateHeadphone(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);
    static NTSTATUS CreateSpeaker(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;

private:
    explicit CSurroundProperty(BOOLEAN speakers) : m_Speakers(speakers), m_Record{} {}
    NTSTATUS Load() override;
    ULONG PropertyId() const { return m_Speakers ? kSpeakerSurroundPropertyId : kHeadphoneSurroundPropertyId; }
    ULONG RecordBytes() const { return m_Speakers ? kSpeakerSurroundRecordBytes : kHeadphoneSurroundRecordBytes; }
    BOOLEAN Valid(const SURROUND_RECORD& record) const;
    // Parameters, then the enable; the first failure.
    NTSTATUS Apply(const SURROUND_RECORD& record);
    ISurroundSetting* Engine() const { return static_cast<ISurroundSetting*>(m_EffectInterface); }

    BOOLEAN m_Speakers;
    SURROUND_RECORD m_Record;
};
