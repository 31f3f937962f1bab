/*
 * Accepts, stores and answers the bass management settings and passes them to the engine. SetValue
 * lets the read selector take a write first, then dispatches on the record's item and channel. The
 * setters share one order: the engine is asked first, and only a value it accepts goes into the
 * member and on to StoreValue. Load brings the stored values back into the members and the engine.
 * GetValue answers from the members and does not ask the engine.
 */
#include "BassManagementProperty.h"

#include <cmath>
#include <cstring>

namespace {

// EffectValueOf uses these numbers to name the stored values, both in Load and in the setters.
// Renumbering them would make Load read a saved value as a different setting.
enum BASS_VALUE {
    ModeValue = 0,
    CornerValue,
    GainValue,
    SizeValue,
    CompensationValue,
    CentreDelayValue,
    SideDelayValue,
    BackDelayValue,
};

constexpr ULONG kBassBlockChannel = 8;
constexpr ULONG kSizeItem = 0;
constexpr ULONG kDelayItem = 1;
// SetMode's kind: second mode word 0, third 1.
constexpr ULONG kBassModeKind = 2;
constexpr ULONG kNoSpeaker = ~0u;

// Record channel -> engine speaker of its size flag (channel 3 has none).
constexpr ULONG kEngineSpeaker[8] = {0, 1, 4, kNoSpeaker, 2, 3, 6, 7};

template <class T>
T Clamp(T v, T lo, T hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

BOOLEAN DelayInRange(LONG v)
{
    return v >= 0 && v <= kBassMaximumDelayMs;
}

}  // namespace

CBassManagementProperty::CBassManagementProperty()
    : m_Selector(sizeof(BASS_MANAGEMENT_RECORD)), m_Mode(0), m_CornerFrequency(0), m_GainDb(0.0f),
      m_SpeakerSizes(0), m_Compensation(0), m_CentreDelay(0), m_SideDelay(0), m_BackDelay(0)
{
}

NTSTATUS CBassManagementProperty::Create(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    return Complete(new (NonPagedPool, kRenderPropertyTag) CBassManagementProperty(), context,
                    &IID_IBassManagement, object);
}

NTSTATUS CBassManagementProperty::Load()
{
    // Engine results are not checked here: a value it refuses leaves its default.
    LoadValue(EffectValueOf(kBassManagementPropertyId, ModeValue), &m_Mode);
    Engine()->SetBassMode(m_Mode, kBassModeKind);
    LoadValue(EffectValueOf(kBassManagementPropertyId, CornerValue), &m_CornerFrequency);
    m_CornerFrequency = Clamp(m_CornerFrequency, kBassMinimumCornerHz, kBassMaximumCornerHz);
    Engine()->SetBassCornerFrequency(m_CornerFrequency);
    LoadValue(EffectValueOf(kBassManagementPropertyId, GainValue), &m_GainDb);
    // A NaN fails both comparisons in Clamp and would come back unchanged, so finiteness is tested
    // first. An infinity also becomes 0 dB, while a finite 20.0 is clamped to 12.0.
    m_GainDb = std::isfinite(m_GainDb) ? Clamp(m_GainDb, kBassMinimumGainDb, kBassMaximumGainDb) : 0.0f;
    Engine()->SetBassGain(m_GainDb);
    LoadValue(EffectValueOf(kBassManagementPropertyId, SizeValue), &m_SpeakerSizes);
    // Channel 3 is left out because its table entry is kNoSpeaker. With m_SpeakerSizes 0x05,
    // channels 0 and 2 are large, so engine speakers 0 and 4 get flag 1 and the others 0.
    for (ULONG channel : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
        Engine()->SetSpeakerSize(kEngineSpeaker[channel], (m_SpeakerSizes >> channel) & 1);
    LoadValue(EffectValueOf(kBassManagementPropertyId, CompensationValue), &m_Compensation);
    Engine()->SetSpeakerCompensation(m_Compensation);
    LoadValue(EffectValueOf(kBassManagementPropertyId, CentreDelayValue), &m_CentreDelay);
    LoadValue(EffectValueOf(kBassManagementPropertyId, SideDelayValue), &m_SideDelay);
    LoadValue(EffectValueOf(kBassManagementPropertyId, BackDelayValue), &m_BackDelay);
    // The engine takes the three delays in one call, so they are all loaded and clamped before it.
    m_CentreDelay = Clamp<LONG>(m_CentreDelay, 0, kBassMaximumDelayMs);
    m_SideDelay = Clamp<LONG>(m_SideDelay, 0, kBassMaximumDelayMs);
    m_BackDelay = Clamp<LONG>(m_BackDelay, 0, kBassMaximumDelayMs);
    Engine()->SetSpeakerDelays(m_CentreDelay, m_SideDelay, m_BackDelay);
    return STATUS_SUCCESS;
}

NTSTATUS CBassManagementProperty::SetBassBlock(const BASS_MANAGEMENT_RECORD& record)
{
    // Collects a refusal without stopping, so later values still get their turn. With values 1,
    // 300 and 6.0f the corner fails its range test and m_CornerFrequency stays, the mode and gain
    // are still offered to the engine, and the answer is STATUS_INVALID_PARAMETER.
    BOOLEAN refused = FALSE;
    const LONG mode = static_cast<LONG>(record.Values[0]);
    if (NT_SUCCESS(Engine()->SetBassMode(mode, kBassModeKind))) {
        m_Mode = mode;
        StoreValue(EffectValueOf(kBassManagementPropertyId, ModeValue), &m_Mode);
    } else {
        refused = TRUE;
    }
    const ULONG corner = record.Values[1];
    if (corner >= kBassMinimumCornerHz && corner <= kBassMaximumCornerHz &&
        NT_SUCCESS(Engine()->SetBassCornerFrequency(corner))) {
        m_CornerFrequency = corner;
        StoreValue(EffectValueOf(kBassManagementPropertyId, CornerValue), &m_CornerFrequency);
    } else {
        refused = TRUE;
    }
    float gain;
    // The word holds the bits of a float, not a whole number: 6.0f arrives as 0x40C00000, which a
    // cast would misread.
    memcpy(&gain, &record.Values[2], sizeof(gain));
    if (NT_SUCCESS(Engine()->SetBassGain(gain))) {
        m_GainDb = gain;
        StoreValue(EffectValueOf(kBassManagementPropertyId, GainValue), &m_GainDb);
    } else {
        refused = TRUE;
    }
    return refused ? STATUS_INVALID_PARAMETER : STATUS_SUCCESS;
}

NTSTATUS CBassManagementProperty::SetSpeakerSize(ULONG channel, ULONG flag)
{
    const NTSTATUS status = Engine()->SetSpeakerSize(kEngineSpeaker[channel], flag);
    if (!NT_SUCCESS(status))
        return status;
    // The whole mask is stored as one value, so only this channel's bit may change: from 0x03,
    // flag 1 on channel 2 gives 0x07.
    if (flag)
        m_SpeakerSizes |= 1u << channel;
    else
        m_SpeakerSizes &= ~(1u << channel);
    StoreValue(EffectValueOf(kBassManagementPropertyId, SizeValue), &m_SpeakerSizes);
    return STATUS_SUCCESS;
}

// Both channels of a pair share one member, so a delay set through channel 4 also reads back
// through channel 5. Null means the channel has no delay, which SetDelay and GetValue turn into a
// refusal.
LONG* CBassManagementProperty::DelayOf(ULONG channel)
{
    switch (channel) {
    case 2:
        return &m_CentreDelay;
    case 4:
    case 5:
        return &m_SideDelay;
    case 6:
    case 7:
        return &m_BackDelay;
    default:
        return nullptr;
    }
}

NTSTATUS CBassManagementProperty::SetDelay(ULONG channel, ULONG value)
{
    LONG* delay = DelayOf(channel);
    const LONG ms = static_cast<LONG>(value);
    if (!delay || !DelayInRange(ms))
        return STATUS_INVALID_PARAMETER;
    // Works on a copy because the engine wants all three delays and may refuse them. With 5, 10
    // and 12 ms, a SET of 8 on channel 5 offers 5, 8 and 12.
    LONG delays[3] = {m_CentreDelay, m_SideDelay, m_BackDelay};
    delays[delay == &m_CentreDelay ? 0 : delay == &m_SideDelay ? 1 : 2] = ms;
    const NTSTATUS status = Engine()->SetSpeakerDelays(delays[0], delays[1], delays[2]);
    if (!NT_SUCCESS(status))
        return status;
    *delay = ms;
    StoreValue(EffectValueOf(kBassManagementPropertyId, CentreDelayValue), &m_CentreDelay);
    StoreValue(EffectValueOf(kBassManagementPropertyId, SideDelayValue), &m_SideDelay);
    StoreValue(EffectValueOf(kBassManagementPropertyId, BackDelayValue), &m_BackDelay);
    return status;
}

STDMETHODIMP CBassManagementProperty::SetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(BASS_MANAGEMENT_RECORD) || !Engine())
        return STATUS_UNSUCCESSFUL;
    // Stands before the dispatch so that a read selector reaches neither the engine nor the stored
    // values.
    if (m_Selector.Take(value, size))
        return STATUS_SUCCESS;
    BASS_MANAGEMENT_RECORD record;
    memcpy(&record, value, sizeof(record));
    if (record.Item == kSizeItem) {
        if (record.Channel == kBassBlockChannel)
            return SetBassBlock(record);
        // The bound test must come first, as it keeps a channel such as 9 from indexing past the
        // table. A nonzero word is reduced to 1.
        if (record.Channel < 8 && kEngineSpeaker[record.Channel] != kNoSpeaker)
            return SetSpeakerSize(record.Channel, record.Values[0] ? 1 : 0);
        return STATUS_INVALID_PARAMETER;
    }
    if (record.Item == kDelayItem) {
        if (record.Channel == kBassBlockChannel) {
            const LONG compensation = static_cast<LONG>(record.Values[0]);
            const NTSTATUS status = Engine()->SetSpeakerCompensation(compensation);
            if (NT_SUCCESS(status)) {
                m_Compensation = compensation;
                StoreValue(EffectValueOf(kBassManagementPropertyId, CompensationValue), &m_Compensation);
            }
            return status;
        }
        return SetDelay(record.Channel, record.Values[0]);
    }
    return STATUS_INVALID_PARAMETER;
}

