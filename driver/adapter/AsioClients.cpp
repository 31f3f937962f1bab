#include "AsioClients.h"

#include "CapabilityRecord.h"
#include "EndpointType.h"
#include "base/wstring.h"

#include <cstring>

namespace {

constexpr ULONG kRingTag = KX_POOL_TAG("ASIO");

template <typename T>
NTSTATUS Output(PVOID buffer, ULONG outputLength, const T& value, ULONG_PTR* returned)
{
    if (outputLength < sizeof(T))
        return STATUS_BUFFER_TOO_SMALL;
    std::memcpy(buffer, &value, sizeof(T));
    *returned = sizeof(T);
    return STATUS_SUCCESS;
}

template <typename T>
bool Input(PVOID buffer, ULONG inputLength, T* value)
{
    if (!buffer || inputLength < sizeof(T))
        return false;
    std::memcpy(value, buffer, sizeof(T));
    return true;
}

}  // namespace

CAsioClients::~CAsioClients()
{
    for (Client& client : m_Clients)
        CloseStream(&client);
}

NTSTATUS CAsioClients::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && IsEqualGUID(iid, IID_IASIOPrivate)) {
        *object = static_cast<IASIOPrivate*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return CUnknown::NonDelegatingQueryInterface(iid, object);
}

CAsioClients::Client* CAsioClients::Find(PFILE_OBJECT file)
{
    for (Client& client : m_Clients)
        if (file && client.file == file)
            return &client;
    return nullptr;
}

NTSTATUS CAsioClients::OpenClient(PFILE_OBJECT fileObject)
{
    if (!fileObject)
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Mutex);
    if (Find(fileObject))
        return STATUS_INVALID_DEVICE_STATE;
    Client* free = nullptr;
    for (Client& client : m_Clients)
        if (!client.file) {
            free = &client;
            break;
        }
    if (!free)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(free, 0, sizeof(*free));
    free->file = fileObject;
    KeInitializeSpinLock(&free->lock);
    return STATUS_SUCCESS;
}

NTSTATUS CAsioClients::CloseClient(PFILE_OBJECT fileObject)
{
    CKernelMutexLock lock(m_Mutex);
    Client* client = Find(fileObject);
    if (!client)
        return STATUS_INVALID_PARAMETER;
    CloseStream(client);
    client->file = nullptr;
    return STATUS_SUCCESS;
}

ULONG CAsioClients::CountAsioStreams()
{
    ULONG count = 0;
    for (ULONG i = 0; i < m_Hal->GetStreamCount(); ++i) {
        CapabilityRecord record = {};
        if (NT_SUCCESS(m_Hal->GetStreamCapabilities(i, &record)) && (record.features & kCapAsio))
            ++count;
    }
    return count;
}

NTSTATUS CAsioClients::FindAsioStream(ULONG index, ULONG* halIndex, IStreamEngine** engine)
{
    ULONG seen = 0;
    for (ULONG i = 0; i < m_Hal->GetStreamCount(); ++i) {
        CapabilityRecord record = {};
        if (!NT_SUCCESS(m_Hal->GetStreamCapabilities(i, &record)) || !(record.features & kCapAsio))
            continue;
        if (seen++ == index) {
            *halIndex = i;
            return m_Hal->GetStream(i, engine);
        }
    }
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS CAsioClients::Open(Client* client, const AsioOpenRequest& request)
{
    if (client->stream)
        return STATUS_INVALID_DEVICE_STATE;
    if (request.bufferFrames < kMinBufferFrames || request.bufferFrames > kMaxBufferFrames)
        return STATUS_INVALID_PARAMETER;
    ULONG halIndex = 0;
    IStreamEngine* engine = nullptr;
    NTSTATUS status = FindAsioStream(request.stream, &halIndex, &engine);
    if (!NT_SUCCESS(status))
        return status;
    WAVEFORMATEXTENSIBLE format = request.format;
    ULONG blockAlign = format.Format.nBlockAlign;
    if (blockAlign == 0 || blockAlign > 8 * sizeof(ULONG))
        return STATUS_INVALID_PARAMETER;
    status = engine->FindFormat(&format);  // also bounds cbSize
    if (!NT_SUCCESS(status))
        return status;
    IUSBStream* stream = nullptr;
    status = engine->QueryInterface(IID_IUSBStream, reinterpret_cast<void**>(&stream));
    if (!NT_SUCCESS(status))
        return status;

    client->ringBytes = request.bufferFrames * blockAlign * 2;
    client->ring = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, client->ringBytes, kRingTag));
    if (!client->ring) {
        stream->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    client->readOffset = 0;
    client->filled = 0;
    client->frames = 0;
    client->blockAlign = blockAlign;
    client->direction = engine->GetDirection();
    status = stream->RegisterClient(StreamClientAsio, &format, 0, 0, StreamCallback, client, &client->registration);
    ULONG period = 0, startValue = 0;
    if (NT_SUCCESS(status)) {
        status = stream->AcquireClient(client->registration, &period, &startValue);
        if (!NT_SUCCESS(status))
            stream->UnregisterClient(client->registration);
    }
    if (!NT_SUCCESS(status)) {
        ExFreePoolWithTag(client->ring, kRingTag);
        client->ring = nullptr;
        client->registration = nullptr;
        stream->Release();
        return status;
    }
    client->stream = stream;
    return STATUS_SUCCESS;
}

