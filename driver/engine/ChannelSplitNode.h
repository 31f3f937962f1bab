// CChannelSplitNode: the converter the voice connection puts in front of a
// multichannel voice. It pulls the voice's channels once per frame and
// serves the front pair to the two-channel output-rate mixer and the other
// channels to the multichannel mixer, with the fixed downmix gains of the
// output type and the effect state:
//
//   voice --ReadFourPairs--> [splitter] --ReadPair (front)--------> output-rate mixer
//                                       --Read{Three,Four}Pairs---> multichannel mixer (late pass)
//                                           (rear: gains, 5 ms delay under the virtualiser)
//
// The voice owns the splitter (it is the voice's sink); the splitter keeps
// no reference on the voice.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"

class CEngineParameters;

// {53B9525F-4312-4206-898B-4D52AE0CD543}
KX_DEFINE_GUID(IID_IChannelSplitNode, 0x53B9525F, 0x4312, 0x4206, 0x89, 0x8B, 0x4D, 0x52, 0xAE, 0x0C, 0xD5, 0x43);

// Gains: floats for 32-bit containers, k / 32768 for 16-bit ones.
inline constexpr float kRearGain = 0.70794576f;
inline constexpr LONG kRearGainK = 23197;
inline constexpr float kRearGainMode = 0.30016902f;
inline constexpr LONG kRearGainModeK = 9836;
inline constexpr float kFrontAttenuation = 0.376f;
inline constexpr LONG kFrontAttenuationK = 12321;
inline constexpr float kDownmixAttenuation = 0.424f;
inline constexpr LONG kDownmixAttenuationK = 13894;

class CChannelSplitNode;

// One output side of the splitter: the front side serves the front pair to
// whatever reads it, the rest side the other channels. Its IUnknown is the
// splitter's.
class CSplitSide : public IAudioNodeOutput {
public:
    CSplitSide(CChannelSplitNode* owner, BOOLEAN front) : m_Owner(owner), m_Front(front) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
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

private:
    LONG Read(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames);
    CChannelSplitNode* m_Owner;
    BOOLEAN m_Front;
};

class CChannelSplitNode : public IAudioNode, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CChannelSplitNode(CEngineParameters* params);
    ~CChannelSplitNode() override;

    // 1 on success; 0 when the sample size is neither 2 nor 4 bytes, the
    // channel count is not 3..8 or memory runs out. Becomes the upstream's sink.
    ULONG Init(IAudioNodeOutput* upstream, ULONG rate, ULONG channels, ULONG bitsPerSample, ULONG outputType);

    // First call fills the first sink, the second the second; a third gives
    // DSERR_ALLOCATED and takes no reference.
    HRESULT Attach(IAudioNode* sink);
    VOID Detach(IAudioNode* sink);

    // The front pair (pulls the frame); the rest (the frame already pulled):
    // pairs are (0, 1), (4, 5), (2, 3), (6, 7) in engine channels.
    LONG ReadFront(const AUDIO_PAIR& front, ULONG frames);
    LONG ReadRest(const AUDIO_PAIR* const* pairs, ULONG count, ULONG frames);

    // 16-bit container gain: (x * k + 0x4000) >> 15.
    static LONG ScaleSample16(LONG x, LONG k) { return (x * k + 0x4000) >> 15; }

    // IAudioNode: Start, Stop and Process pass to both sinks.
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Process() override;
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetLatency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 1; }

    IAudioNodeOutput* FrontSide() { return &m_FrontSide; }
    IAudioNodeOutput* RestSide() { return &m_RestSide; }
    IAudioNode* Sink(ULONG index) const { return index < 2 ? m_Sinks[index] : nullptr; }
    ULONG HistoryLength() const { return m_HistoryLength; }
    ULONG FrameLength() const { return m_FrameLength; }
    BOOLEAN FrontAttenuated() const;

private:
    VOID Scale(ULONG channel, ULONG frames, float gain, LONG k);

    CEngineParameters* m_Params;
    IAudioNode* m_Sinks[2];
    IAudioNodeOutput* m_Upstream;
    ULONG m_Channels;
    ULONG m_SampleSize;
    ULONG m_HistoryLength;
    ULONG m_FrameLength;
    float* m_Buffer;
    float* m_Start[8];  // history of each channel
    float* m_Frame[8];  // H frames in: the current frame
    ULONG m_OutputType;
    ULONG m_Pulled;     // frames of the current frame
    LONG m_PairValid[4];
    BOOLEAN m_RestDone;
    CSplitSide m_FrontSide;
    CSplitSide m_RestSide;
};
