// IVoiceEngine: the two-microphone voice engine as its owner (the
// microphone-array processor) drives it.
//
// A plain table without an identifier; slots in this order. Setters answer
// an NT status; the process calls always answer success for valid buffers.
// Slot 0 is the destructor: an engine goes with Release (or delete).
//
//   1  Process            16 kHz output: n frames, the processed sample in both halves
//   2..5  Enable*         the four switches that choose the mode
//   6..13 Set*            settings forwarded to the active stage (see CVoiceEngine)
//   14 GetEchoMetric      echo delay in ms of the active echo canceller, else 0
//   15..18 Set*           stored for the next build
//   19 ProcessInPlace     48 kHz pairs in, (microphone 1, processed) pairs out
//   20 Release
//   21 ApplyMode          choose the mode and build its stage now (set-up time)
//   22 SetReferenceSource whether the owner passes a far-end reference
//
// Echo cancellation needs a reference: its switch chooses the echo modes
// only once the owner said it passes one (slot 22); without, the engine
// chooses as if the switch were off.
// A process call that finds a switch changed builds the new stage itself;
// an owner that keeps allocation off the capture path calls ApplyMode after
// setting the switches, where it may allocate, and learns from its status
// whether the stage could be built.
#pragma once

#include "nt/ntddk.h"

// Called with the noise canceller's level (dB in 16.16 fixed point) when it
// changes.
typedef VOID (*VOICE_ENGINE_CALLBACK)(LONG value);

class IVoiceEngine {
public:
    virtual ~IVoiceEngine() = default;
    // pairs: interleaved 16-bit microphone pairs; reference: 16-bit stereo
    // frames (first channel read), may be null (silence). Byte counts are
    // in-out: on return what was consumed and filled.
    virtual NTSTATUS Process(const SHORT* pairs, const SHORT* reference, PULONG inputBytes, SHORT* output,
                             PULONG outputBytes) = 0;
    virtual NTSTATUS EnableEchoCancellation(LONG on) = 0;
    virtual NTSTATUS EnableBeamForming(LONG on) = 0;
    virtual NTSTATUS EnableNoiseReduction(LONG on) = 0;
    virtual NTSTATUS EnableNoiseCancellation(LONG on) = 0;
    virtual NTSTATUS SetFilterParameter(LONG value) = 0;
    virtual NTSTATUS SetArrayCriteria(LONG value) = 0;
    virtual NTSTATUS SetStageOption(LONG value) = 0;
    virtual NTSTATUS SetProcessOption(LONG value) = 0;
    virtual NTSTATUS SetGainOption(LONG value) = 0;
    virtual NTSTATUS SetEchoOption(LONG value) = 0;
    virtual NTSTATUS SetEchoOption2(LONG value) = 0;
    virtual NTSTATUS SetAecMode(LONG value) = 0;
    virtual float GetEchoMetric() = 0;
    virtual NTSTATUS SetArrayType(LONG type) = 0;
    virtual NTSTATUS SetMicSpacing(float millimetres) = 0;
    virtual NTSTATUS SetSignalCapture(LONG on) = 0;
    virtual NTSTATUS SetBeamOption(LONG halfRate) = 0;
    virtual NTSTATUS ProcessInPlace(SHORT* pairs, const SHORT* reference, ULONG frames) = 0;
    virtual NTSTATUS Release() = 0;
    // STATUS_SUCCESS when the chosen mode needs no stage or its stage runs;
    // STATUS_NOT_SUPPORTED when this driver has no such stage,
    // STATUS_INSUFFICIENT_RESOURCES when it could not be built (the mode
    // then runs with the resampling only).
    virtual NTSTATUS ApplyMode() = 0;
    // present: the process calls get the far end's reference from now on.
    // Marks the mode for a new choice like the enable switches.
    virtual NTSTATUS SetReferenceSource(LONG present) = 0;
};

// A voice engine for 16 kHz processing; STATUS_NOT_SUPPORTED when the pool
// is exhausted. callback may be null.
NTSTATUS CreateVoiceEngine(IVoiceEngine** engine, VOICE_ENGINE_CALLBACK callback);
