/*
 * Brings 16-bit stereo audio down to a third of its rate, runs it through the one voice stage the
 * switches call for, and returns the result at the low or the original rate. The switches only
 * note a change; ChooseMode, reached from both processing calls and from ApplyMode, picks the mode
 * and replaces the stage. Process and ProcessInPlace share the staging buffers, the decimators and
 * m_Phase, which carry the stream from chunk to chunk. Forward passes a setting on only when the
 * current stage kind takes it.
 */
#include "VoiceEngine.h"

#include "VoicePoolTags.h"
#include "dsp/Convert.h"
#include "dsp/Processor.h"

#include <cmath>
#include <cstring>

namespace {

constexpr ULONG KindBit(VOICE_STAGE_KIND kind) { return 1u << kind; }

// Which stage kinds each forwarded setting reaches.
constexpr ULONG kBeamFormerKinds =
    KindBit(VoiceStageEchoCanceller2Mic) | KindBit(VoiceStageEndfireBeamFormer) | KindBit(VoiceStageBroadsideBeamFormer);
constexpr ULONG kPostFilterKinds = kBeamFormerKinds | KindBit(VoiceStageEchoCanceller);
constexpr ULONG kEchoKinds = KindBit(VoiceStageEchoCanceller2Mic) | KindBit(VoiceStageEchoCanceller);
constexpr ULONG kOneMicEchoKind = KindBit(VoiceStageEchoCanceller);
// VoiceStageKinds is the number of kinds and also the mark for no stage; its own bit lies outside
// this mask.
constexpr ULONG kAnyKind = (1u << VoiceStageKinds) - 1;

// The values index m_Staging and m_Decimated. The microphones must stay 0 and 1 and the reference
// 2, since DecimateAndRun handles the first two or all three by count.
enum STAGE_INPUT : ULONG { InMic1 = 0, InMic2 = 1, InReference = 2, InNone = 3 };

// How the engine builds and feeds each stage kind.
struct STAGE_ROW {
    float FilterMs;              // adaptive filter length handed to the constructor
    BOOLEAN HalfRateFromOption;  // else built at the full internal rate
    STAGE_INPUT Inputs[kFrameMaxChannels];
};

// Indexed by stage kind, so the rows must follow the order of the enumeration. Inputs gives the
// order of the signals passed to Run: the echo cancellers take the reference first.
const STAGE_ROW kStageRows[VoiceStageKinds] = {
    /* EchoCanceller2Mic   */ {32.0f, FALSE, {InReference, InMic1, InMic2}},
    /* EchoCanceller       */ {32.0f, TRUE, {InReference, InMic1, InNone}},
    /* EndfireBeamFormer   */ {8.0f, TRUE, {InMic1, InMic2, InNone}},
    /* BroadsideBeamFormer */ {6.0f, TRUE, {InMic1, InMic2, InNone}},
    /* NoiseReducer        */ {0.0f, FALSE, {InMic1, InNone, InNone}},
    /* NoiseCanceller      */ {0.0f, TRUE, {InMic1, InMic2, InNone}},
};

constexpr float kWindowMs = 32.0f;
constexpr float kHopMs = 16.0f;
constexpr LONG kBroadsideArray = 1;
constexpr float kReferenceGuard = 1e-12f;  // keeps the decimators out of denormals

// Signed 16.16 fixed point, truncated toward zero: -20.5 dB becomes -1343488.
LONG LevelToFixed(float db)
{
    const double v = double(db) * 65536.0;
    // The negated comparison also sends NaN to the lowest value.
    if (!(v > -2147483648.0))
        return LONG(0x80000000);
    if (v >= 2147483647.0)
        return 0x7FFFFFFF;
    return LONG(v);
}

VOID ToPairs(const float* a, const float* b, ULONG n, SHORT* pairs)
{
    const float* channels[2] = {a, b};
    kx::dsp::InterleaveFloatToInt16(channels, 2, int(n), 1.0f, kx::dsp::Rounding::TowardZero, pairs);
}

}  // namespace

NTSTATUS CreateVoiceEngine(IVoiceEngine** engine, VOICE_ENGINE_CALLBACK callback)
{
    if (engine == nullptr)
        return STATUS_INVALID_PARAMETER;
    *engine = new (NonPagedPool, kVoiceEngineTag) CVoiceEngine(callback, &kVoiceStageCreators);
    return *engine != nullptr ? STATUS_SUCCESS : STATUS_NOT_SUPPORTED;
}

