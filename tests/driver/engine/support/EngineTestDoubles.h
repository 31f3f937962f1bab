// Stand-ins for the engine's neighbours in tests: an effect chain that
// reads the main mixer each frame, a device render stream that counts the
// frames committed towards the device, and the wave host that makes it.
#pragma once

#include "DriverContext.h"

class CTestDeviceStream : public IAudioNode, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestDeviceStream() = default;
    STDMETHODIMP Start() override { return S_OK; }
    STDMETHODIMP Stop() override { return S_OK; }
    // Commits the frame of the last Render: it joins the device queue.
    STDMETHODIMP Process() override
    {
        m_Queued += m_Pending;
        m_Pending = 0;
        return S_OK;
    }
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override;
    STDMETHODIMP SetLatency(ULONG frames) override
    {
        m_Latency = frames;
        return S_OK;
    }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG frames) override;

    ULONG m_Queued = 0;
    ULONG m_Pending = 0;  // frames of the frame being rendered
    ULONG m_Drain = 0;  // frames the device plays between two state reads
    ULONG m_Renders = 0;
    ULONG m_Latency = 0;
};

class CTestEffectChain : public IEffectChain, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestEffectChain() = default;
    ~CTestEffectChain() override;
    STDMETHODIMP Start() override { return S_OK; }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Process() override;
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override;
    STDMETHODIMP SetLatency(ULONG frames) override;
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG frames) override;
    STDMETHODIMP Configure(CWdmDriverContext*, CMixerNode* mainMixer, ULONG, ULONG, ULONG, ULONG channels) override;
    STDMETHODIMP SetDeviceStream(IAudioNode* stream) override;
    STDMETHODIMP AttachPreEffectTap(IUnknown*) override { return S_OK; }
    STDMETHODIMP DetachPreEffectTap() override { return S_OK; }
    STDMETHODIMP AttachPostEffectTap(IUnknown*) override { return S_OK; }
    STDMETHODIMP DetachPostEffectTap() override { return S_OK; }
    STDMETHODIMP AttachOutputConnection(CMixerNode*) override { return S_OK; }
    STDMETHODIMP SetChannelMap(const ULONG* map) override;
    STDMETHODIMP GetChannelValues(SHORT* values, ULONG count) override;
    STDMETHODIMP SetUnusedOption(ULONG) override { return S_OK; }
    STDMETHODIMP EnableRoomConvolver(ULONG, BOOLEAN) override { return S_OK; }
    STDMETHODIMP SetConvolverRoom(ULONG, ULONG) override { return S_OK; }
    STDMETHODIMP SetSpeakerGain(ULONG, float) override { return S_OK; }
    STDMETHODIMP EnableDolbyHeadphone(BOOLEAN enable) override
    {
        m_ProcessorSwitchOns += enable ? 1 : 0;
        return enable ? m_ProcessorResult : S_OK;
    }
    STDMETHODIMP PreparePitchShifter(BOOLEAN wanted) override
    {
        m_PitchShifterWanted = wanted;
        return m_PitchShifterResult;
    }

    CMixerNode* m_Main = nullptr;
    ULONG m_ProcessorSwitchOns = 0;
    HRESULT m_ProcessorResult = S_OK;
    BOOLEAN m_PitchShifterWanted = FALSE;
    HRESULT m_PitchShifterResult = S_OK;
    IAudioNode* m_Device = nullptr;
    ULONG m_Channels = 0;
    ULONG m_Processed = 0;
    ULONG m_Map[8] = {};
    float m_Scratch[8][1024] = {};
};

// Owner of the engine in tests: makes CTestDeviceStream on request 1.
class CTestWaveHost : public IWaveHost {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_Refs; }
    STDMETHODIMP_(ULONG) Release() override { return --m_Refs; }
    STDMETHODIMP CreateHardwareRenderStream(ULONG kind, PVOID* stream, IUnknown*, const WAVE_HOST_FORMAT* format) override;
    STDMETHODIMP SpeakerConfigChanged(ULONG config) override
    {
        m_LastConfig = config;
        return m_RefuseConfig && (config & 0xFF) == m_RefuseConfig ? E_FAIL : S_OK;
    }
    STDMETHODIMP ServicePeriod() override { return S_OK; }

    ULONG m_Refs = 0;
    BOOLEAN m_Fail = FALSE;
    ULONG m_Drain = 0;  // given to every stream it makes
    ULONG m_RefuseConfig = 0;
    ULONG m_LastConfig = 0;
    WAVE_HOST_FORMAT m_Format = {};
    CTestDeviceStream* m_Stream = nullptr;  // the latest, not referenced
};

// A source node: a sine (or silence) at its rate, delivered per the read
// protocol into however many pairs the reader passes; counts its reads.
class CTestToneSource : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CTestToneSource(double frequency, double rate, float amplitude)
        : m_Step(frequency / rate), m_Amplitude(amplitude)
    {
    }
    ~CTestToneSource() override;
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
    // Releases the sink (the connection goes with it).
    VOID Detach() { SetSink(nullptr); }

    IAudioNode* m_Sink = nullptr;
    double m_Step;
    double m_Phase = 0.0;
    float m_Amplitude;
    ULONG m_Reads = 0;
    ULONG m_Frames = 0;

private:
    VOID Fill(const AUDIO_PAIR& pair, ULONG frames, double phase);
};

// The services table with the test chain and no stage routines.
const ENGINE_NEIGHBOUR_SERVICES* TestNeighbourServices();