STDMETHODIMP CBassManagementProperty::GetValue(PVOID value, ULONG size)
{
    if (!value || size < sizeof(BASS_MANAGEMENT_RECORD))
        return STATUS_UNSUCCESSFUL;
    BASS_MANAGEMENT_RECORD answer;
    if (!NT_SUCCESS(m_Selector.Answer(&answer, sizeof(answer))))
        return STATUS_UNSUCCESSFUL;
    const ULONG channel = answer.Channel;
    if (answer.Item == kSizeItem) {
        if (channel == kBassBlockChannel) {
            answer.Values[0] = static_cast<ULONG>(m_Mode);
            answer.Values[1] = m_CornerFrequency;
            memcpy(&answer.Values[2], &m_GainDb, sizeof(m_GainDb));
        } else if (channel < 8 && kEngineSpeaker[channel] != kNoSpeaker) {
            answer.Values[0] = (m_SpeakerSizes >> channel) & 1;
        } else {
            return STATUS_INVALID_PARAMETER;
        }
    } else if (answer.Item == kDelayItem) {
        if (channel == kBassBlockChannel) {
            answer.Values[0] = static_cast<ULONG>(m_Compensation);
        } else if (const LONG* delay = DelayOf(channel)) {
            answer.Values[0] = static_cast<ULONG>(*delay);
        } else {
            return STATUS_INVALID_PARAMETER;
        }
    } else {
        return STATUS_UNSUCCESSFUL;
    }
    // The caller's buffer is written only here, so a refused read leaves it untouched.
    memcpy(value, &answer, sizeof(answer));
    return STATUS_SUCCESS;
}
