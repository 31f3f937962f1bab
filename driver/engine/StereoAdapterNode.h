// CStereoAdapterNode: turns a stereo integer client stream (16-, 24- or
// 32-bit) into mixer channels. As an output tap (direction 1, the
// device-rate side stream mixed into the ring after the effects) it
// delivers two channels in the stream's width with per-channel gains, as
// integers (ReadTap) or as its pair read in floats of 16-bit scale; as a
// side stream (direction 0, mixed in before the effects) its pair reads
// add the 16-bit stereo pair into two, three or four channel pairs.
//
// The node is its client's: the stream manager and the effect chain keep
// plain pointers to it, and its destruction unbinds it from both.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"
#include "Voice.h"

class CStreamManager;

// A level source: two per-channel levels in 16.16 dB that scale the tap.
struct STEREO_LEVEL_SOURCE {
    LONG Levels[2];
};

inline constexpr ULONG kAdapterSideStream = 0;
inline constexpr ULONG kAdapterTap = 1;
inline constexpr float kUpmixRearGain = 0.7079f;

class CStereoAdapterNode : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CStereoAdapterNode();
    ~CStereoAdapterNode() override;

    // Registers with the owner as its output tap (direction 1) or side
    // stream (0) when that place is free. E_INVALIDARG without an owner or
    // upstream, for a format that is not 2 channels of 16, 24 or 32 bits,
    // or a taken place; E_OUTOFMEMORY.
    HRESULT Init(IVoiceDataSource* upstream, CStreamManager* owner, ULONG direction, const WAVEFORMATEX* format);

    // index 1 (left) or 2 (right); gain = value / 65535.
    HRESULT SetChannelVolume(ULONG index, ULONG value);
    // Kept from the first non-null source on; null forgets it.
    VOID SetLevelSource(const STEREO_LEVEL_SOURCE* source);

    // Pulls `frames` frames into two channels of the stream's width (SHORT
    // for 16 bits, LONG otherwise; 24-bit samples in the top of the LONG).
    // Scaled samples saturate at the width's limits. The frames delivered.
    ULONG ReadTap(PVOID left, PVOID right, ULONG frames);

    static ULONG FrameLengthFor(ULONG rate);
    double TapGain(ULONG channel) const { return channel < 2 ? m_TapGain[channel] : 0.0; }
    ULONG FrameLength() const { return m_FrameLength; }

    // IAudioNodeOutput: upmix reads of a 16-bit stream.
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                   ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG pass) override;
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

private:
    // Interleaved frames into m_Buffer; zero-filled past the stream's end.
    ULONG Pull(ULONG frames);
    LONG Upmix(const AUDIO_PAIR* const* pairs, const float* const* gains, ULONG count, const AUDIO_PAIR* average,
               ULONG frames);
    LONG ReadTapPair(const AUDIO_PAIR& pair, ULONG frames);
    // The tap's channel gains with the level source's levels applied.
    VOID TapGains(double* gain) const;

    IVoiceDataSource* m_Upstream;
    CStreamManager* m_Owner;
    const STEREO_LEVEL_SOURCE* m_LevelSource;
    ULONG m_Width;
    ULONG m_Direction;
    ULONG m_FrameLength;
    BYTE* m_Buffer;
    double m_TapGain[2];
    IAudioNode* m_Sink;
};
