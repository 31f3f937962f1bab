// Neighbours of the effect chain in tests: the main mixer's output side
// (a source of sines), a side stream, and the device render stream with its
// ring, which records every byte written as one unwrapped stream.
#pragma once

#include "EffectChain.h"
#include "EngineParameters.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace kx::test {

// Counts references; never deletes (objects live on the test's stack).
template <class... I>
class TStackUnknown : public I... {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return static_cast<ULONG>(++m_Refs); }
    STDMETHODIMP_(ULONG) Release() override { return static_cast<ULONG>(--m_Refs); }
    LONG m_Refs = 0;
};

// One sine per engine channel (amplitude 0: silent, the pair not delivered).
class CSineMixer : public TStackUnknown<IAudioNodeOutput> {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP SetSink(IAudioNode*) override { return S_OK; }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    // Pairs: front, centre/LFE, side (the main mixer's order).
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& front, const AUDIO_PAIR& centre, const AUDIO_PAIR& side, ULONG frames,
                   ULONG) override
    {
        Deliver(front, ChFrontLeft, frames);
        Deliver(centre, ChCentre, frames);
        Deliver(side, ChSideLeft, frames);
        m_Frame += frames;
        return m_Fail;
    }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& front, const AUDIO_PAIR& centre, const AUDIO_PAIR& side, const AUDIO_PAIR& back,
                  ULONG frames, ULONG) override
    {
        Deliver(front, ChFrontLeft, frames);
        Deliver(centre, ChCentre, frames);
        Deliver(side, ChSideLeft, frames);
        Deliver(back, ChBackLeft, frames);
        m_Frame += frames;
        return m_Fail;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

    // The float sample the mixer delivers on `channel` at frame n.
    float Sample(ULONG channel, ULONG64 n) const
    {
        return static_cast<float>(m_Amplitude[channel] * std::sin(2.0 * M_PI * m_Frequency[channel] * n / m_Rate));
    }

    double m_Rate = 48000;
    double m_Amplitude[kChainChannels] = {};
    double m_Frequency[kChainChannels] = {};
    ULONG64 m_Frame = 0;
    LONG m_Fail = 0;

private:
    VOID Deliver(const AUDIO_PAIR& pair, ULONG first, ULONG frames)
    {
        if (m_Amplitude[first] == 0 && m_Amplitude[first + 1] == 0)
            return;
        for (ULONG i = 0; i < frames; ++i) {
            pair.Left[i] = Sample(first, m_Frame + i);
            pair.Right[i] = Sample(first + 1, m_Frame + i);
        }
        *pair.Valid = 1;
    }
};

// A side stream: adds a constant into every pair it is asked for.
class CConstantSideStream : public TStackUnknown<IAudioNodeOutput> {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IAudioNodeOutput) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IAudioNodeOutput*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP SetSink(IAudioNode* sink) override
    {
        if (sink)
            sink->AddRef();
        if (m_Sink)
            m_Sink->Release();
        m_Sink = sink;
        return S_OK;
    }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG) override
    {
        Add(pair, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& a, const AUDIO_PAIR& b, ULONG frames, ULONG) override
    {
        Add(a, frames);
        Add(b, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& a, const AUDIO_PAIR& b, const AUDIO_PAIR& c, ULONG frames, ULONG) override
    {
        Add(a, frames);
        Add(b, frames);
        Add(c, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& a, const AUDIO_PAIR& b, const AUDIO_PAIR& c, const AUDIO_PAIR& d, ULONG frames,
                  ULONG) override
    {
        Add(a, frames);
        Add(b, frames);
        Add(c, frames);
        Add(d, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

    float m_Value = 100.0f;
    IAudioNode* m_Sink = nullptr;
    ULONG m_PairsRead = 0;
    ULONG m_LastFrames = 0;

private:
    VOID Add(const AUDIO_PAIR& pair, ULONG frames)
    {
        ++m_PairsRead;
        m_LastFrames = frames;
        for (ULONG i = 0; i < frames; ++i) {
            pair.Left[i] = (*pair.Valid ? pair.Left[i] : 0.0f) + m_Value;
            pair.Right[i] = (*pair.Valid ? pair.Right[i] : 0.0f) + m_Value;
        }
        *pair.Valid = 1;
    }
};

// The device render stream: a ring of `bytes`, recording what is written.
class CRingStream : public TStackUnknown<IAudioNode, IDeviceRenderRing> {
public:
    explicit CRingStream(ULONG bytes, UCHAR fill = 0) : m_Ring(bytes, fill) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IDeviceRenderRing)) {
            *object = static_cast<IDeviceRenderRing*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualGUID(iid, IID_IAudioNode) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IAudioNode*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP Start() override { return S_OK; }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP Process() override { return S_OK; }
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override
    {
        *state = AUDIO_NODE_STATE{};
        return S_OK;
    }
    STDMETHODIMP SetLatency(ULONG) override { return S_OK; }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 1; }

    STDMETHODIMP GetRenderRing(UCHAR** ring, ULONG* ringBytes, ULONG* position) override
    {
        *ring = m_Ring.data();
        *ringBytes = static_cast<ULONG>(m_Ring.size());
        *position = m_Position;
        return S_OK;
    }
    STDMETHODIMP RenderRingWritten(ULONG position, ULONG wraps) override
    {
        const ULONG64 size = m_Ring.size();
        const ULONG64 written = wraps * size + position - m_Position;
        for (ULONG64 i = 0; i < written; ++i)
            m_Stream.push_back(m_Ring[(m_Position + i) % size]);
        m_Position = position;
        m_Wraps += wraps;
        return S_OK;
    }

    std::vector<UCHAR> m_Ring;
    std::vector<UCHAR> m_Stream;
    ULONG m_Position = 0;
    ULONG m_Wraps = 0;
};

// A settings record with every effect that alters the signal off.
// Sample `channel` of `frame` of a stereo float ring stream, in 16-bit scale.
inline float StereoFloatSample(const std::vector<UCHAR>& stream, size_t frame, ULONG channel)
{
    float f;
    memcpy(&f, &stream[(frame * 2 + channel) * 4], 4);
    return f * 32768.0f;
}

inline CEngineParameters* QuietParameters(ULONG sampleFormat)
{
    auto* params = new CEngineParameters(nullptr);
    params->m_SampleFormat = static_cast<LONG>(sampleFormat);
    params->m_Dither = 0;
    return params;
}

}  // namespace kx::test
