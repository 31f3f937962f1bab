// CMicEffectNode: one of four microphone effects on stereo capture data in
// blocks of 128 frames: the microphone echo with a reverb record the
// caller sets value by value (mode 0), the magic voice (a reverb preset
// and a pitch preset, mode 1), and the karaoke modes (the karaoke record
// with the caller's echo gain; mode 3 applies it, mode 2 waits for the
// karaoke echo switch). The setters decide what runs (pitch active, echo
// active) and what the processors get; the processors and their guard
// against processing are CMicProcessors.
//
// The stream manager makes it bound to its settings record (read once, by
// the echo's set-up) and keeps its IMicReverbParams; the node keeps no
// reference on the manager.
#pragma once

#include "EngineUnknown.h"
#include "MicEffectNodeInterface.h"
#include "MicProcessors.h"

class CEngineParameters;
class CWdmDriverContext;

// The magic voice's echo presets (record 3 is the karaoke record) and pitch presets.
extern const ECHO_REVERB_PARAMS kMicReverbPresetTable[kMicReverbPresets];
extern const LONG kMicPitchPresetTable[kMicPitchPresets];

class CMicEffectNode : public IMicEffectNode, public IMicReverbParams, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    // The stream manager's creation routine: a node made and initialised
    // (its failure is returned, the node gone), one reference for the
    // caller, its IMicReverbParams kept by the context.
    static HRESULT Create(CWdmDriverContext* context, IUnknown** object);

    CMicEffectNode();
    ~CMicEffectNode() override = default;
    // Builds the processors; E_OUTOFMEMORY or the echo's failure.
    HRESULT Init(CEngineParameters* params);

    // IMicEffectNode
    STDMETHODIMP EnableEcho(LONG enable) override;
    STDMETHODIMP EnableMagicVoiceEcho(LONG enable) override;
    STDMETHODIMP SetMagicVoiceEchoPreset(ULONG preset) override;
    STDMETHODIMP EnableMagicVoicePitch(LONG enable) override;
    STDMETHODIMP SetMagicVoicePitchPreset(ULONG preset) override;
    STDMETHODIMP EnableKaraokeEcho(LONG enable) override;
    STDMETHODIMP SetKaraokeEchoGain(LONG gainDb) override;
    STDMETHODIMP SetMode(ULONG mode) override;
    STDMETHODIMP ProcessFloat(float* left, float* right, ULONG count, LONG mixDry) override;
    STDMETHODIMP ProcessInt32(LONG* frames, ULONG count, LONG mixDry) override;
    STDMETHODIMP ProcessInt16(SHORT* frames, ULONG count, LONG mixDry) override;

    // IMicReverbParams
    STDMETHODIMP SetAllParameters(const MIC_REVERB_RECORD* record) override;
    STDMETHODIMP SetRoom(LONG millibels) override { return SetValue(&ECHO_REVERB_PARAMS::lRoom, millibels); }
    STDMETHODIMP SetRoomHF(LONG millibels) override { return SetValue(&ECHO_REVERB_PARAMS::lRoomHF, millibels); }
    STDMETHODIMP SetRoomRolloffFactor(float factor) override
    {
        return SetValue(&ECHO_REVERB_PARAMS::flRoomRolloffFactor, factor);
    }
    STDMETHODIMP SetDecayTime(float seconds) override { return SetValue(&ECHO_REVERB_PARAMS::flDecayTime, seconds); }
    STDMETHODIMP SetDecayHFRatio(float ratio) override { return SetValue(&ECHO_REVERB_PARAMS::flDecayHFRatio, ratio); }
    STDMETHODIMP SetReflections(LONG millibels) override
    {
        return SetValue(&ECHO_REVERB_PARAMS::lReflections, millibels);
    }
    STDMETHODIMP SetReflectionsDelay(float seconds) override
    {
        return SetValue(&ECHO_REVERB_PARAMS::flReflectionsDelay, seconds);
    }
    STDMETHODIMP SetReverb(LONG millibels) override { return SetValue(&ECHO_REVERB_PARAMS::lReverb, millibels); }
    STDMETHODIMP SetReverbDelay(float seconds) override
    {
        return SetValue(&ECHO_REVERB_PARAMS::flReverbDelay, seconds);
    }
    STDMETHODIMP SetDiffusion(float percent) override { return SetValue(&ECHO_REVERB_PARAMS::flDiffusion, percent); }
    STDMETHODIMP SetDensity(float percent) override { return SetValue(&ECHO_REVERB_PARAMS::flDensity, percent); }
    STDMETHODIMP SetHFReference(float hertz) override { return SetValue(&ECHO_REVERB_PARAMS::flHFReference, hertz); }
    STDMETHODIMP SetExtraA(LONG value) override;
    STDMETHODIMP SetExtraB(LONG value) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Reset() override;

    // Views for tests.
    ULONG Mode() const { return m_Mode; }
    ULONG ChangeState() const { return m_ChangeState; }
    const MIC_REVERB_RECORD& Record() const { return m_Record; }
    const MIC_SETTINGS& Wanted() const { return m_Processors.Wanted(); }
    const CMicEffect* Echo() const { return m_Processors.Echo(); }

private:
    template <typename T>
    HRESULT SetValue(T ECHO_REVERB_PARAMS::*field, T value);
    VOID Stored(LONG* word, LONG value);
    BOOLEAN InKaraokeMode() const { return m_Mode == MicNodeKaraokeMode || m_Mode == MicNodeKaraokeEchoMode; }
    // What a mode gives the processors (the wanted settings, under their lock).
    VOID EnterMode(MIC_SETTINGS& w);

    // Under the processors' settings lock.
    BOOLEAN m_EchoSwitch;
    BOOLEAN m_MagicVoiceEchoSwitch;
    BOOLEAN m_MagicVoicePitchSwitch;
    BOOLEAN m_KaraokeEchoSwitch;
    ULONG m_MagicVoiceEchoPreset;
    ULONG m_MagicVoicePitchPreset;
    LONG m_KaraokeEchoGainDb;
    ULONG m_KaraokeEchoLevel;
    ULONG m_Mode;
    MIC_REVERB_RECORD m_Record;
    ULONG m_ChangeState;    // 2 once a value of the record changed
    BOOLEAN m_RecordPending;  // values set one by one, not yet committed
    CMicProcessors m_Processors;
};