CVoiceEngine::CVoiceEngine(VOICE_ENGINE_CALLBACK callback, const VOICE_STAGE_CREATORS* creators)
    : m_Callback(callback),
      m_Creators(creators),
      m_ArrayType(kBroadsideArray),
      m_SignalCapture(0),
      m_HalfRate(0),
      m_Stage(nullptr),
      m_StageKind(VoiceStageKinds),
      m_Rate(kVoiceInternalRate),
      m_Scale(kVoiceScale),
      m_AecMode(0),
      m_Mode(VoiceModeNone),
      m_Spacing(0.0f),
      m_ProcessOption(1),
      m_StageOption(1),
      m_BroadsideCriteria(0),
      m_EndfireCriteria(0),
      m_GainOption(1),
      m_EchoCancellation(0),
      m_BeamForming(0),
      m_NoiseReduction(0),
      m_NoiseCancellation(0),
      m_ReferenceSource(0),
      m_Changed(FALSE),
      m_Phase(2),
      m_LastLevel(0),
      m_LevelSent(FALSE),
      m_BuildStatus(STATUS_SUCCESS)
{
    memset(m_Decimated, 0, sizeof(m_Decimated));
    memset(m_Staging, 0, sizeof(m_Staging));
    memset(&m_Capture, 0, sizeof(m_Capture));
    for (ResampleFilter& r : m_Interpolator)
        r.Init();
    for (ResampleFilter& r : m_Decimator)
        r.Init();
    kx::dsp::DetectProcessor();
    SetMode(VoiceModeNone);
}

CVoiceEngine::~CVoiceEngine()
{
    DestroyStage();
}

NTSTATUS CVoiceEngine::Release()
{
    delete this;
    return STATUS_SUCCESS;
}

// --- mode ----------------------------------------------------------------

VOID CVoiceEngine::ChooseMode()
{
    if (!m_Changed)
        return;
    m_Changed = FALSE;
    VOICE_ENGINE_MODE mode;
    // Noise cancellation outranks the rest, and echo cancellation counts only with a reference
    // source: echo cancellation and noise reduction without one give plain noise reduction.
    if (m_NoiseCancellation)
        mode = VoiceModeNoiseCancellation;
    else if (m_EchoCancellation && m_ReferenceSource)
        mode = m_BeamForming ? VoiceModeEchoCancellation2Mic : VoiceModeEchoCancellation;
    else if (m_BeamForming)
        mode = VoiceModeBeamForming;
    else if (m_NoiseReduction)
        mode = VoiceModeNoiseReduction;
    else
        mode = VoiceModeNone;
    // An unchanged mode keeps its running stage. m_Mode is set even when a build fails, so a
    // failed build is not repeated until the mode changes again.
    if (mode != m_Mode)
        RebuildMode(mode);
}

VOID CVoiceEngine::RebuildMode(VOICE_ENGINE_MODE mode)
{
    // The old stage goes first, because the new one is handed the same m_Workspace.
    DestroyStage();
    SetMode(mode);
}

VOID CVoiceEngine::DestroyStage()
{
    delete m_Stage;
    m_Stage = nullptr;
    m_StageKind = VoiceStageKinds;
}

// Builds at once so that the caller learns the outcome; the processing calls ignore this status
// and run on without a stage.
NTSTATUS CVoiceEngine::ApplyMode()
{
    ChooseMode();
    return m_BuildStatus;
}

