// CHardwareRenderStream: the engine's device render stream over the
// physical render endpoint. The engine asks the wave host for it when it
// builds its graph; the effect chain feeds it (IAudioNode for the node
// calls, IDeviceRenderRing for the ring it writes in the device format).
#pragma once

#include "AudioNode.h"
#include "DeviceRenderRing.h"
#include "PhysRender.h"
#include "WaveHostInterface.h"

class CKernelLibWaveCyclic;

class CHardwareRenderStream : public IAudioNode, public IDeviceRenderRing, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CHardwareRenderStream(CKernelLibWaveCyclic* miniport, CPhysRender* endpoint);
    ~CHardwareRenderStream() override;

    // The engine's format (2, 4, 6 or 8 channels) against the miniport's
    // device format: the rates must agree; opens and starts the endpoint.
    NTSTATUS SetFormat(const WAVE_HOST_FORMAT& format);

    // IAudioNode
    STDMETHODIMP Start() override { return STATUS_SUCCESS; }
    STDMETHODIMP Stop() override { return STATUS_SUCCESS; }
    STDMETHODIMP Process() override { return STATUS_SUCCESS; }
    STDMETHODIMP SetFrequency(ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP SetGainPair(const LONG*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE* state) override;
    STDMETHODIMP SetLatency(ULONG frames) override;
    STDMETHODIMP Hold() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Unhold(IAudioNode*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(LONG) Render(ULONG frames) override { return frames ? 1 : 0; }

    // IDeviceRenderRing
    STDMETHODIMP GetRenderRing(UCHAR** ring, ULONG* ringBytes, ULONG* writePosition) override;
    STDMETHODIMP RenderRingWritten(ULONG writePosition, ULONG wraps) override;

private:
    CKernelLibWaveCyclic* m_Miniport;  // not referenced: the engine that holds this stream is the miniport's
    CPhysRender* m_Endpoint;           // referenced
    WAVE_HOST_FORMAT m_EngineFormat = {};
    ULONG m_LatencyFrames = 0;
};
