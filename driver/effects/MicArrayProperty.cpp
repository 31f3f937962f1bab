/*
 * Turns the three stored voice switches of a capture stream into a configured CMicArrayProcessor
 * and keeps the two in step. Create fills in the settings handle and value index, then Load makes
 * the processor, reads the switches and configures an engine for them. SetValue works on a copy of
 * the switches under m_SetLock and keeps it only after Configure succeeded. ProcessCapture does
 * not take that lock: it goes by the switches the processor reports for the block and reads
 * m_Switches only when no engine ran.
 */
#include "MicArrayProperty.h"

#include "CapabilityRecord.h"
#include "EffectPropertyTable.h"
#include "StreamFormatState.h"

#include <cstring>

namespace {

constexpr ULONG kSwitchBytes = 4;

// All three values sit in the one table row of the noise cancellation id, at indexes 0 to 2; the
// ids 18 and 19 only select a switch in a request.
const EFFECT_VALUE& NoiseCancellationValue() { return EffectValueOf(kMicArrayNoiseCancellationId, 0); }
const EFFECT_VALUE& BeamFormingValue() { return EffectValueOf(kMicArrayNoiseCancellationId, 1); }
const EFFECT_VALUE& NoiseReductionValue() { return EffectValueOf(kMicArrayNoiseCancellationId, 2); }

}  // namespace

NTSTATUS CMicArrayProperty::Create(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex,
                                   BOOLEAN duplicate, IEffectProperty** object)
{
    *object = nullptr;
    auto* p = new (NonPagedPool, kMicArrayTag) CMicArrayProperty(duplicate);
    if (!p)
        return STATUS_INSUFFICIENT_RESOURCES;
    PVOID face = nullptr;
    p->NonDelegatingQueryInterface(IID_IEffectProperty, &face);
    // No engine interface: the object owns its processor instead.
    p->m_SettingsHandle = settings;
    // Load passes both the handle and this index to the processor, so they have to be in place
    // before it runs.
    p->m_ValueIndex = EffectValueIndex(stream, streamIndex);
    const NTSTATUS status = p->Load();
    if (!NT_SUCCESS(status)) {
        // Gives back the reference the query above took; *object stays null.
        static_cast<IEffectProperty*>(face)->Release();
        return status;
    }
    *object = static_cast<IEffectProperty*>(face);
    return STATUS_SUCCESS;
}

NTSTATUS CMicArrayProperty::CreateForStream(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object)
{
    // A missing capability record counts as a single microphone, so duplicate is then TRUE as
    // well.
    const BOOLEAN duplicate = !context.Capabilities || !(context.Capabilities->features & kCapMicArray);
    return Create(context.Settings, context.Stream, context.StreamIndex, duplicate, object);
}

CMicArrayProperty::CMicArrayProperty(BOOLEAN duplicate) : m_Switches{}, m_Duplicate(duplicate), m_Processor(nullptr)
{
}

CMicArrayProperty::~CMicArrayProperty()
{
    if (m_Processor)
        m_Processor->Release();
}

NTSTATUS CMicArrayProperty::Load()
{
    // This is the one failure Load reports; the processor's own status is not passed on.
    if (!NT_SUCCESS(CMicArrayProcessor::Create(m_SettingsHandle, m_ValueIndex, m_Duplicate, &m_Processor)))
        return STATUS_UNSUCCESSFUL;
    LoadValue(NoiseCancellationValue(), &m_Switches.NoiseCancellation);
    // With noise cancellation stored on, beam forming is not read.
    if (!m_Switches.NoiseCancellation)
        LoadValue(BeamFormingValue(), &m_Switches.BeamForming);
    LoadValue(NoiseReductionValue(), &m_Switches.NoiseReduction);
    // An engine that cannot be built leaves the stream unprocessed.
    m_Processor->Configure(m_Switches);
    return STATUS_SUCCESS;
}

