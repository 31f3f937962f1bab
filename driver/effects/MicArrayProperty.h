// CMicArrayProperty: the voice clean-up switches of a microphone-array
// capture stream (list id 32780, property ids 12 noise cancellation, 18
// beam forming, 19 noise reduction; each an EffectPropertyRequest with a
// 4-byte value), stored as ENCPROP, BEAMFORMINGPROP and NOISEREDUCTIONPROP,
// and the processor that runs the voice engine for them.
//
// Noise cancellation and beam forming exclude each other: switching one on
// switches the other off. A SET first builds the engine for the new
// switches; only when it runs are the switches kept and written, so a
// refused or failed SET changes nothing and reports why. Capture
// processing, after the processor: with noise cancellation (when the
// engine ran) or beam forming or noise reduction on, the processed channel
// 1 is copied into channel 0, so both carry the clean voice.
#pragma once

#include "EffectProperty.h"
#include "KernelMutex.h"
#include "MicArrayProcessor.h"

inline constexpr ULONG kMicArrayListId = 32780;
inline constexpr ULONG kMicArrayNoiseCancellationId = 12;
inline constexpr ULONG kMicArrayBeamFormingId = 18;
inline constexpr ULONG kMicArrayNoiseReductionId = 19;

class CMicArrayProperty : public CEffectProperty {
public:
    // Made by the capture endpoint: duplicate is set for a device without a
    // second microphone. The processor's engine is built from the stored
    // switches; an engine that cannot be built leaves captured audio as it
    // is (the switches are still answered). One reference in *object.
    static NTSTATUS Create(PDEVICE_OBJECT settings, IStreamEngine* stream, ULONG streamIndex, BOOLEAN duplicate,
                           IEffectProperty** object);
    // The creator of the property table's row: duplicate when the record
    // offers the array without word 0 bit 9 (one microphone).
    static NTSTATUS CreateForStream(const EFFECT_PROPERTY_CONTEXT& context, IEffectProperty** object);

    STDMETHODIMP SetValue(PVOID value, ULONG size) override;
    STDMETHODIMP GetValue(PVOID value, ULONG size) override;
    STDMETHODIMP ProcessCapture(SHORT* frames, ULONG count) override;

    const MIC_ARRAY_SWITCHES& Switches() const { return m_Switches; }
    CMicArrayProcessor* Processor() const { return m_Processor; }

protected:
    NTSTATUS Load() override;

private:
    explicit CMicArrayProperty(BOOLEAN duplicate);
    ~CMicArrayProperty() override;

    VOID Store(const MIC_ARRAY_SWITCHES& switches);

    CKernelMutex m_SetLock;  // one SET at a time
    MIC_ARRAY_SWITCHES m_Switches;
    BOOLEAN m_Duplicate;
    CMicArrayProcessor* m_Processor;
};
