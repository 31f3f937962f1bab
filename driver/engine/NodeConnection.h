// CNodeConnection: joins a source node's output to the column-0 bus of a
// mixer row. The source holds the only reference (it is the source's
// sink); the bus lists the connection without a reference, and the
// connection's last release unlinks it.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"

class CMixerBus;

class CNodeConnection : public IAudioNode, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CNodeConnection(CMixerBus* bus, IAudioNodeOutput* source, LONG late, LONG wide);
    ~CNodeConnection() override;

    // Creates, links as the bus's newest input and makes it the source's
    // sink; the source's SetSink result or E_OUTOFMEMORY.
    static HRESULT Create(CMixerBus* bus, IAudioNodeOutput* source, LONG late, LONG wide);

    // For a connection embedded in another object: no list link, no reference.
    VOID Bind(CMixerBus* bus, IAudioNodeOutput* source, ULONG valueA, ULONG valueB);
    // 0 when not running, else the source's pair read.
    LONG ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass);

    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Process() override { return S_OK; }
    STDMETHODIMP SetFrequency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP SetGainPair(const LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE*) override { return E_NOTIMPL; }
    STDMETHODIMP SetLatency(ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP Hold() override { return E_NOTIMPL; }
    STDMETHODIMP Unhold(IAudioNode*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 1; }

    // List links and flags, read by the bus.
    CNodeConnection* m_Newer;
    CNodeConnection* m_Older;
    CMixerBus* m_Bus;
    IAudioNodeOutput* m_Source;
    LONG m_Running;
    LONG m_Late;
    LONG m_Wide;
    BOOLEAN m_Linked;
    ULONG m_ValueA;
    ULONG m_ValueB;
};
