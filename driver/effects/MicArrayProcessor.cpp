/*
 * Reads the microphone array's settings, builds a voice engine from them and runs capture blocks
 * through it in place. Configure does the slow work first and then swaps the finished engine in
 * under m_EngineLock; Process and Reset use the engine under the same lock. Until a Configure
 * succeeds there is no engine, and Process returns success with the frames untouched.
 */
#include "MicArrayProcessor.h"

#include "Settings.h"

namespace {

// Array configuration values, 4 bytes each, indexed like every effect value.
constexpr PCWSTR kTypeValue = u"MicArrayType";
constexpr PCWSTR kEndfireSpacingValue = u"MicArrayEFInterSpaceInMM";
constexpr PCWSTR kBroadsideSpacingValue = u"MicArrayBSInterSpaceInMM";
constexpr PCWSTR kEndfireCriteriaValue = u"MicArrayEFCriteria";
constexpr PCWSTR kBroadsideCriteriaValue = u"MicArrayBSCriteria";
constexpr PCWSTR kAecModeValue = u"MicAECMode";

constexpr LONG kEndfireSpacingLow = 20, kEndfireSpacingHigh = 42, kEndfireSpacingDefault = 40;
constexpr LONG kBroadsideSpacingLow = 40, kBroadsideSpacingHigh = 100, kBroadsideSpacingDefault = 70;
constexpr LONG kBroadsideSelectorDefault = 1;
constexpr LONG kOptionsAfterCreation = 1;  // process, stage and gain options

LONG ReadWord(PDEVICE_OBJECT settings, ULONG valueIndex, PCWSTR name, LONG fallback)
{
    // Without a settings object the fallback is the answer.
    LONG value = fallback;
    if (settings)
        AccessIndexedSetting(settings, SettingRead, &value, sizeof(value), name, static_cast<LONG>(valueIndex));
    return value;
}

// Keeps the low word and extends its sign: 0xFFFF becomes -1, 0x12345 becomes 0x2345.
LONG Low16(LONG v) { return static_cast<SHORT>(v & 0xFFFF); }

}  // namespace

MIC_ARRAY_CONFIGURATION ReadMicArrayConfiguration(PDEVICE_OBJECT settings, ULONG valueIndex, LONG defaultKind)
{
    MIC_ARRAY_CONFIGURATION c = {};
    // A stored type other than MicArrayBroadside counts as endfire.
    c.Kind = ReadWord(settings, valueIndex, kTypeValue, defaultKind) == MicArrayBroadside ? MicArrayBroadside
                                                                                          : MicArrayEndfire;
    if (c.Kind == MicArrayEndfire) {
        // The fallback 0 lies outside 20..42, so a missing value ends as 40 mm. Only the low word
        // counts here: 0x1001E is taken as 30.
        const LONG spacing = ReadWord(settings, valueIndex, kEndfireSpacingValue, 0) & 0xFFFF;
        c.SpacingMm = float(spacing >= kEndfireSpacingLow && spacing <= kEndfireSpacingHigh ? spacing
                                                                                             : kEndfireSpacingDefault);
        c.Criteria = Low16(ReadWord(settings, valueIndex, kEndfireCriteriaValue, 0));
        c.BeamOption = 0;
    } else {
        const LONG spacing = ReadWord(settings, valueIndex, kBroadsideSpacingValue, 0);
        c.SpacingMm = float(spacing >= kBroadsideSpacingLow && spacing <= kBroadsideSpacingHigh
                                ? spacing
                                : kBroadsideSpacingDefault);
        // The selector b: 0 -> criteria 1; 1 -> 2; 2 -> 2 at half rate; others -> b.
        const LONG b = Low16(ReadWord(settings, valueIndex, kBroadsideCriteriaValue, kBroadsideSelectorDefault));
        c.Criteria = b == 0 ? 1 : (b == 1 || b == 2 ? 2 : b);
        c.BeamOption = b == 2 ? 1 : 0;
    }
    c.AecMode = Low16(ReadWord(settings, valueIndex, kAecModeValue, 0));
    return c;
}

NTSTATUS CMicArrayProcessor::Create(PDEVICE_OBJECT settings, ULONG valueIndex, BOOLEAN duplicate,
                                    CMicArrayProcessor** processor)
{
    *processor = new (NonPagedPool, kMicArrayTag) CMicArrayProcessor(settings, valueIndex, duplicate);
    // The object is returned with a reference for the caller but without an engine; Configure
    // makes that.
    if (!*processor)
        return STATUS_INSUFFICIENT_RESOURCES;
    (*processor)->AddRef();
    return STATUS_SUCCESS;
}

CMicArrayProcessor::CMicArrayProcessor(PDEVICE_OBJECT settings, ULONG valueIndex, BOOLEAN duplicate)
    : m_Engine(nullptr),
      m_Configuration{},
      m_Switches{},
      m_ProcessOption(kOptionsAfterCreation),
      m_StageOption(kOptionsAfterCreation),
      m_GainOption(kOptionsAfterCreation),
      m_LastSpacing(0.0f),
      m_Duplicate(duplicate)
{
    KeInitializeSpinLock(&m_EngineLock);
    m_SettingsHandle = settings;
    m_ValueIndex = valueIndex;
}

CMicArrayProcessor::~CMicArrayProcessor()
{
    if (m_Engine)
        m_Engine->Release();
}