VOID CMicArrayProperty::Store(const MIC_ARRAY_SWITCHES& s)
{
    // StoreValue gets a pointer into m_Switches, so the new set goes in first and the old copy
    // decides what to write. Switching beam forming on while noise cancellation is on writes two
    // values, a 1 and a 0.
    const MIC_ARRAY_SWITCHES before = m_Switches;
    m_Switches = s;
    if (s.NoiseCancellation != before.NoiseCancellation)
        StoreValue(NoiseCancellationValue(), &m_Switches.NoiseCancellation);
    if (s.BeamForming != before.BeamForming)
        StoreValue(BeamFormingValue(), &m_Switches.BeamForming);
    if (s.NoiseReduction != before.NoiseReduction)
        StoreValue(NoiseReductionValue(), &m_Switches.NoiseReduction);
}

NTSTATUS CMicArrayProperty::SetValue(PVOID value, ULONG size)
{
    PAGED_CODE();
    auto* request = static_cast<EffectPropertyRequest*>(value);
    if (!request || !request->Value || !m_Processor || size != kSwitchBytes)
        return STATUS_UNSUCCESSFUL;
    LONG on;
    memcpy(&on, request->Value, sizeof(on));
    // Held from the copy to Store, so that two SETs cannot both start from the same switches and
    // lose one change.
    CKernelMutexLock lock(m_SetLock);
    MIC_ARRAY_SWITCHES next = m_Switches;
    switch (request->PropertyId) {
    case kMicArrayNoiseCancellationId:
        next.NoiseCancellation = on;
        // Any nonzero value counts as on and is kept as given; switching off leaves the other
        // switch alone.
        if (on)
            next.BeamForming = 0;
        break;
    case kMicArrayBeamFormingId:
        next.BeamForming = on;
        if (on)
            next.NoiseCancellation = 0;
        break;
    case kMicArrayNoiseReductionId:
        next.NoiseReduction = on;
        break;
    default:
        return STATUS_UNSUCCESSFUL;
    }
    const NTSTATUS status = m_Processor->Configure(next);
    if (!NT_SUCCESS(status))
        return status;
    Store(next);
    return STATUS_SUCCESS;
}

NTSTATUS CMicArrayProperty::GetValue(PVOID value, ULONG size)
{
    auto* request = static_cast<EffectPropertyRequest*>(value);
    if (!request || !request->Value || !m_Processor || size != kSwitchBytes)
        return STATUS_UNSUCCESSFUL;
    LONG answer;
    switch (request->PropertyId) {
    case kMicArrayNoiseCancellationId: answer = m_Switches.NoiseCancellation; break;
    case kMicArrayBeamFormingId: answer = m_Switches.BeamForming; break;
    case kMicArrayNoiseReductionId: answer = m_Switches.NoiseReduction; break;
    default: return STATUS_UNSUCCESSFUL;
    }
    memcpy(request->Value, &answer, sizeof(answer));
    return STATUS_SUCCESS;
}

NTSTATUS CMicArrayProperty::ProcessCapture(SHORT* frames, ULONG count)
{
    if (!m_Processor)
        return STATUS_UNSUCCESSFUL;
    MIC_ARRAY_SWITCHES applied;
    BOOLEAN ran;
    const NTSTATUS status = m_Processor->Process(frames, count, &applied, &ran);
    // The switches of the engine that processed the block (a SET may be
    // building the next one); without an engine, the stored ones.
    const MIC_ARRAY_SWITCHES& s = ran ? applied : m_Switches;
    // The samples are interleaved pairs, so the buffer has to hold 2 * count of them; with count
    // 2, sample 1 goes to 0 and sample 3 to 2.
    if ((ran && NT_SUCCESS(status) && s.NoiseCancellation) || s.BeamForming || s.NoiseReduction)
        for (ULONG i = 0; i < count; ++i)
            frames[2 * i] = frames[2 * i + 1];
    return status;
}