VOID CAsioClients::CloseStream(Client* client)
{
    if (!client->stream)
        return;
    if (client->running)
        client->stream->StopClient(client->registration);
    client->stream->ReleaseClient(client->registration);
    client->stream->UnregisterClient(client->registration);  // no notification reaches us after this
    client->stream->Release();
    client->stream = nullptr;
    client->registration = nullptr;
    client->running = FALSE;
    ExFreePoolWithTag(client->ring, kRingTag);
    client->ring = nullptr;
}

ULONG CAsioClients::RingWrite(Client* client, const UCHAR* data, ULONG bytes)
{
    ULONG room = client->ringBytes - client->filled;
    if (bytes > room)
        bytes = room;
    if (bytes == 0)
        return 0;  // an empty request may come without a buffer
    ULONG writeOffset = (client->readOffset + client->filled) % client->ringBytes;
    ULONG first = bytes < client->ringBytes - writeOffset ? bytes : client->ringBytes - writeOffset;
    std::memcpy(client->ring + writeOffset, data, first);
    std::memcpy(client->ring, data + first, bytes - first);
    client->filled += bytes;
    return bytes;
}

ULONG CAsioClients::RingRead(Client* client, UCHAR* data, ULONG bytes)
{
    if (bytes > client->filled)
        bytes = client->filled;
    if (bytes == 0)
        return 0;  // an empty request may come without a buffer
    ULONG first = bytes < client->ringBytes - client->readOffset ? bytes : client->ringBytes - client->readOffset;
    std::memcpy(data, client->ring + client->readOffset, first);
    std::memcpy(data + first, client->ring, bytes - first);
    client->readOffset = (client->readOffset + bytes) % client->ringBytes;
    client->filled -= bytes;
    return bytes;
}

// Runs at the IRQL the stream notifies at (its thread or a completion DPC).
VOID CAsioClients::StreamCallback(PVOID context, PVOID argument1, PVOID)
{
    auto* client = static_cast<Client*>(context);
    auto* notification = static_cast<StreamNotification*>(argument1);
    if (!client || !notification)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&client->lock, &irql);
    if (!client->ring) {
        KeReleaseSpinLock(&client->lock, irql);
        return;
    }
    switch (notification->code) {
    case StreamNotifyRenderData:
        if (notification->context == client->registration && notification->data) {
            ULONG wanted = notification->bytes - notification->bytes % client->blockAlign;
            ULONG got = RingRead(client, static_cast<UCHAR*>(notification->data), wanted);
            got -= got % client->blockAlign;
            // An empty buffer plays silence rather than stale samples.
            std::memset(static_cast<UCHAR*>(notification->data) + got, 0, wanted - got);
            notification->bytes = wanted;
            client->frames += wanted / client->blockAlign;
        }
        break;
    case StreamNotifyCaptureData:
        if (client->direction == 1 && notification->data && client->running) {
            ULONG bytes = notification->bytes;
            // Keep the newest samples when the client falls behind.
            if (bytes > client->ringBytes - client->filled) {
                ULONG drop = bytes - (client->ringBytes - client->filled);
                drop = drop < client->filled ? drop : client->filled;
                client->readOffset = (client->readOffset + drop) % client->ringBytes;
                client->filled -= drop;
            }
            RingWrite(client, static_cast<const UCHAR*>(notification->data), bytes);
            client->frames += bytes / client->blockAlign;
        }
        break;
    default:
        break;
    }
    KeReleaseSpinLock(&client->lock, irql);
}

