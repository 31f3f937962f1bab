// CMicArrayProcessor: the voice engine of a microphone-array capture
// stream, configured from the registry and run over every captured block.
//
// Configure builds a complete new engine (array kind, spacing, criteria,
// half-rate option and AEC mode from the array configuration values, then
// the switches, and its stage through ApplyMode) at PASSIVE_LEVEL, and only
// then swaps it in under the spin lock that capture processing holds for
// each block; the old engine is released after the swap, when capture can
// no longer be inside it. A failed build keeps the engine in force and
// answers the failure.
//
//   property request (passive)                 capture (dispatch)
//   build engine, ApplyMode                      |
//   [lock] swap engine and shadow [unlock]  <-->  [lock] ProcessInPlace [unlock]
//   release the old engine
//
// Processing: the engine's output pairs (microphone 1, processed); with
// the duplicate flag (a single-microphone device) and neither noise
// cancellation nor beam forming on, channel 0 is copied into channel 1.
// The last spacing (kept for Reset) belongs to this processor, so devices
// never share it.
#pragma once

#include "EffectProperty.h"
#include "VoiceEngineInterface.h"

inline constexpr ULONG kMicArrayTag = KX_POOL_TAG("VoCl");

// Array kinds, as MicArrayType stores them.
enum MIC_ARRAY_KIND : LONG {
    MicArrayEndfire = 0,
    MicArrayBroadside = 1,
};

struct MIC_ARRAY_SWITCHES {
    LONG NoiseCancellation;
    LONG BeamForming;
    LONG NoiseReduction;
};

// What one configuration read from the array configuration values.
struct MIC_ARRAY_CONFIGURATION {
    LONG Kind;          // MIC_ARRAY_KIND
    float SpacingMm;
    LONG Criteria;      // of the kind
    LONG BeamOption;    // the engine's half-rate option
    LONG AecMode;
};

// Reads MicArrayType (default: defaultKind), the spacing of the kind
// (end-fire 20..42 mm in the low 16 bits, else 40; broadside 40..100, else
// 70), MicArrayEFCriteria / MicArrayBSCriteria and MicAECMode.
MIC_ARRAY_CONFIGURATION ReadMicArrayConfiguration(PDEVICE_OBJECT settings, ULONG valueIndex, LONG defaultKind);

class CMicArrayProcessor : public CEffectProperty {
public:
    // One reference in *processor; STATUS_INSUFFICIENT_RESOURCES.
    static NTSTATUS Create(PDEVICE_OBJECT settings, ULONG valueIndex, BOOLEAN duplicate, CMicArrayProcessor** processor);

    STDMETHODIMP SetValue(PVOID, ULONG) override { return STATUS_UNSUCCESSFUL; }
    STDMETHODIMP GetValue(PVOID, ULONG) override { return STATUS_UNSUCCESSFUL; }
    STDMETHODIMP ProcessCapture(SHORT* frames, ULONG count) override;
    STDMETHODIMP Reset() override;
    // ProcessCapture that also tells the switches of the engine that ran
    // (*ran FALSE: no engine, nothing done).
    NTSTATUS Process(SHORT* frames, ULONG count, MIC_ARRAY_SWITCHES* applied, BOOLEAN* ran);

    // PASSIVE_LEVEL. Builds an engine for the switches with the array kind
    // defaulting to end-fire when beam forming is on, else broadside.
    NTSTATUS Configure(const MIC_ARRAY_SWITCHES& switches);

    BOOLEAN HasEngine() const { return m_Engine != nullptr; }
    const MIC_ARRAY_CONFIGURATION& Configuration() const { return m_Configuration; }
    const MIC_ARRAY_SWITCHES& Switches() const { return m_Switches; }
    float LastSpacing() const { return m_LastSpacing; }
    // The engine in force (tests look at its mode).
    IVoiceEngine* Engine() const { return m_Engine; }

protected:
    NTSTATUS Load() override { return STATUS_SUCCESS; }

private:
    CMicArrayProcessor(PDEVICE_OBJECT settings, ULONG valueIndex, BOOLEAN duplicate);
    ~CMicArrayProcessor() override;

    NTSTATUS Build(const MIC_ARRAY_CONFIGURATION& configuration, const MIC_ARRAY_SWITCHES& switches,
                   IVoiceEngine** engine);
    VOID Duplicate(SHORT* frames, ULONG count) const;

    KSPIN_LOCK m_EngineLock;  // the engine pointer and the shadow below
    IVoiceEngine* m_Engine;
    MIC_ARRAY_CONFIGURATION m_Configuration;
    MIC_ARRAY_SWITCHES m_Switches;
    LONG m_ProcessOption;
    LONG m_StageOption;
    LONG m_GainOption;
    float m_LastSpacing;
    BOOLEAN m_Duplicate;
};
