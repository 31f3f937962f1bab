// A USB stream and an audio HAL in miniature, for tests of the wave
// miniport without a device: the stream offers a fixed format list and
// accepts exactly those formats.
#pragma once

#include "AudioHalInterface.h"
#include "KernelLibWaveCyclic.h"
#include "StreamEngineInterface.h"

#include <cstring>
#include <vector>

namespace kx::wave::test {

inline WAVEFORMATEXTENSIBLE Pcm(WORD channels, DWORD rate, WORD bits)
{
    WAVEFORMATEXTENSIBLE w = {};
    w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    w.Format.nChannels = channels;
    w.Format.nSamplesPerSec = rate;
    w.Format.wBitsPerSample = bits;
    w.Format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
    w.Format.nAvgBytesPerSec = rate * w.Format.nBlockAlign;
    w.Format.cbSize = kWaveFormatExtensibleExtra;
    w.Samples.wValidBitsPerSample = bits;
    w.dwChannelMask = channels == 2 ? 3 : 0;
    w.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return w;
}

class FakeStream : public IStreamEngine {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) GetDirection() override { return direction; }
    STDMETHODIMP_(ULONG) GetEndpointType() override { return 0; }
    STDMETHODIMP SetName(PCWSTR) override { return STATUS_SUCCESS; }
    STDMETHODIMP GetName(PWSTR name) override
    {
        std::memcpy(name, u"HeadphoneOut00", sizeof(u"HeadphoneOut00"));
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(ULONG) GetFormatCount() override { return static_cast<ULONG>(formats.size()); }
    STDMETHODIMP GetFormat(ULONG index, WAVEFORMATEXTENSIBLE* format) override
    {
        if (index >= formats.size())
            return STATUS_INVALID_PARAMETER;
        *format = formats[index];
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(ULONG) GetUnitCount() override { return 0; }
    STDMETHODIMP GetUnit(ULONG, IUACNode**) override { return STATUS_INVALID_PARAMETER; }
    STDMETHODIMP SetMiniportCreator(PSTREAM_MINIPORT_CREATOR, REFCLSID) override { return STATUS_SUCCESS; }
    STDMETHODIMP SetTopology(PPORT, PUNKNOWN) override { return STATUS_SUCCESS; }
    STDMETHODIMP InstallSubdevice(PDEVICE_OBJECT, PIRP, PUNKNOWN) override { return STATUS_SUCCESS; }
    STDMETHODIMP RemoveSubdevice(PDEVICE_OBJECT) override { return STATUS_SUCCESS; }
    STDMETHODIMP FindFormat(WAVEFORMATEXTENSIBLE* format) override
    {
        for (const auto& f : formats)
            if (f.Format.nChannels == format->Format.nChannels &&
                f.Format.nSamplesPerSec == format->Format.nSamplesPerSec &&
                f.Format.wBitsPerSample == format->Format.wBitsPerSample)
                return STATUS_SUCCESS;
        return STATUS_NOT_SUPPORTED;
    }
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION, PVOID, PVOID*) override { return STATUS_SUCCESS; }
    STDMETHODIMP UnregisterCallback(PVOID) override { return STATUS_SUCCESS; }
    STDMETHODIMP_(ULONG) Reserved() override { return 0; }
    STDMETHODIMP Init(ULONG) override { return STATUS_SUCCESS; }

    ULONG refs = 0;
    ULONG direction = StreamRender;
    std::vector<WAVEFORMATEXTENSIBLE> formats;
};

class FakeAudioHal : public IAudioHal {
public:
    explicit FakeAudioHal(FakeStream* stream) : m_stream(stream) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IAudioHal) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IAudioHal*>(this);
            AddRef();
            return STATUS_SUCCESS;
        }
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP GetStreamCapabilities(ULONG, CapabilityRecord* record) override
    {
        std::memset(record, 0, sizeof(*record));
        record->features = 0x1234;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP GetComponentId(KSCOMPONENTID* id) override
    {
        std::memset(id, 0, sizeof(*id));
        id->Version = 7;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(ULONG) GetStreamCount() override { return 1; }
    STDMETHODIMP GetStream(ULONG index, IStreamEngine** stream) override
    {
        *stream = index == 0 ? m_stream : nullptr;
        return index == 0 ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) GetUnitCount() override { return 0; }
    STDMETHODIMP GetUnit(ULONG, IUACNode**) override { return STATUS_INVALID_PARAMETER; }
    STDMETHODIMP_(PDEVICE_OBJECT) GetDeviceObject() override { return nullptr; }
    STDMETHODIMP Init(PRESOURCELIST, PDEVICE_OBJECT, PDEVICE_OBJECT, PDEVICE_OBJECT) override
    {
        return STATUS_SUCCESS;
    }
    STDMETHODIMP Start() override { return STATUS_SUCCESS; }
    STDMETHODIMP Stop() override { return STATUS_SUCCESS; }
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION, PVOID, PVOID*) override { return STATUS_SUCCESS; }
    STDMETHODIMP UnregisterCallback(PVOID) override { return STATUS_SUCCESS; }
    STDMETHODIMP PreDispatchIrp(PIRP) override { return STATUS_SUCCESS; }
    STDMETHODIMP StartHardware() override { return STATUS_SUCCESS; }
    STDMETHODIMP GetCapabilityRecord(ULONG, ULONG, CapabilityRecord*) override { return STATUS_UNSUCCESSFUL; }

    ULONG refs = 0;

private:
    FakeStream* m_stream;
};

// A miniport initialised over the fakes with a real (uninitialised) port.
struct WaveWorld {
    FakeStream stream;
    FakeAudioHal hal{&stream};
    IPortWaveCyclic* port = nullptr;
    PUNKNOWN unknown = nullptr;
    IMiniportWaveCyclic* miniport = nullptr;

    NTSTATUS Start()
    {
        PPORT plain = nullptr;
        NTSTATUS status = PcNewPort(&plain, CLSID_PortWaveCyclic);
        if (!NT_SUCCESS(status))
            return status;
        status = plain->QueryInterface(IID_IPortWaveCyclic, reinterpret_cast<void**>(&port));
        plain->Release();
        if (!NT_SUCCESS(status))
            return status;
        status = CreateWaveCyclicMiniport(&unknown, CLSID_PortWaveCyclic, nullptr, NonPagedPool, 0);
        if (!NT_SUCCESS(status))
            return status;
        status = unknown->QueryInterface(IID_IMiniportWaveCyclic, reinterpret_cast<void**>(&miniport));
        if (!NT_SUCCESS(status))
            return status;
        return miniport->Init(&hal, nullptr, port);
    }
    CKernelLibWaveCyclic* Object() const { return static_cast<CKernelLibWaveCyclic*>(miniport); }
    void Stop()
    {
        if (miniport)
            miniport->Release();
        if (unknown)
            unknown->Release();
        if (port)
            port->Release();
        miniport = nullptr;
        unknown = nullptr;
        port = nullptr;
    }
    ~WaveWorld() { Stop(); }
};

}  // namespace kx::wave::test