VOID CVoiceEngine::SetMode(VOICE_ENGINE_MODE mode)
{
    m_Mode = mode;
    m_BuildStatus = STATUS_SUCCESS;
    VOICE_STAGE_KIND kind;
    switch (mode) {
    case VoiceModeEchoCancellation2Mic: kind = VoiceStageEchoCanceller2Mic; break;
    case VoiceModeEchoCancellation: kind = VoiceStageEchoCanceller; break;
    case VoiceModeBeamForming:
        kind = m_ArrayType == kBroadsideArray ? VoiceStageBroadsideBeamFormer : VoiceStageEndfireBeamFormer;
        break;
    case VoiceModeNoiseReduction: kind = VoiceStageNoiseReducer; break;
    case VoiceModeNoiseCancellation: kind = VoiceStageNoiseCanceller; break;
    default: return;
    }
    const VOICE_STAGE_CREATOR create = m_Creators != nullptr ? m_Creators->Create[kind] : nullptr;
    if (create == nullptr) {
        m_BuildStatus = STATUS_NOT_SUPPORTED;
        return;
    }
    const STAGE_ROW& row = kStageRows[kind];
    // The configured spacing stays in force across rebuilds.
    const float spacing = std::isfinite(m_Spacing) && m_Spacing > 0.0f ? m_Spacing : kDefaultMicSpacingMm;
    const VOICE_STAGE_PARAMETERS parameters{
        &m_Workspace,
        m_Rate,
        m_Scale,
        kWindowMs,
        kHopMs,
        row.FilterMs,
        row.HalfRateFromOption ? m_HalfRate : 0,
        m_ArrayType == kBroadsideArray ? 0 : 1,
        m_AecMode,
        spacing,
    };
    CVoiceStage* stage = create(parameters);
    // A stage that failed to set itself up is deleted here, so m_Stage is either null or was valid
    // when built.
    if (stage != nullptr && !stage->IsValid()) {
        delete stage;
        stage = nullptr;
    }
    if (stage == nullptr) {
        m_BuildStatus = STATUS_INSUFFICIENT_RESOURCES;
        return;
    }
    m_Stage = stage;
    m_StageKind = kind;
    // These setters go through StageOf and need m_Stage and m_StageKind in place. Their results
    // are ignored, since a kind that does not take a setting answers STATUS_UNSUCCESSFUL. The
    // process and stage options come from their stored values; AEC mode, echo options and gain
    // option start from fixed ones.
    SetAecMode(0);
    SetProcessOption(m_ProcessOption);
    SetStageOption(m_StageOption);
    SetEchoOption2(0);
    SetEchoOption(0);
    SetGainOption(1);
    if (kind == VoiceStageNoiseCanceller)
        m_Stage->ResetAfterBuild();
    SetArrayCriteria(m_ArrayType == kBroadsideArray ? m_BroadsideCriteria : m_EndfireCriteria);
}

CVoiceStage* CVoiceEngine::StageOf(ULONG kindMask) const
{
    if (m_Stage == nullptr || (kindMask & KindBit(m_StageKind)) == 0)
        return nullptr;
    return m_Stage;
}

BOOLEAN CVoiceEngine::UsesReference() const
{
    return StageOf(kEchoKinds) != nullptr;
}

// --- switches and settings -----------------------------------------------

NTSTATUS CVoiceEngine::SetSwitch(LONG& stored, LONG on)
{
    // Nothing is rebuilt here, so several switches changed together cost at most one rebuild, at
    // the next ChooseMode.
    stored = on;
    m_Changed = TRUE;
    return STATUS_SUCCESS;
}

NTSTATUS CVoiceEngine::Forward(ULONG kinds, VOID (CVoiceStage::*setter)(LONG), LONG value)
{
    CVoiceStage* stage = StageOf(kinds);
    if (stage == nullptr)
        return STATUS_UNSUCCESSFUL;
    (stage->*setter)(value);
    return STATUS_SUCCESS;
}

NTSTATUS CVoiceEngine::EnableEchoCancellation(LONG on) { return SetSwitch(m_EchoCancellation, on); }
NTSTATUS CVoiceEngine::EnableBeamForming(LONG on) { return SetSwitch(m_BeamForming, on); }
NTSTATUS CVoiceEngine::EnableNoiseReduction(LONG on) { return SetSwitch(m_NoiseReduction, on); }
NTSTATUS CVoiceEngine::EnableNoiseCancellation(LONG on) { return SetSwitch(m_NoiseCancellation, on); }
NTSTATUS CVoiceEngine::SetReferenceSource(LONG present) { return SetSwitch(m_ReferenceSource, present); }

NTSTATUS CVoiceEngine::SetFilterParameter(LONG value)
{
    return Forward(kBeamFormerKinds, &CVoiceStage::SetFilterParameter, value);
}

// Stored only when a stage takes it.
NTSTATUS CVoiceEngine::SetArrayCriteria(LONG value)
{
    const NTSTATUS status = Forward(kBeamFormerKinds, &CVoiceStage::SetArrayCriteria, value);
    if (NT_SUCCESS(status))
        (m_ArrayType != 0 ? m_BroadsideCriteria : m_EndfireCriteria) = value;
    return status;
}

// The options below are stored before the stage is asked, so that they
// reach the next build either way.
NTSTATUS CVoiceEngine::SetStageOption(LONG value)
{
    m_StageOption = value;
    return Forward(kBeamFormerKinds, &CVoiceStage::SetCalibration, value);
}

NTSTATUS CVoiceEngine::SetProcessOption(LONG value)
{
    m_ProcessOption = value;
    return Forward(kAnyKind, &CVoiceStage::SetPreFilter, value);
}

