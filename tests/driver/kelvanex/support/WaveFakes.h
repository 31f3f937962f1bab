// A USB stream and an audio HAL in miniature, for tests of the wave
// miniport without a device: the stream offers a fixed format list and
// accepts exactly those formats.
#pragma once

#include "AudioHalInterface.h"
#include "DsDriverPropertySet.h"
#include "EffectProperty.h"
#include "KernelLibWaveCyclic.h"
#include "StreamEngineInterface.h"
#include "UsbStreamInterface.h"
#include "Voice.h"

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

// The client side of a USB stream: clients register, acquire, start and
// stop; RequestData asks the running client for a transfer's bytes as the
// stream's send step does (notification code 3).
class FakeUsbStream : public IUSBStream {
public:
    struct Client {
        ULONG kind = 0;
        WAVEFORMATEXTENSIBLE format = {};
        ULONG period = 0;
        ULONG value = 0;
        PCALLBACK_FUNCTION callback = nullptr;
        PVOID context = nullptr;
        bool registered = false;
        bool acquired = false;
        bool running = false;
    };
    static constexpr ULONG kMaxClients = 4;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUSBStream) || IsEqualGUID(iid, IID_IUnknown)) {
            *object = static_cast<IUSBStream*>(this);
            AddRef();
            return STATUS_SUCCESS;
        }
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP RegisterClient(ULONG kind, const WAVEFORMATEXTENSIBLE* format, ULONG period, ULONG value,
                                PCALLBACK_FUNCTION callback, PVOID context, PSTREAMCLIENT* client) override
    {
        for (Client& c : clients) {
            if (c.registered)
                continue;
            c = {kind, *format, period, value, callback, context, true, false, false};
            *client = reinterpret_cast<PSTREAMCLIENT>(&c);
            return STATUS_SUCCESS;
        }
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    STDMETHODIMP UnregisterClient(PSTREAMCLIENT client) override
    {
        Client* c = Find(client);
        if (!c)
            return STATUS_UNSUCCESSFUL;
        *c = {};
        return STATUS_SUCCESS;
    }
    STDMETHODIMP StartClient(PSTREAMCLIENT client, ULONG, ULONG* flags) override
    {
        Client* c = Find(client);
        if (!c || !c->acquired)
            return STATUS_INVALID_PARAMETER;
        if (flags)
            *flags = 0;
        c->running = true;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP StopClient(PSTREAMCLIENT client) override
    {
        if (Client* c = Find(client))
            c->running = false;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP AcquireClient(PSTREAMCLIENT client, ULONG*, ULONG*) override
    {
        Client* c = Find(client);
        if (!c)
            return STATUS_INVALID_PARAMETER;
        c->acquired = true;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP ReleaseClient(PSTREAMCLIENT client) override
    {
        Client* c = Find(client);
        if (!c || !c->acquired)
            return STATUS_INVALID_PARAMETER;
        c->acquired = false;
        c->running = false;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP SelectAlternateSetting(UCHAR) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP FreeTransferSlots() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP AbortPipe() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP RecoverFromError() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP SelectZeroBandwidth() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP Restart() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP SendStreamUrb() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP CompleteTransfer(PDEVICE_OBJECT, PIRP, PVOID) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP_(VOID) CyclicControlThread() override {}
    STDMETHODIMP Open(const WAVEFORMATEXTENSIBLE*, ULONG*) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP Close() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP Start(ULONG) override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP Stop() override { return STATUS_NOT_SUPPORTED; }
    STDMETHODIMP_(BOOLEAN) IsUsbStream() override { return TRUE; }

    ULONG RegisteredCount() const
    {
        ULONG n = 0;
        for (const Client& c : clients)
            n += c.registered ? 1 : 0;
        return n;
    }
    // The first running client fills `bytes` (at DISPATCH_LEVEL, as the
    // send step runs); empty when none runs.
    std::vector<BYTE> RequestData(ULONG bytes)
    {
        for (Client& c : clients) {
            if (!c.running)
                continue;
            std::vector<BYTE> data(bytes, 0xEE);
            StreamNotification note = {&c, StreamNotifyRenderData, data.data(), bytes};
            KIRQL irql;
            KeRaiseIrql(DISPATCH_LEVEL, &irql);
            c.callback(c.context, &note, nullptr);
            KeLowerIrql(irql);
            return data;
        }
        return {};
    }

    ULONG refs = 0;
    Client clients[kMaxClients];

private:
    Client* Find(PSTREAMCLIENT client)
    {
        for (Client& c : clients)
            if (c.registered && reinterpret_cast<PSTREAMCLIENT>(&c) == client)
                return &c;
        return nullptr;
    }
};

class FakeStream : public IStreamEngine {
public:
    // Answers IID_IUSBStream with `usbStream` when one is set.
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (usbStream && IsEqualGUID(iid, IID_IUSBStream))
            return usbStream->QueryInterface(iid, object);
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP_(ULONG) GetDirection() override { return direction; }
    STDMETHODIMP_(ULONG) GetEndpointType() override { return endpointType; }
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
    ULONG endpointType = 0;
    std::vector<WAVEFORMATEXTENSIBLE> formats;
    FakeUsbStream* usbStream = nullptr;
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

// An engine voice that answers the DirectSound property sets: it records
// every call and answers a GET with `answer`.
class FakeVoice : public IVoiceBuffer, public IDsDriverPropertySet {
public:
    struct Call {
        bool set;
        DSPROPERTY property;
        std::vector<UCHAR> data;  // what a SET handed over
        ULONG bytes;              // the buffer size the voice was given
    };

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IVoiceBuffer)) {
            *object = static_cast<IVoiceBuffer*>(this);
        } else if (IsEqualGUID(iid, IID_IDsDriverPropertySet) && propertySet) {
            *object = static_cast<IDsDriverPropertySet*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    // IVoiceBuffer
    STDMETHODIMP Start() override { return S_OK; }
    STDMETHODIMP Stop() override { return S_OK; }
    STDMETHODIMP SetFrequency(ULONG rate) override
    {
        frequency = rate;
        return S_OK;
    }
    STDMETHODIMP SetVolumePair(ULONG, ULONG) override { return S_OK; }
    STDMETHODIMP GetPosition(ULONG64* bytes) override
    {
        *bytes = 0;
        return S_OK;
    }
    STDMETHODIMP_(BOOLEAN) IsConnected() override { return TRUE; }
    STDMETHODIMP SetChannelVolume(LONG, ULONG) override { return S_OK; }
    STDMETHODIMP Connect() override { return S_OK; }
    // IDsDriverPropertySet
    STDMETHODIMP Get(PDSPROPERTY property, PVOID, ULONG, PVOID data, ULONG dataBytes, PULONG returned) override
    {
        calls.push_back({false, *property, {}, dataBytes});
        const ULONG n = dataBytes < answer.size() ? dataBytes : static_cast<ULONG>(answer.size());
        if (data && n)
            std::memcpy(data, answer.data(), n);
        if (returned)
            *returned = n;
        return result;
    }
    STDMETHODIMP Set(PDSPROPERTY property, PVOID, ULONG, PVOID data, ULONG dataBytes) override
    {
        const auto* bytes = static_cast<const UCHAR*>(data);
        calls.push_back({true, *property, std::vector<UCHAR>(bytes, bytes + (data ? dataBytes : 0)), dataBytes});
        return result;
    }
    STDMETHODIMP QuerySupport(REFGUID set, ULONG id, PULONG value) override
    {
        supportSet = set;
        supportId = id;
        *value = support;
        return result;
    }

    ULONG refs = 0;
    bool propertySet = true;
    HRESULT result = S_OK;
    ULONG support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
    GUID supportSet = {};
    ULONG supportId = 0xFFFFFFFF;
    ULONG frequency = 0;
    std::vector<UCHAR> answer;
    std::vector<Call> calls;
};

// An effect property object that records what reached it.
class FakeEffectProperty : public IEffectProperty {
public:
    STDMETHODIMP QueryInterface(REFIID, void** object) override
    {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
    STDMETHODIMP SetValue(PVOID value, ULONG size) override
    {
        lastValue = value;
        lastSize = size;
        ++sets;
        return result;
    }
    STDMETHODIMP Reserved() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetValue(PVOID value, ULONG size) override
    {
        lastValue = value;
        lastSize = size;
        ++gets;
        return result;
    }
    STDMETHODIMP ProcessCapture(SHORT*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Reset() override { return STATUS_NOT_IMPLEMENTED; }

    ULONG refs = 0;
    NTSTATUS result = STATUS_SUCCESS;
    PVOID lastValue = nullptr;
    ULONG lastSize = 0;
    ULONG sets = 0;
    ULONG gets = 0;
};

}  // namespace kx::wave::test
