// CVoiceEngine: the two-microphone voice engine of a microphone-array
// headset. Captured 48 kHz pairs go down to 16 kHz, through exactly one
// stage chosen by the four switches, and back up to 48 kHz.
//
//   mic 1 --/3--+-----------------------------------------------x3--> out[0]
//               |   +----------------------------------------+
//   mic 2 --/3--+-->| active stage (frame processor, 1 hop)  |--x3--> out[1]
//   ref   --/3------>| EC2 / EC / beam former / NR / NC       |
//   (reference only  +----------------------------------------+
//    for echo cancellers)        no stage: mic 2 passes unchanged
//
// Mode choice (at the start of a process call after a switch changed):
//   echo cancellation on (and a reference source declared):
//                          noise cancellation -> 5, else beam forming -> 0, else 1
//   echo cancellation off: noise cancellation -> 5, beam forming -> 2,
//                          noise reduction -> 3, else 4 (no stage)
// A new mode frees the old stage and builds the new one from the creator
// table (VoiceStageTable.h); a stage that fails to build leaves the mode
// with the resampling only. With all four switches off ProcessInPlace is
// the identity with no delay; otherwise the first half of each output frame
// is microphone 1 resampled, 70 samples late (the two filters' 35 each),
// and the second the stage's output, one hop (768 samples) later still.
//
// Each engine owns its state: the stage, the resampler rings, the staging
// buffers, the workspace (scratch and FFT cache) and the last level sent
// to the callback; engines share nothing. Calls run in the caller's context
// and the caller serialises them; processing never allocates (stages are
// built when a process call first sees a new mode, before any sample).
#pragma once

#include "ResampleFilter.h"
#include "VoiceEngineBase.h"
#include "VoiceStageTable.h"
#include "VoiceWorkspace.h"

enum VOICE_ENGINE_MODE : LONG {
    VoiceModeEchoCancellation2Mic = 0,
    VoiceModeEchoCancellation = 1,
    VoiceModeBeamForming = 2,
    VoiceModeNoiseReduction = 3,
    VoiceModeNone = 4,
    VoiceModeNoiseCancellation = 5,
};

inline constexpr ULONG kVoiceChunkFrames = 1024;                    // 48 kHz frames per chunk
inline constexpr ULONG kVoiceStagingLength = kVoiceChunkFrames + 2;  // two carried samples first
inline constexpr ULONG kVoiceDecimatedLength = 343;
inline constexpr ULONG kVoiceInternalRate = 16000;
inline constexpr float kVoiceScale = 32768.0f;
// End-fire spacing used while none has been set.
inline constexpr float kDefaultMicSpacingMm = 21.0f;

// The engine's 16-bit copies of its internal signals for one chunk, kept
// when signal capture is on (a debugging aid: nothing in the driver reads them).
struct VOICE_SIGNAL_CAPTURE {
    SHORT DecimatedMics[2 * kVoiceDecimatedLength];
    SHORT DecimatedReference[2 * kVoiceDecimatedLength];
    SHORT Processed[2 * kVoiceDecimatedLength];
    ULONG Frames;
};

class CVoiceEngine : public CVoiceEngineBase {
public:
    // creators: the stage table (the driver's kVoiceStageCreators).
    CVoiceEngine(VOICE_ENGINE_CALLBACK callback, const VOICE_STAGE_CREATORS* creators);
    ~CVoiceEngine() override;

