// CVoiceEngineBase: IVoiceEngine with a body for every slot, refusing with
// STATUS_UNSUCCESSFUL (GetEchoMetric answers 0). CVoiceEngine overrides
// what it serves.
#pragma once

#include "PoolNew.h"
#include "VoiceEngineInterface.h"

// Gives a concrete engine a refusal to inherit in each slot it leaves out, so it overrides just
// what it serves and can still be instantiated. The class has no state of its own, and its bodies
// ignore their unnamed arguments, so slots can be called in any order. A slot added to the
// interface as pure needs a body here too, or engines that do not serve it become abstract.
class CVoiceEngineBase : public IVoiceEngine, public CPoolObject {
public:
    // Virtual through the interface, so deleting by an IVoiceEngine pointer reaches the derived
    // destructor.
    ~CVoiceEngineBase() override = default;

    // A refusal leaves both byte counts as the caller set them; they mean consumed and filled
    // bytes only after a success.
    NTSTATUS Process(const SHORT*, const SHORT*, PULONG, SHORT*, PULONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS EnableEchoCancellation(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS EnableBeamForming(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS EnableNoiseReduction(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS EnableNoiseCancellation(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetFilterParameter(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetArrayCriteria(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetStageOption(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetProcessOption(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetGainOption(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetEchoOption(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetEchoOption2(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetAecMode(LONG) override { return STATUS_UNSUCCESSFUL; }
    // With no status to return, 0 cannot be told from an engine that has no active echo canceller.
    float GetEchoMetric() override { return 0.0f; }
    NTSTATUS SetArrayType(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetMicSpacing(float) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetSignalCapture(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetBeamOption(LONG) override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS ProcessInPlace(SHORT*, const SHORT*, ULONG) override { return STATUS_UNSUCCESSFUL; }
    // This body frees nothing: after the refusal the object still exists and the caller still owns
    // it.
    NTSTATUS Release() override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS ApplyMode() override { return STATUS_UNSUCCESSFUL; }
    NTSTATUS SetReferenceSource(LONG) override { return STATUS_UNSUCCESSFUL; }
};
