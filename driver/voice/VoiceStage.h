// CVoiceStage: a processing stage of the voice engine (echo cancellers,
// beam formers, noise reducer, noise canceller), a frame processor with the
// settings the engine forwards to it.
//
// The engine runs exactly one stage at a time and knows its kind; which
// engine setting reaches which kind is the engine's table (VoiceEngine.cpp),
// so a stage overrides only the setters of its kind. The defaults ignore
// the value.
//
// Stages are created through the creator table of VoiceStageTable.h with
// the parameters below, and report a failed construction through the frame
// processor's validity flag. Each kind is a frame processor of the channel
// count its inputs need; ProcessFrame receives them in this order:
//   echo canceller, two microphones   3: reference, microphone 1, microphone 2
//   echo canceller, one microphone    2: reference, microphone 1
//   end-fire and broadside beam formers, noise canceller
//                                     2: microphone 1, microphone 2
//   noise reducer                     1: microphone 1
// A stage reserves at construction what it will use of the workspace
// (Scratch().Reserve, Fft().Prepare for each transform size): processing
// must not allocate, and both refuse what was not reserved.
#pragma once

#include "FrameProcessor.h"

enum VOICE_STAGE_KIND : ULONG {
    VoiceStageEchoCanceller2Mic = 0,
    VoiceStageEchoCanceller = 1,
    VoiceStageEndfireBeamFormer = 2,
    VoiceStageBroadsideBeamFormer = 3,
    VoiceStageNoiseReducer = 4,
    VoiceStageNoiseCanceller = 5,
    VoiceStageKinds = 6,
};

// What the engine hands a stage's constructor. Every stage takes the rate,
// scale, window and hop; the others as its kind needs them.
struct VOICE_STAGE_PARAMETERS {
    CVoiceWorkspace* Workspace;
    ULONG Rate;             // 16000
    float Scale;            // 32768.0, full scale of the samples
    float WindowMs;         // 32
    float HopMs;            // 16
    float FilterMs;         // adaptive filter length: echo cancellers 32, end-fire 8, broadside 6
    LONG HalfRate;          // run at 8 kHz inside
    LONG ArrayArgument;     // two-microphone echo canceller: 1 end-fire, 0 broadside
    LONG AecMode;           // echo cancellers
    float SpacingMm;        // end-fire beam former and two-microphone echo canceller
};

class CVoiceStage : public CFrameProcessor {
public:
    // A stage without a workspace (where its transforms live) is invalid.
    CVoiceStage(CVoiceWorkspace* workspace, ULONG rate, ULONG channels, float windowMs, float hopMs, LONG halfRate,
                float scale)
        : CFrameProcessor(workspace, rate, channels, windowMs, hopMs, halfRate, scale)
    {
        if (workspace == nullptr)
            Invalidate();
    }

    // Beam formers (also the one inside the two-microphone echo canceller).
    virtual VOID SetFilterParameter(LONG value) {}
    virtual VOID SetArrayCriteria(LONG value) {}
    virtual VOID SetCalibration(LONG on) {}
    // Echo cancellers and beam formers: the spectral post-filter.
    virtual VOID SetPostFilter(LONG on) {}
    // Echo cancellers.
    virtual VOID SetEchoOption(LONG value) {}
    virtual VOID SetEchoOption2(LONG value) {}
    virtual VOID SetAecMode(LONG value) {}
    virtual float EchoDelayMs() const { return 0.0f; }
    // Noise canceller: the engine's reset after every build, and the level
    // it reports through the engine's callback (dB).
    virtual VOID ResetAfterBuild() {}
    virtual float LevelDb() const { return 0.0f; }
};

typedef CVoiceStage* (*VOICE_STAGE_CREATOR)(const VOICE_STAGE_PARAMETERS& parameters);