NTSTATUS CMicArrayProcessor::Build(const MIC_ARRAY_CONFIGURATION& c, const MIC_ARRAY_SWITCHES& s,
                                   IVoiceEngine** result)
{
    IVoiceEngine* engine = nullptr;
    NTSTATUS status = CreateVoiceEngine(&engine, nullptr);
    if (!NT_SUCCESS(status) || !engine)
        return STATUS_UNSUCCESSFUL;
    // The configuration and switches go in before ApplyMode, which builds the stage from them.
    engine->SetArrayType(c.Kind);
    engine->SetMicSpacing(c.SpacingMm);
    engine->SetSignalCapture(0);
    engine->SetBeamOption(c.BeamOption);
    engine->SetAecMode(c.AecMode);
    engine->EnableNoiseCancellation(s.NoiseCancellation);
    engine->EnableBeamForming(s.BeamForming);
    engine->EnableNoiseReduction(s.NoiseReduction);
    status = engine->ApplyMode();
    if (NT_SUCCESS(status)) {
        // Taken by the stage just built (beam formers); stored either way.
        engine->SetArrayCriteria(c.Criteria);
        *result = engine;
        return STATUS_SUCCESS;
    }
    // A failed engine is released here and *result stays unwritten; on success the reference
    // passes to the caller.
    engine->Release();
    return status;
}

NTSTATUS CMicArrayProcessor::Configure(const MIC_ARRAY_SWITCHES& switches)
{
    PAGED_CODE();
    // The kind used when no type is stored follows the beam-forming switch.
    const LONG defaultKind = switches.BeamForming ? MicArrayEndfire : MicArrayBroadside;
    const MIC_ARRAY_CONFIGURATION configuration = ReadMicArrayConfiguration(m_SettingsHandle, m_ValueIndex, defaultKind);
    IVoiceEngine* engine = nullptr;
    const NTSTATUS status = Build(configuration, switches, &engine);
    // Returning before the swap leaves the previous engine, configuration and switches in force.
    if (!NT_SUCCESS(status))
        return status;
    KIRQL irql;
    // Engine, switches and options change together, so Process cannot pair a new engine with old
    // switches. Settings are read and the engine built beforehand because the spin lock raises the
    // IRQL to DISPATCH_LEVEL, where pageable code must not run.
    KeAcquireSpinLock(&m_EngineLock, &irql);
    IVoiceEngine* old = m_Engine;
    m_Engine = engine;
    m_Configuration = configuration;
    m_Switches = switches;
    m_ProcessOption = m_StageOption = m_GainOption = kOptionsAfterCreation;
    m_LastSpacing = configuration.SpacingMm;
    KeReleaseSpinLock(&m_EngineLock, irql);
    // Process holds the lock for as long as it uses the engine, so once the swap is done no block
    // is still running in the old one. Releasing it here also keeps its teardown out of the lock.
    if (old)
        old->Release();
    return STATUS_SUCCESS;
}

VOID CMicArrayProcessor::Duplicate(SHORT* frames, ULONG count) const
{
    // Copies the first sample of each pair over the second: for count 2, frames[0] goes to [1] and
    // [2] to [3]. The buffer must hold 2 * count samples.
    for (ULONG i = 0; i < count; ++i)
        frames[2 * i + 1] = frames[2 * i];
}

NTSTATUS CMicArrayProcessor::ProcessCapture(SHORT* frames, ULONG count)
{
    MIC_ARRAY_SWITCHES applied;
    BOOLEAN ran;
    return Process(frames, count, &applied, &ran);
}

NTSTATUS CMicArrayProcessor::Process(SHORT* frames, ULONG count, MIC_ARRAY_SWITCHES* applied, BOOLEAN* ran)
{
    *applied = MIC_ARRAY_SWITCHES{};
    *ran = FALSE;
    // A null buffer is accepted with a count of 0.
    if (!frames && count)
        return STATUS_INVALID_PARAMETER;
    KIRQL irql;
    KeAcquireSpinLock(&m_EngineLock, &irql);
    NTSTATUS status = STATUS_SUCCESS;
    if (m_Engine) {
        // *ran tells that an engine was called, not that it succeeded; its status is returned
        // separately. *applied is copied under the lock, so it names the switches this very block
        // ran with.
        status = m_Engine->ProcessInPlace(frames, nullptr, count);
        // Noise reduction alone does not prevent the duplication; noise cancellation or beam
        // forming does.
        if (m_Duplicate && !m_Switches.NoiseCancellation && !m_Switches.BeamForming)
            Duplicate(frames, count);
        *applied = m_Switches;
        *ran = TRUE;
    }
    KeReleaseSpinLock(&m_EngineLock, irql);
    return status;
}

NTSTATUS CMicArrayProcessor::Reset()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_EngineLock, &irql);
    // With no engine there is nothing to reset, and the call still succeeds.
    if (m_Engine) {
        // Restores the spacing of the last successful Configure.
        m_Engine->SetMicSpacing(m_LastSpacing);
        m_Engine->SetProcessOption(m_ProcessOption);
        m_Engine->SetStageOption(m_StageOption);
        m_Engine->SetEchoOption2(0);
        m_Engine->SetEchoOption(0);
        m_GainOption = 1;
        m_Engine->SetGainOption(m_GainOption);
    }
    KeReleaseSpinLock(&m_EngineLock, irql);
    return STATUS_SUCCESS;
}