    NTSTATUS Process(const SHORT* pairs, const SHORT* reference, PULONG inputBytes, SHORT* output,
                     PULONG outputBytes) override;
    NTSTATUS EnableEchoCancellation(LONG on) override;
    NTSTATUS EnableBeamForming(LONG on) override;
    NTSTATUS EnableNoiseReduction(LONG on) override;
    NTSTATUS EnableNoiseCancellation(LONG on) override;
    NTSTATUS SetFilterParameter(LONG value) override;
    NTSTATUS SetArrayCriteria(LONG value) override;
    NTSTATUS SetStageOption(LONG value) override;
    NTSTATUS SetProcessOption(LONG value) override;
    NTSTATUS SetGainOption(LONG value) override;
    NTSTATUS SetEchoOption(LONG value) override;
    NTSTATUS SetEchoOption2(LONG value) override;
    NTSTATUS SetAecMode(LONG value) override;
    float GetEchoMetric() override;
    NTSTATUS SetArrayType(LONG type) override;
    NTSTATUS SetMicSpacing(float millimetres) override;
    NTSTATUS SetSignalCapture(LONG on) override;
    NTSTATUS SetBeamOption(LONG halfRate) override;
    NTSTATUS ProcessInPlace(SHORT* pairs, const SHORT* reference, ULONG frames) override;
    NTSTATUS Release() override;
    NTSTATUS ApplyMode() override;
    NTSTATUS SetReferenceSource(LONG present) override;

    // For the owner's checks and tests.
    VOICE_ENGINE_MODE Mode() const { return m_Mode; }
    const CVoiceStage* Stage() const { return m_Stage; }
    VOICE_STAGE_KIND StageKind() const { return m_StageKind; }
    float MicSpacing() const { return m_Spacing; }
    LONG AecMode() const { return m_AecMode; }
    LONG ArrayCriteria() const { return m_ArrayType != 0 ? m_BroadsideCriteria : m_EndfireCriteria; }
    const VOICE_SIGNAL_CAPTURE& SignalCapture() const { return m_Capture; }

private:
    VOID ChooseMode();
    VOID RebuildMode(VOICE_ENGINE_MODE mode);
    VOID SetMode(VOICE_ENGINE_MODE mode);
    VOID DestroyStage();
    // The stage present when it is of one of the kinds in mask (bits by
    // VOICE_STAGE_KIND), else null.
    CVoiceStage* StageOf(ULONG kindMask) const;
    BOOLEAN UsesReference() const;
    NTSTATUS SetSwitch(LONG& stored, LONG on);
    // Calls setter on the stage when it is of one of the kinds, else
    // STATUS_UNSUCCESSFUL.
    NTSTATUS Forward(ULONG kinds, VOID (CVoiceStage::*setter)(LONG), LONG value);

    // Converts and decimates one chunk of m frames; the stage writes into
    // stageOutput (a decimated buffer). Returns the 16 kHz sample count.
    ULONG DecimateAndRun(const SHORT* pairs, const SHORT* reference, ULONG m, float* stageOutput);
    VOID CarryOver(ULONG m, ULONG n);
    VOID ReportLevel();

    VOICE_ENGINE_CALLBACK m_Callback;
    const VOICE_STAGE_CREATORS* m_Creators;
    LONG m_ArrayType;       // 0 end-fire, 1 broadside
    LONG m_SignalCapture;
    LONG m_HalfRate;        // the beam option
    CVoiceStage* m_Stage;
    VOICE_STAGE_KIND m_StageKind;
    ULONG m_Rate;
    float m_Scale;
    LONG m_AecMode;
    VOICE_ENGINE_MODE m_Mode;
    float m_Spacing;        // millimetres; 0 until set
    LONG m_ProcessOption;   // pre-filter switch
    LONG m_StageOption;     // calibration switch
    LONG m_BroadsideCriteria;
    LONG m_EndfireCriteria;
    LONG m_GainOption;      // post-filter switch
    LONG m_EchoCancellation;
    LONG m_BeamForming;
    LONG m_NoiseReduction;
    LONG m_NoiseCancellation;
    LONG m_ReferenceSource;  // the owner passes a reference
    BOOLEAN m_Changed;
    ULONG m_Phase;          // 0..2: where the next group of three starts in staging
    LONG m_LastLevel;
    BOOLEAN m_LevelSent;
    NTSTATUS m_BuildStatus;  // of the last SetMode

    float m_Decimated[3][kVoiceDecimatedLength];   // mic 1, mic 2, reference
    float m_Staging[3][kVoiceStagingLength];       // mic 1, mic 2, reference
    ResampleFilter m_Interpolator[2];
    ResampleFilter m_Decimator[3];
    VOICE_SIGNAL_CAPTURE m_Capture;
    CVoiceWorkspace m_Workspace;
};