NTSTATUS CAsioClients::DeviceControl(PFILE_OBJECT fileObject, ULONG code, PVOID systemBuffer, ULONG inputLength,
                                     ULONG outputLength, ULONG_PTR* bytesReturned)
{
    *bytesReturned = 0;
    if (!systemBuffer && (inputLength || outputLength))
        return STATUS_INVALID_PARAMETER;
    CKernelMutexLock lock(m_Mutex);
    Client* client = Find(fileObject);
    if (!client)
        return STATUS_INVALID_HANDLE;

    switch (code) {
    case IOCTL_KX_ASIO_GET_VERSION:
        return Output(systemBuffer, outputLength, kAsioInterfaceVersion, bytesReturned);
    case IOCTL_KX_ASIO_GET_STREAM_COUNT:
        return Output(systemBuffer, outputLength, CountAsioStreams(), bytesReturned);
    case IOCTL_KX_ASIO_GET_STREAM_INFO: {
        ULONG index = 0;
        if (!Input(systemBuffer, inputLength, &index))
            return STATUS_BUFFER_TOO_SMALL;
        ULONG halIndex = 0;
        IStreamEngine* engine = nullptr;
        NTSTATUS status = FindAsioStream(index, &halIndex, &engine);
        if (!NT_SUCCESS(status))
            return status;
        AsioStreamInfo info = {};
        info.direction = engine->GetDirection();
        info.endpointType = engine->GetEndpointType();
        info.formatCount = engine->GetFormatCount();
        engine->GetName(info.name);
        info.name[50] = 0;
        return Output(systemBuffer, outputLength, info, bytesReturned);
    }
    case IOCTL_KX_ASIO_GET_FORMAT: {
        AsioFormatQuery query = {};
        if (!Input(systemBuffer, inputLength, &query))
            return STATUS_BUFFER_TOO_SMALL;
        ULONG halIndex = 0;
        IStreamEngine* engine = nullptr;
        NTSTATUS status = FindAsioStream(query.stream, &halIndex, &engine);
        if (!NT_SUCCESS(status))
            return status;
        WAVEFORMATEXTENSIBLE format = {};
        status = engine->GetFormat(query.format, &format);
        if (!NT_SUCCESS(status))
            return status;
        return Output(systemBuffer, outputLength, format, bytesReturned);
    }
    case IOCTL_KX_ASIO_OPEN: {
        AsioOpenRequest request = {};
        if (!Input(systemBuffer, inputLength, &request))
            return STATUS_BUFFER_TOO_SMALL;
        return Open(client, request);
    }
    case IOCTL_KX_ASIO_CLOSE:
        CloseStream(client);
        return STATUS_SUCCESS;
    case IOCTL_KX_ASIO_START: {
        if (!client->stream)
            return STATUS_INVALID_DEVICE_STATE;
        if (client->running)
            return STATUS_SUCCESS;
        ULONG flags = 0;
        NTSTATUS status = client->stream->StartClient(client->registration, 0, &flags);
        if (NT_SUCCESS(status))
            client->running = TRUE;
        return status;
    }
    case IOCTL_KX_ASIO_STOP:
        if (!client->stream)
            return STATUS_INVALID_DEVICE_STATE;
        if (client->running)
            client->stream->StopClient(client->registration);
        client->running = FALSE;
        return STATUS_SUCCESS;
    case IOCTL_KX_ASIO_WRITE: {
        if (!client->stream || client->direction != 0)
            return STATUS_INVALID_DEVICE_STATE;
        ULONG bytes = inputLength - inputLength % client->blockAlign;
        KIRQL irql;
        KeAcquireSpinLock(&client->lock, &irql);
        ULONG room = client->ringBytes - client->filled;
        ULONG accepted = RingWrite(client, static_cast<const UCHAR*>(systemBuffer), bytes < room ? bytes : room);
        KeReleaseSpinLock(&client->lock, irql);
        return Output(systemBuffer, outputLength, accepted, bytesReturned);
    }
    case IOCTL_KX_ASIO_READ: {
        if (!client->stream || client->direction != 1)
            return STATUS_INVALID_DEVICE_STATE;
        ULONG bytes = outputLength - outputLength % client->blockAlign;
        KIRQL irql;
        KeAcquireSpinLock(&client->lock, &irql);
        ULONG got = RingRead(client, static_cast<UCHAR*>(systemBuffer), bytes);
        KeReleaseSpinLock(&client->lock, irql);
        *bytesReturned = got;
        return STATUS_SUCCESS;
    }
    case IOCTL_KX_ASIO_GET_POSITION: {
        AsioPosition position = {};
        if (client->stream) {
            KIRQL irql;
            KeAcquireSpinLock(&client->lock, &irql);
            position.frames = client->frames;
            position.buffered = client->filled;
            KeReleaseSpinLock(&client->lock, irql);
            position.running = client->running;
        }
        return Output(systemBuffer, outputLength, position, bytesReturned);
    }
    default:
        return STATUS_NOT_SUPPORTED;
    }
}
