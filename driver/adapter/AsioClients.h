// CAsioClients: the ASIO private interface of the adapter. Each open ASIO
// file is a client that may own one stream that can serve ASIO (capability
// bit kCapAsio): it registers on the USB stream as an ASIO client, and the
// stream's notifications move samples between the device and the client's
// sample buffer (a ring in non-paged pool) under a spin lock, at whatever
// IRQL the stream notifies.
#pragma once

#include "AsioPrivate.h"
#include "AudioHalInterface.h"
#include "KernelMutex.h"
#include "UsbStreamInterface.h"

class CAsioClients : public IASIOPrivate, public CUnknown {
public:
    static constexpr ULONG kMaxClients = 4;
    static constexpr ULONG kMinBufferFrames = 16;
    static constexpr ULONG kMaxBufferFrames = 16384;

    DECLARE_STD_UNKNOWN();
    // `hal` is the adapter's IAudioHal (uncounted: the adapter owns this object).
    CAsioClients(PUNKNOWN outerUnknown, IAudioHal* hal) : CUnknown(outerUnknown), m_Hal(hal) {}
    ~CAsioClients() override;

    STDMETHODIMP OpenClient(PFILE_OBJECT fileObject) override;
    STDMETHODIMP CloseClient(PFILE_OBJECT fileObject) override;
    STDMETHODIMP DeviceControl(PFILE_OBJECT fileObject, ULONG code, PVOID systemBuffer, ULONG inputLength,
                               ULONG outputLength, ULONG_PTR* bytesReturned) override;

private:
    struct Client {
        PFILE_OBJECT file;
        IUSBStream* stream;  // counted while open
        PSTREAMCLIENT registration;
        ULONG direction;
        ULONG blockAlign;
        BOOLEAN running;
        KSPIN_LOCK lock;     // guards the ring and the position
        PUCHAR ring;
        ULONG ringBytes;
        ULONG readOffset;
        ULONG filled;
        ULONGLONG frames;
    };

    Client* Find(PFILE_OBJECT file);
    // The USB stream and stream-list index of the ASIO stream `index`.
    NTSTATUS FindAsioStream(ULONG index, ULONG* halIndex, IStreamEngine** engine);
    ULONG CountAsioStreams();
    NTSTATUS Open(Client* client, const AsioOpenRequest& request);
    VOID CloseStream(Client* client);
    static VOID StreamCallback(PVOID context, PVOID argument1, PVOID argument2);
    VOID OnNotification(Client* client, const StreamNotification& notification);
    static ULONG RingWrite(Client* client, const UCHAR* data, ULONG bytes);
    static ULONG RingRead(Client* client, UCHAR* data, ULONG bytes);

    IAudioHal* m_Hal;
    CKernelMutex m_Mutex;
    Client m_Clients[kMaxClients] = {};
};
