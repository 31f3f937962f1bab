// C3DVoiceNode: sits between a 3D voice and the main mixer. It pulls the
// voice's samples into a delay line (64 samples of history, then the
// frame) and writes the mixer's channels in one of two passes:
//   positional: each ear gets the mono signal from its own delay with its
//     own gain (and the rear pair with the second gains); the centre and
//     side channels get a fixed tap;
//   channel gains: each source channel to its output with its gain.
// Changes cross-fade over the first half of a frame between the current
// and the next parameter set.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"

class CMixerNode;

inline constexpr ULONG kVoice3DHistory = 64;
inline constexpr ULONG kVoice3DMaxChannels = 8;

struct POSITIONAL_SET {
    ULONG DelayLeft;
    ULONG DelayRight;
    // By ear: left, right (first gains), then the second gains' left, right.
    float Gain[4];
    float KernelGain[4];  // Gain with 0 as a tiny gain, as the kernels take it
    LONG Valid;
};

// Centre tables, index |angle| in degrees 0..44.
extern const ULONG kCentreT1[45];
extern const ULONG kCentreT2[45];

class C3DVoiceNode : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    C3DVoiceNode();
    ~C3DVoiceNode() override;

    // mainMixer may be null (the owner reads the node itself). The upstream
    // is not referenced: its owner (the voice) outlives the node. layout: 2,
    // 6 or 8 speakers. Ramps: 128 entries each (up i/128, down (128-i)/128).
    HRESULT Init(CMixerNode* mainMixer, IAudioNodeOutput* upstream, ULONG rate, ULONG channels, LONG positional,
                 LONG fourOutputs, const float* upRamp, const float* downRamp, ULONG layout, LONG frontBack);

    // Also start and stop the node's connection into the mixer.
    HRESULT Start();
    HRESULT Stop();
    VOID Hold() { m_Held = 1; }
    VOID Unhold() { m_Held = 0; }
    VOID SetGainPair(const ULONG* pair);
    // index -1: all eight.
    VOID SetChannelGain(LONG index, ULONG value);
    // a azimuth, b elevation (degrees); delays in samples (clamped to the
    // 64-sample history); levels 16.16.
    VOID SetPosition3D(float a, float b, ULONG delayLeft, ULONG delayRight, ULONG levelLeft, ULONG levelRight,
                       ULONG levelFront, ULONG levelRear);

    // IAudioNodeOutput (pass: 1 positional, 0 channel gains)
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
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

    ULONG Frames() const { return m_Frames; }
    ULONG Outputs() const { return m_Outputs; }
    ULONG TargetGain(ULONG i) const { return i < 8 ? m_TargetGain[i] : 0; }
    ULONG TargetDelay(ULONG ear) const { return ear < 2 ? m_TargetDelay[ear] : 0; }
    LONG State() const { return m_State; }
    // The mono line of the last frame (history first), for the reverb send.
    const float* Line() const { return m_Line + kVoice3DHistory; }

private:
    LONG Read(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames, ULONG pass);
    VOID Pull(ULONG frames);
    VOID RenderPositional(float* const* out, LONG* const* valid, ULONG frames);
    VOID RenderChannelGains(float* const* out, LONG* const* valid, ULONG frames);
    VOID TakeTargetIfChanged();

    IAudioNodeOutput* m_Upstream = nullptr;
    IAudioNode* m_Sink = nullptr;
    LONG m_Started = 0;
    LONG m_Positional = 0;
    LONG m_Held = 0;
    LONG m_FourOutputs = 0;
    ULONG m_Rate = 0;
    ULONG m_Channels = 1;
    ULONG m_Outputs = 2;
    ULONG m_Frames = 0;
    ULONG m_Crossfade = 0;
    LONG m_State = 1;
    ULONG m_CurrentGain[8] = {};
    ULONG m_TargetGain[8] = {};
    ULONG m_CurrentDelay[2] = {};
    ULONG m_TargetDelay[2] = {};
    POSITIONAL_SET m_Sets[2] = {};
    POSITIONAL_SET* m_Current = nullptr;
    POSITIONAL_SET* m_Next = nullptr;
    float m_GainsCurrent[8] = {};
    float m_GainsNext[8] = {};
    LONG m_GainsFading = 0;
    const float* m_Up = nullptr;
    const float* m_Down = nullptr;
    // The ramps as the cross-fade of m_Crossfade frames reads them (every
    // (128 / m_Crossfade)-th entry), made at Init for fades of up to 128.
    float m_FadeUp[128] = {};
    float m_FadeDown[128] = {};
    float* m_Line = nullptr;          // history + frame (channel 0)
    float* m_ChannelBuffers = nullptr;  // one frame per engine channel of the source's pairs
    ULONG m_Buffers = 2;
    ULONG m_Layout = 2;
    LONG m_FrontBack = 0;
};