NTSTATUS CVoiceEngine::SetGainOption(LONG value)
{
    m_GainOption = value;
    return Forward(kPostFilterKinds, &CVoiceStage::SetPostFilter, value);
}

// Not stored: without an echo stage the value is lost, and a new build starts from 0.
NTSTATUS CVoiceEngine::SetEchoOption(LONG value)
{
    return Forward(kEchoKinds, &CVoiceStage::SetEchoOption, value);
}

NTSTATUS CVoiceEngine::SetEchoOption2(LONG value)
{
    return Forward(kOneMicEchoKind, &CVoiceStage::SetEchoOption2, value);
}

NTSTATUS CVoiceEngine::SetAecMode(LONG value)
{
    m_AecMode = value;
    return Forward(kEchoKinds, &CVoiceStage::SetAecMode, value);
}

float CVoiceEngine::GetEchoMetric()
{
    const CVoiceStage* stage = StageOf(kEchoKinds);
    return stage != nullptr ? stage->EchoDelayMs() : 0.0f;
}

// Does not set m_Changed, so the running stage stays and the next build picks the type up; the
// same holds for the spacing and the half-rate option.
NTSTATUS CVoiceEngine::SetArrayType(LONG type)
{
    m_ArrayType = type;
    return STATUS_SUCCESS;
}

NTSTATUS CVoiceEngine::SetMicSpacing(float millimetres)
{
    m_Spacing = millimetres;
    return STATUS_SUCCESS;
}

NTSTATUS CVoiceEngine::SetSignalCapture(LONG on)
{
    m_SignalCapture = on;
    return STATUS_SUCCESS;
}

NTSTATUS CVoiceEngine::SetBeamOption(LONG halfRate)
{
    m_HalfRate = halfRate;
    return STATUS_SUCCESS;
}

// --- processing ----------------------------------------------------------

ULONG CVoiceEngine::DecimateAndRun(const SHORT* pairs, const SHORT* reference, ULONG m, float* stageOutput)
{
    // Slots 0 and 1 are carried over from the previous chunk, so the new samples take slots 2 to m
    // + 1.
    float* mics[2] = {m_Staging[InMic1] + 2, m_Staging[InMic2] + 2};
    kx::dsp::DeinterleaveInt16ToFloat(pairs, 2, int(m), 1.0f, mics);
    const BOOLEAN echo = UsesReference();
    const ULONG converted = echo ? 3 : 2;
    if (echo) {
        float* ref = m_Staging[InReference] + 2;
        // Only the first channel of the reference pairs is used; a null reference counts as
        // silence.
        for (ULONG i = 0; i < m; ++i)
            ref[i] = reference != nullptr ? float(reference[2 * i]) : 0.0f;
    }
    for (ULONG c = 0; c < converted; ++c)
        m_Staging[c][0] += kReferenceGuard;

    // m_Phase is the first slot not yet decimated, 0 to 2. Starting at 2, three chunks of 100
    // frames give 33, 33 and 34 outputs while the phase goes to 1, 0 and 2. A single frame at
    // phase 2 gives none.
    const ULONG n = (m - m_Phase + 2) / kResampleFactor;
    for (ULONG c = 0; c < converted; ++c)
        m_Decimator[c].DecimateBy3(m_Staging[c] + m_Phase, n, m_Decimated[c]);

    if (m_SignalCapture) {
        // Taken before the stage runs, since stageOutput is one of these two microphone buffers.
        // Each chunk overwrites the capture, which leaves the last one.
        ToPairs(m_Decimated[InMic1], m_Decimated[InMic2], n, m_Capture.DecimatedMics);
        if (echo)
            ToPairs(m_Decimated[InReference], m_Decimated[InReference], n, m_Capture.DecimatedReference);
        m_Capture.Frames = n;
    }
    if (m_Stage != nullptr) {
        const STAGE_ROW& row = kStageRows[m_StageKind];
        const float* in[kFrameMaxChannels];
        for (ULONG c = 0; c < kFrameMaxChannels; ++c)
            in[c] = row.Inputs[c] == InNone ? nullptr : m_Decimated[row.Inputs[c]];
        // stageOutput can also be one of the inputs, so Run has to work in place. Without a stage
        // that buffer keeps its decimated microphone signal, which passes on as the output.
        m_Stage->Run(n, stageOutput, in[0], in[1], in[2]);
    }
    if (m_SignalCapture)
        ToPairs(m_Decimated[InMic1], stageOutput, n, m_Capture.Processed);
    return n;
}

VOID CVoiceEngine::CarryOver(ULONG m, ULONG n)
{
    for (float* staging : m_Staging) {
        // Slot 0 must be filled before slot 1, because with m = 1 it reads slot 1.
        staging[0] = staging[m];
        staging[1] = staging[m + 1];
    }
    // Stays within 0 to 2, as n is a third of m - m_Phase rounded up: 2 + 3 * 33 - 100 = 1.
    m_Phase = m_Phase + kResampleFactor * n - m;
}

VOID CVoiceEngine::ReportLevel()
{
    const CVoiceStage* stage = StageOf(KindBit(VoiceStageNoiseCanceller));
    if (stage == nullptr || m_Callback == nullptr)
        return;
    const LONG value = LevelToFixed(stage->LevelDb());
    // The first level goes out even if it equals the initial 0; later ones only when the
    // fixed-point value has changed.
    if (m_LevelSent && value == m_LastLevel)
        return;
    m_LastLevel = value;
    m_LevelSent = TRUE;
    m_Callback(value);
}

NTSTATUS CVoiceEngine::ProcessInPlace(SHORT* pairs, const SHORT* reference, ULONG frames)
{
    if (pairs == nullptr && frames != 0)
        return STATUS_INVALID_PARAMETER;
    ChooseMode();
    // Tests the switches, not the mode: echo cancellation alone without a reference source has no
    // stage, yet its pairs still pass through both resamplers.
    if (!m_EchoCancellation && !m_BeamForming && !m_NoiseReduction && !m_NoiseCancellation)
        return STATUS_SUCCESS;  // the pairs are already the output
    while (frames > 0) {
        const ULONG m = frames < kVoiceChunkFrames ? frames : kVoiceChunkFrames;
        const ULONG p = m_Phase;
        const ULONG n = DecimateAndRun(pairs, reference, m, m_Decimated[InMic2]);
        // The slots just decimated are overwritten by as many interpolated ones; the p slots
        // before them hold output left from the last chunk. With m = 100 and p = 2, slots 2 to 100
        // are written and 0 to 99 go out. Slot 100 is then output for the next chunk, and slot 101
        // is input still to be decimated.
        m_Interpolator[0].InterpolateBy3(m_Decimated[InMic1], n, m_Staging[InMic1] + p);
        m_Interpolator[1].InterpolateBy3(m_Decimated[InMic2], n, m_Staging[InMic2] + p);
        ToPairs(m_Staging[InMic1], m_Staging[InMic2], m, pairs);
        CarryOver(m, n);
        pairs += 2 * SIZE_T(m);
        if (reference != nullptr)
            reference += 2 * SIZE_T(m);
        frames -= m;
    }
    ReportLevel();
    return STATUS_SUCCESS;
}

// The output has a third of the input rate and the same sample in both channels, so 1920 input
// bytes give 640 output bytes from phase 2. The loop ends when either side runs out, and both
// counts are then reduced by the frames left over.
NTSTATUS CVoiceEngine::Process(const SHORT* pairs, const SHORT* reference, PULONG inputBytes, SHORT* output,
                               PULONG outputBytes)
{
    if (inputBytes == nullptr || outputBytes == nullptr)
        return STATUS_INVALID_PARAMETER;
    ULONG inputFrames = *inputBytes / 4;
    ULONG outputFrames = *outputBytes / 4;
    if ((pairs == nullptr && inputFrames != 0) || (output == nullptr && outputFrames != 0))
        return STATUS_INVALID_PARAMETER;
    ChooseMode();
    while (inputFrames > 0 && outputFrames > 0) {
        ULONG m = inputFrames < kVoiceChunkFrames ? inputFrames : kVoiceChunkFrames;
        ULONG n = (m - m_Phase + 2) / kResampleFactor;
        if (n > outputFrames) {
            n = outputFrames;
            // The least input that still yields n outputs, so that DecimateAndRun arrives at the
            // same n and stays within the output room: at phase 0, ten outputs take 28 frames, and
            // (28 + 2) / 3 = 10.
            m = m_Phase + kResampleFactor * n - 2;
        }
        n = DecimateAndRun(pairs, reference, m, m_Decimated[InMic1]);
        ToPairs(m_Decimated[InMic1], m_Decimated[InMic1], n, output);
        CarryOver(m, n);
        pairs += 2 * SIZE_T(m);
        if (reference != nullptr)
            reference += 2 * SIZE_T(m);
        output += 2 * SIZE_T(n);
        inputFrames -= m;
        outputFrames -= n;
    }
    *inputBytes -= 4 * inputFrames;
    *outputBytes -= 4 * outputFrames;
    ReportLevel();
    return STATUS_SUCCESS;
}
