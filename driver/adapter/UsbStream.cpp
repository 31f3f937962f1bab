#include "UsbStream.h"

#include "base/wformat.h"
#include "usb/usbaudio.h"

#include <cstring>

namespace {

constexpr UCHAR kEndpointTypeMask = 0x03;
constexpr UCHAR kEndpointUsageMask = 0x30;
constexpr UCHAR kUsageData = 0x00;
constexpr UCHAR kUsageFeedback = 0x10;
// wMaxPacketSize bits 11-12 count additional transactions, not bytes.
constexpr USHORT kMaxPacketSizeMask = 0x07FF;
constexpr USHORT kRateControlSelector = 0x0100;
constexpr USHORT kLookasideDepth = 16;

VOID DelayMs(ULONG ms)
{
    LARGE_INTEGER delay;
    delay.QuadPart = -LONGLONG(ms) * 10000;
    KeDelayExecutionThread(KernelMode, FALSE, &delay);
}

}  // namespace

BOOLEAN FindStreamEndpoints(PUSB_CONFIGURATION_DESCRIPTOR configuration, UCHAR interfaceNumber, UCHAR alternate,
                            BOOLEAN in, StreamEndpoints* endpoints)
{
    if (!configuration || !endpoints)
        return FALSE;
    *endpoints = {};
    const auto* bytes = reinterpret_cast<const UCHAR*>(configuration);
    ULONG total = configuration->wTotalLength;
    BOOLEAN inSetting = FALSE;
    for (ULONG offset = 0; offset + 2 <= total;) {
        ULONG length = bytes[offset];
        if (length < 2 || offset + length > total)
            break;
        const UCHAR* d = bytes + offset;
        if (d[1] == USB_INTERFACE_DESCRIPTOR_TYPE && length >= sizeof(USB_INTERFACE_DESCRIPTOR)) {
            inSetting = d[2] == interfaceNumber && d[3] == alternate;
        } else if (inSetting && d[1] == USB_ENDPOINT_DESCRIPTOR_TYPE && length >= 7 &&
                   (d[3] & kEndpointTypeMask) == USB_ENDPOINT_TYPE_ISOCHRONOUS) {
            UCHAR address = d[2];
            USHORT maxPacket = USHORT((d[4] | d[5] << 8) & kMaxPacketSizeMask);
            BOOLEAN isIn = (address & 0x80) ? TRUE : FALSE;
            UCHAR usage = d[3] & kEndpointUsageMask;
            if (usage == kUsageData && isIn == in && !endpoints->dataAddress) {
                endpoints->dataAddress = address;
                endpoints->dataInterval = d[6];
                endpoints->dataMaxPacket = maxPacket;
            } else if (usage == kUsageFeedback && isIn && !in && !endpoints->feedbackAddress) {
                endpoints->feedbackAddress = address;
                endpoints->feedbackInterval = d[6];
                endpoints->feedbackMaxPacket = maxPacket;
            }
        }
        offset += length;
    }
    return endpoints->dataAddress && endpoints->dataMaxPacket ? TRUE : FALSE;
}

ULONG PacketsPerMillisecond(BOOLEAN highSpeed, UCHAR interval)
{
    if (!highSpeed)
        return 1;
    if (interval < 1 || interval > 4)
        return 0;
    return 8u >> (interval - 1);
}

CUSBStream::CUSBStream(PUNKNOWN outerUnknown) : CStreamEngine(outerUnknown)
{
    KeInitializeEvent(&m_IdleEvent, NotificationEvent, TRUE);
    KeInitializeEvent(&m_StopEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&m_ExitEvent, NotificationEvent, FALSE);
    KeInitializeEvent(&m_WorkEvent, SynchronizationEvent, FALSE);
    KeInitializeSpinLock(&m_SendLock);
    KeInitializeSpinLock(&m_SlotLock);
}

CUSBStream::~CUSBStream()
{
    if (m_State != UsbStreamClosed) {
        StopLocked();
        CloseLocked();
    }
    if (m_Thread) {
        KeSetEvent(&m_StopEvent, 0, FALSE);
        KeWaitForSingleObject(&m_ExitEvent, Executive, KernelMode, FALSE, nullptr);
        KeWaitForSingleObject(m_Thread, Executive, KernelMode, FALSE, nullptr);
        ObDereferenceObject(m_Thread);
    }
    // Clients that never unregistered: their callbacks and records go now.
    PVOID entry = nullptr;
    for (ULONG list = UserRunning + 1; list-- > 0;) {
        CObjectList* clients = UserListAt(list);
        while (clients && clients->RemoveHead(&entry)) {
            if (list == UserRegistered) {
                auto* client = static_cast<StreamClient*>(entry);
                if (client->registration)
                    ExUnregisterCallback(client->registration);
                ExFreePoolWithTag(client, kUsbStreamTag);
            }
        }
    }
    if (m_AltFormats) {
        while (m_AltFormats->RemoveHead(&entry))
            ExFreePoolWithTag(entry, kUsbStreamTag);
        delete m_AltFormats;
    }
    if (m_CyclicCallback)
        ObDereferenceObject(m_CyclicCallback);
}

NTSTATUS CUSBStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUSBStream)) {
        *object = static_cast<IUSBStream*>(this);
    } else if (IsEqualIID(iid, IID_IUSBStreamDrm)) {
        *object = static_cast<IUSBStreamDrm*>(this);
    } else {
        return CStreamEngine::NonDelegatingQueryInterface(iid, object);
    }
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::CreateCyclicCallback()
{
    WCHAR name[64];
    kx::FormatWide(name, 64, u"\\Callback\\CyclicControlAddr%p", static_cast<void*>(this));
    UNICODE_STRING callbackName;
    RtlInitUnicodeString(&callbackName, name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &callbackName, OBJ_PERMANENT | OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    return ExCreateCallback(&m_CyclicCallback, &attributes, TRUE, TRUE);
}

VOID CUSBStream::ThreadStart(PVOID context) { static_cast<CUSBStream*>(context)->CyclicControlThread(); }

NTSTATUS CUSBStream::InitUsbStream(ULONG direction, PUNKNOWN adapter, UCHAR interfaceNumber, UCHAR clockSourceId)
{
    PAGED_CODE();
    if (!adapter)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = Init(direction);
    if (!NT_SUCCESS(status))
        return status;
    m_Adapter = adapter;
    m_InterfaceNumber = interfaceNumber;
    m_ClockSourceId = clockSourceId;
    m_AltFormats = new (NonPagedPool, kUsbStreamTag) CObjectList;
    if (!m_AltFormats)
        return STATUS_INSUFFICIENT_RESOURCES;
    status = CreateCyclicCallback();
    if (!NT_SUCCESS(status))
        return status;
    HANDLE handle = nullptr;
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, nullptr, OBJ_KERNEL_HANDLE, nullptr, nullptr);
    status = PsCreateSystemThread(&handle, THREAD_ALL_ACCESS, &attributes, nullptr, nullptr, ThreadStart, this);
    if (!NT_SUCCESS(status))
        return status;
    status = ObReferenceObjectByHandle(handle, THREAD_ALL_ACCESS, *PsThreadType, KernelMode,
                                       reinterpret_cast<PVOID*>(&m_Thread), nullptr);
    ZwClose(handle);
    if (!NT_SUCCESS(status)) {
        // The thread runs without us holding it: stop it and wait for its end.
        m_Thread = nullptr;
        KeSetEvent(&m_StopEvent, 0, FALSE);
        KeWaitForSingleObject(&m_ExitEvent, Executive, KernelMode, FALSE, nullptr);
        return status;
    }
    KeSetPriorityThread(m_Thread, 31);
    KeSetPriorityThread(m_Thread, kCyclicThreadPriority);
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::AddAltFormat(UCHAR alternateSetting, const WAVEFORMATEXTENSIBLE* format, UCHAR subslotBytes)
{
    ULONG bytes = FormatRecordBytes(format);
    if (!bytes || !m_AltFormats || format->Format.nChannels == 0 || format->Format.nBlockAlign == 0 ||
        format->Format.nBlockAlign % format->Format.nChannels)
        return STATUS_INVALID_PARAMETER;
    ULONG container = format->Format.nBlockAlign / format->Format.nChannels;
    // The send narrows samples in place; it never widens them.
    if (subslotBytes >= container)
        subslotBytes = 0;
    auto* entry = static_cast<StreamAltFormat*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(StreamAltFormat),
                                                                      kUsbStreamTag));
    if (!entry)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(entry, 0, sizeof(*entry));
    entry->alternateSetting = alternateSetting;
    entry->subslotBytes = subslotBytes;
    std::memcpy(&entry->format, format, bytes);
    if (!m_AltFormats->AddTail(entry)) {
        ExFreePoolWithTag(entry, kUsbStreamTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return AddFormat(format);
}

const StreamAltFormat* CUSBStream::FindAltFormat(const WAVEFORMATEXTENSIBLE* format)
{
    ULONG bytes = FormatRecordBytes(format);
    if (!bytes || !m_AltFormats)
        return nullptr;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_AltFormats->GetHeadPosition(); m_AltFormats->GetNext(&pos, &entry);) {
        auto* alt = static_cast<const StreamAltFormat*>(entry);
        if (FormatRecordBytes(&alt->format) == bytes && std::memcmp(&alt->format, format, bytes) == 0)
            return alt;
    }
    return nullptr;
}

// --- notifications ----------------------------------------------------------

VOID CUSBStream::Notify(PVOID context, ULONG code, PVOID data, ULONG* bytes)
{
    StreamNotification notification = {context, code, data, bytes ? *bytes : 0};
    ExNotifyCallback(m_CyclicCallback, &notification, nullptr);
    if (bytes)
        *bytes = notification.bytes;
}

VOID CUSBStream::NotifyFormat(StreamClient* client, BOOLEAN restart)
{
    if (!client)
        return;
    ULONG period = client->period | (restart ? kStreamPeriodRestart : 0);
    Notify(client, StreamNotifyFormat, &client->format, &period);
}

// --- client lists -----------------------------------------------------------

StreamClient* CUSBStream::FirstClient(ULONG list)
{
    PVOID entry = nullptr;
    return UserListAt(list)->GetAt(0, &entry) ? static_cast<StreamClient*>(entry) : nullptr;
}

BOOLEAN CUSBStream::ListContains(ULONG list, StreamClient* client)
{
    PVOID entry = nullptr;
    CObjectList* clients = UserListAt(list);
    for (ObjectListNode* pos = clients->GetHeadPosition(); clients->GetNext(&pos, &entry);)
        if (entry == client)
            return TRUE;
    return FALSE;
}

VOID CUSBStream::ListRemove(ULONG list, StreamClient* client)
{
    CObjectList* clients = UserListAt(list);
    for (ObjectListNode* pos = clients->GetHeadPosition(); pos; pos = pos->next) {
        if (pos->data == client) {
            clients->RemoveAt(pos);
            return;
        }
    }
}

// The wire carries one format. A bitstream (neither PCM nor float) cannot
// be mixed nor wait behind a mix: its client goes first among the running
// ones and so owns the stream until it stops; the others wait their turn.
BOOLEAN CUSBStream::AddRunningClient(StreamClient* client)
{
    CObjectList* running = UserListAt(UserRunning);
    const BOOLEAN bitstream = !IsPcmFormat(&client->format) && !IsFloatFormat(&client->format);
    return (bitstream ? running->InsertBefore(running->GetHeadPosition(), client) : running->AddTail(client)) ? TRUE
                                                                                                           : FALSE;
}

static BOOLEAN SameFormat(const WAVEFORMATEXTENSIBLE& a, const WAVEFORMATEXTENSIBLE& b)
{
    ULONG bytes = FormatRecordBytes(&a);
    return bytes && bytes == FormatRecordBytes(&b) && std::memcmp(&a, &b, bytes) == 0 ? TRUE : FALSE;
}

NTSTATUS CUSBStream::RegisterClient(ULONG kind, const WAVEFORMATEXTENSIBLE* format, ULONG period, ULONG value,
                                    PCALLBACK_FUNCTION callback, PVOID context, PSTREAMCLIENT* client)
{
    PAGED_CODE();
    if (!client || !callback || !FormatRecordBytes(format) ||
        (kind != StreamClientPhysicalEndpoint && kind != StreamClientWaveStream && kind != StreamClientAsio))
        return STATUS_INVALID_PARAMETER;
    WAVEFORMATEXTENSIBLE found = {};
    std::memcpy(&found, format, FormatRecordBytes(format));
    NTSTATUS status = FindFormat(&found);
    if (!NT_SUCCESS(status))
        return status;
    CKernelMutexLock lock(m_Lock);
    auto* record = static_cast<StreamClient*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(StreamClient), kUsbStreamTag));
    if (!record)
        return STATUS_INSUFFICIENT_RESOURCES;
    std::memset(record, 0, sizeof(*record));
    record->kind = kind;
    record->period = period ? (period > kMaxMsPerTransfer ? kMaxMsPerTransfer : period) : kDefaultMsPerTransfer;
    record->value = value ? (value > kTransferSlotCount ? kTransferSlotCount : value) : kDefaultTransfersPerStart;
    record->format = found;
    record->registration = ExRegisterCallback(m_CyclicCallback, callback, context);
    if (!record->registration || !UserListAt(UserRegistered)->AddTail(record)) {
        if (record->registration)
            ExUnregisterCallback(record->registration);
        ExFreePoolWithTag(record, kUsbStreamTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *client = record;
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::UnregisterClient(PSTREAMCLIENT client)
{
    PAGED_CODE();
    {
        CKernelMutexLock lock(m_Lock);
        if (!client || !ListContains(UserRegistered, client))
            return STATUS_UNSUCCESSFUL;
    }
    StopClient(client);
    ReleaseClient(client);
    CKernelMutexLock lock(m_Lock);
    ListRemove(UserRegistered, client);
    if (m_Owner == client)
        m_Owner = nullptr;
    ExUnregisterCallback(client->registration);
    ExFreePoolWithTag(client, kUsbStreamTag);
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::AcquireClient(PSTREAMCLIENT client, ULONG* period, ULONG* startValue)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Lock);
    if (!client || !ListContains(UserRegistered, client))
        return STATUS_INVALID_PARAMETER;
    if (!ListContains(UserAcquired, client) && !UserListAt(UserAcquired)->AddTail(client))
        return STATUS_INSUFFICIENT_RESOURCES;
    StreamClient* first = FirstClient(UserAcquired);
    NTSTATUS status = STATUS_SUCCESS;
    if (m_State == UsbStreamClosed || !SameFormat(first->format, m_CurrentFormat)) {
        if (m_State == UsbStreamRunning)
            StopLocked();
        if (m_State == UsbStreamOpen)
            CloseLocked();
        m_MsPerTransfer = first->period;
        m_TransfersPerStart = first->value;
        status = OpenLocked(&first->format, &m_StartValue);
        if (NT_SUCCESS(status))
            m_Owner = first;
        else
            ListRemove(UserAcquired, client);
    }
    if (NT_SUCCESS(status)) {
        if (period)
            *period = m_Owner ? m_Owner->period : first->period;
        if (startValue)
            *startValue = m_StartValue;
    }
    return status;
}

NTSTATUS CUSBStream::ReleaseClient(PSTREAMCLIENT client)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Lock);
    if (!client || !ListContains(UserAcquired, client))
        return STATUS_INVALID_PARAMETER;
    if (ListContains(UserRunning, client))
        ListRemove(UserRunning, client);
    ListRemove(UserAcquired, client);
    StreamClient* first = FirstClient(UserAcquired);
    if (!first) {
        StopLocked();
        m_Owner = nullptr;
        return CloseLocked();
    }
    if (m_Owner == client || (m_State != UsbStreamClosed && !SameFormat(first->format, m_CurrentFormat))) {
        m_Owner = first;
        if (!SameFormat(first->format, m_CurrentFormat)) {
            StopLocked();
            CloseLocked();
            m_MsPerTransfer = first->period;
            m_TransfersPerStart = first->value;
            return OpenLocked(&first->format, &m_StartValue);
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::StartClient(PSTREAMCLIENT client, ULONG position, ULONG* flags)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Lock);
    if (!client || !ListContains(UserAcquired, client))
        return STATUS_INVALID_PARAMETER;
    if (m_State == UsbStreamClosed)
        return STATUS_INVALID_DEVICE_STATE;
    if (!ListContains(UserRunning, client) && !AddRunningClient(client))
        return STATUS_INSUFFICIENT_RESOURCES;
    if (flags)
        *flags = 0;
    StreamClient* first = FirstClient(UserRunning);
    if (first == m_Owner && m_State == UsbStreamRunning) {
        NotifyFormat(m_Owner, FALSE);
        return STATUS_SUCCESS;
    }
    StreamClient* oldOwner = m_Owner;
    BOOLEAN restart = m_EverRan ? FALSE : TRUE;
    NTSTATUS status = STATUS_SUCCESS;
    if (!SameFormat(first->format, m_CurrentFormat)) {
        StopLocked();
        CloseLocked();
        m_MsPerTransfer = first->period;
        m_TransfersPerStart = first->value;
        status = OpenLocked(&first->format, &m_StartValue);
        restart = TRUE;
    }
    if (NT_SUCCESS(status)) {
        m_Owner = first;
        NotifyFormat(m_Owner, restart);
        status = m_State == UsbStreamRunning ? STATUS_SUCCESS : StartLocked(position);
    }
    if (!NT_SUCCESS(status)) {
        CloseLocked();
        ListRemove(UserRunning, client);
        m_Owner = oldOwner;
        NotifyFormat(m_Owner, TRUE);
        // A bitstream client that failed to take the wire from running ones
        // gives it back to them.
        StreamClient* waiting = FirstClient(UserRunning);
        if (waiting && !IsPcmFormat(&client->format) && !IsFloatFormat(&client->format)) {
            m_MsPerTransfer = waiting->period;
            m_TransfersPerStart = waiting->value;
            if (NT_SUCCESS(OpenLocked(&waiting->format, &m_StartValue))) {
                m_Owner = waiting;
                StartLocked(m_StartValue + 5);
            }
        }
        return status;
    }
    m_EverRan = TRUE;
    if (flags)
        *flags = restart ? kStreamPeriodRestart : 0;
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::StopClient(PSTREAMCLIENT client)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_Lock);
    if (!client || !ListContains(UserRunning, client))
        return STATUS_SUCCESS;
    ListRemove(UserRunning, client);
    StreamClient* first = FirstClient(UserRunning);
    if (!first) {
        m_EverRan = FALSE;
        return StopLocked();
    }
    if (SameFormat(first->format, m_CurrentFormat)) {
        m_Owner = first;
        return STATUS_SUCCESS;
    }
    StopLocked();
    CloseLocked();
    m_MsPerTransfer = first->period;
    m_TransfersPerStart = first->value;
    NTSTATUS status = OpenLocked(&first->format, &m_StartValue);
    if (!NT_SUCCESS(status))
        return status;
    m_Owner = first;
    NotifyFormat(m_Owner, TRUE);
    return StartLocked(m_StartValue + 5);
}

// --- open, close, start, stop ------------------------------------------------

NTSTATUS CUSBStream::Open(const WAVEFORMATEXTENSIBLE* format, ULONG* startValue)
{
    CKernelMutexLock lock(m_Lock);
    return OpenLocked(format, startValue);
}

NTSTATUS CUSBStream::Close()
{
    CKernelMutexLock lock(m_Lock);
    return CloseLocked();
}

NTSTATUS CUSBStream::Start(ULONG startValue)
{
    CKernelMutexLock lock(m_Lock);
    return StartLocked(startValue);
}

NTSTATUS CUSBStream::Stop()
{
    CKernelMutexLock lock(m_Lock);
    return StopLocked();
}

VOID CUSBStream::ClearCounters()
{
    m_FractionAccumulator = 0;
    InterlockedExchange(&m_ExtraSamples, 0);
    InterlockedExchange(&m_DropPacket, 0);
}

NTSTATUS CUSBStream::SetEndpointRate(ULONG rate)
{
    UCHAR bytes[3] = {UCHAR(rate), UCHAR(rate >> 8), UCHAR(rate >> 16)};
    URB urb = {};
    UsbBuildVendorClassRequest(&urb, URB_FUNCTION_CLASS_ENDPOINT, USBD_TRANSFER_DIRECTION_OUT, bytes, 3, uac::SET_CUR,
                               kRateControlSelector, m_Endpoints.dataAddress);
    return m_DeviceIo->SubmitUrbSynchronously(&urb);
}

NTSTATUS CUSBStream::SetClockRate(ULONG rate)
{
    UCHAR bytes[4] = {UCHAR(rate), UCHAR(rate >> 8), UCHAR(rate >> 16), UCHAR(rate >> 24)};
    URB urb = {};
    USHORT index = USHORT(m_ClockSourceId << 8 | m_DeviceIo->GetInterfaceNumber());
    UsbBuildVendorClassRequest(&urb, URB_FUNCTION_CLASS_INTERFACE, USBD_TRANSFER_DIRECTION_OUT, bytes, 4, uac::SET_CUR,
                               kRateControlSelector, index);
    return m_DeviceIo->SubmitUrbSynchronously(&urb);
}

NTSTATUS CUSBStream::SelectAlternateSetting(UCHAR alternateSetting)
{
    if (!m_DeviceIo)
        return STATUS_INVALID_DEVICE_STATE;
    const ULONG rate = m_CurrentFormat.Format.nSamplesPerSec;
    NTSTATUS status = STATUS_SUCCESS;
    // The clock runs at the new rate before the interface starts streaming.
    if (alternateSetting && m_ClockSourceId) {
        status = SetClockRate(rate);
        if (!NT_SUCCESS(status))
            return status;
    }
    PUSBD_INTERFACE_INFORMATION information = nullptr;
    status = m_DeviceIo->SelectAlternateSetting(m_InterfaceNumber, alternateSetting, &information);
    if (!NT_SUCCESS(status))
        return status;
    m_Information = alternateSetting ? information : nullptr;
    if (!alternateSetting)
        return STATUS_SUCCESS;
    m_DataPipeIndex = 0xFFFFFFFF;
    m_FeedbackPipeIndex = 0xFFFFFFFF;
    for (ULONG i = 0; information && i < information->NumberOfPipes; ++i) {
        if (information->Pipes[i].EndpointAddress == m_Endpoints.dataAddress)
            m_DataPipeIndex = i;
        else if (m_Endpoints.feedbackAddress && information->Pipes[i].EndpointAddress == m_Endpoints.feedbackAddress)
            m_FeedbackPipeIndex = i;
    }
    if (m_DataPipeIndex == 0xFFFFFFFF)
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    return m_ClockSourceId ? STATUS_SUCCESS : SetEndpointRate(rate);
}

NTSTATUS CUSBStream::SelectZeroBandwidth() { return SelectAlternateSetting(0); }

NTSTATUS CUSBStream::BuildSlots()
{
    for (ULONG i = 0; i < kTransferSlotCount; ++i) {
        auto* slot = static_cast<TransferSlot*>(ExAllocateFromNPagedLookasideList(&m_SlotLookaside));
        if (!slot)
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memset(slot, 0, sizeof(*slot));
        m_Slots[i] = slot;
        slot->number = i;
        slot->stream = this;
        slot->urb = static_cast<PURB>(ExAllocateFromNPagedLookasideList(&m_UrbLookaside));
        slot->data = static_cast<PUCHAR>(ExAllocateFromNPagedLookasideList(&m_DataLookaside));
        if (!slot->urb || !slot->data)
            return STATUS_INSUFFICIENT_RESOURCES;
        NTSTATUS status = m_DeviceIo->AllocateTransferIrp(&slot->irp);
        if (!NT_SUCCESS(status))
            return status;
        IoReuseIrp(slot->irp, STATUS_NOT_SUPPORTED);
        m_FreeSlots[i] = slot;
        m_BusySlots[i] = nullptr;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::OpenLocked(const WAVEFORMATEXTENSIBLE* format, ULONG* startValue)
{
    PAGED_CODE();
    if (m_State != UsbStreamClosed)
        return STATUS_INSUFFICIENT_RESOURCES;
    WAVEFORMATEXTENSIBLE wanted = {};
    ULONG formatBytes = FormatRecordBytes(format);
    if (!formatBytes)
        return STATUS_INVALID_PARAMETER;
    std::memcpy(&wanted, format, formatBytes);
    NTSTATUS status = FindFormat(&wanted);
    if (!NT_SUCCESS(status))
        return status;
    const StreamAltFormat* alt = FindAltFormat(&wanted);
    if (!alt)
        return STATUS_NO_MATCH;
    IUSBDeviceIo* io = nullptr;
    status = m_Adapter->QueryInterface(IID_IUSBDeviceIo, reinterpret_cast<PVOID*>(&io));
    if (!NT_SUCCESS(status))
        return status;
    if (io->IsDeviceGone()) {
        io->Release();
        return STATUS_DEVICE_NOT_CONNECTED;
    }
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    StreamEndpoints endpoints = {};
    status = io->GetConfigurationDescriptor(&configuration);
    if (NT_SUCCESS(status) && !FindStreamEndpoints(configuration, m_InterfaceNumber, alt->alternateSetting,
                                                   m_Direction == StreamCapture, &endpoints))
        status = STATUS_DEVICE_CONFIGURATION_ERROR;
    ULONG packetsPerMs = NT_SUCCESS(status) ? PacketsPerMillisecond(io->IsHighSpeed(), endpoints.dataInterval) : 0;
    if (NT_SUCCESS(status) && !packetsPerMs)
        status = STATUS_NOT_SUPPORTED;
    if (!NT_SUCCESS(status)) {
        io->Release();
        return status;
    }
    m_DeviceIo = io;
    m_Endpoints = endpoints;
    m_PacketsPerMs = packetsPerMs;
    m_MaxPacketBytes = endpoints.dataMaxPacket;
    m_CurrentFormat = alt->format;
    m_CurrentAlternate = alt->alternateSetting;
    m_SubslotBytes = alt->subslotBytes;
    m_Rate = m_CurrentFormat.Format.nSamplesPerSec;
    if (m_MsPerTransfer == 0 || m_MsPerTransfer > kMaxMsPerTransfer)
        m_MsPerTransfer = kDefaultMsPerTransfer;
    if (m_TransfersPerStart == 0 || m_TransfersPerStart > kTransferSlotCount)
        m_TransfersPerStart = kDefaultTransfersPerStart;

    ULONG urbBytes = 0, dataBytes = 0;
    status = SizeTransfers(endpoints, &urbBytes, &dataBytes);
    if (NT_SUCCESS(status)) {
        m_UrbBytes = urbBytes;
        m_DataBytes = dataBytes;
        ExInitializeNPagedLookasideList(&m_UrbLookaside, nullptr, nullptr, 0, urbBytes, kUrbTag, kLookasideDepth);
        ExInitializeNPagedLookasideList(&m_DataLookaside, nullptr, nullptr, 0, dataBytes, kUrbTag, kLookasideDepth);
        ExInitializeNPagedLookasideList(&m_SlotLookaside, nullptr, nullptr, 0, sizeof(TransferSlot), kUrbTag,
                                        kLookasideDepth);
        m_LookasidesReady = TRUE;
        status = BuildSlots();
    }
    if (NT_SUCCESS(status)) {
        ULONG block = m_CurrentFormat.Format.nBlockAlign;
        ULONG bytes = (m_CurrentFormat.Format.nAvgBytesPerSec + 24) / 25;
        m_SampleBufferBytes = (bytes + block - 1) / block * block;
        m_SampleBuffer =
            static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, m_SampleBufferBytes, kSampleBufferTag));
        if (!m_SampleBuffer)
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status))
        status = AllocateProcessingBuffers();
    if (NT_SUCCESS(status))
        status = SelectAlternateSetting(m_CurrentAlternate);
    if (NT_SUCCESS(status))
        status = OpenVariant();
    if (NT_SUCCESS(status)) {
        ClearCounters();
        ULONG frame = 0;
        if (NT_SUCCESS(m_DeviceIo->GetCurrentFrameNumber(&frame)))
            m_NextStartFrame = frame + 2;
        m_StartValue = frame;
        if (startValue)
            *startValue = frame;
        InterlockedExchange(&m_State, UsbStreamOpen);
        return STATUS_SUCCESS;
    }
    // Undo everything the open made.
    InterlockedExchange(&m_State, UsbStreamOpen);
    CloseLocked();
    return status;
}

NTSTATUS CUSBStream::CloseLocked()
{
    PAGED_CODE();
    if (m_State == UsbStreamRunning)
        StopLocked();
    if (m_State != UsbStreamOpen)
        return STATUS_SUCCESS;
    NTSTATUS status = SelectAlternateSetting(0);
    CloseVariant();
    FreeTransferSlots();
    InterlockedExchange(&m_State, UsbStreamClosed);
    if (m_LookasidesReady) {
        ExDeleteNPagedLookasideList(&m_UrbLookaside);
        ExDeleteNPagedLookasideList(&m_DataLookaside);
        ExDeleteNPagedLookasideList(&m_SlotLookaside);
        m_LookasidesReady = FALSE;
    }
    if (m_SampleBuffer)
        ExFreePoolWithTag(m_SampleBuffer, kSampleBufferTag);
    m_SampleBuffer = nullptr;
    m_Information = nullptr;
    m_CurrentFormat = {};
    BOOLEAN gone = m_DeviceGone || (m_DeviceIo && m_DeviceIo->IsDeviceGone());
    if (m_DeviceIo)
        m_DeviceIo->Release();
    m_DeviceIo = nullptr;
    return gone ? STATUS_SUCCESS : status;
}

NTSTATUS CUSBStream::FreeTransferSlots()
{
    for (ULONG i = 0; i < kTransferSlotCount; ++i) {
        if (m_Slots[i])
            ReleaseSlot(m_Slots[i]);
        m_Slots[i] = nullptr;
        m_FreeSlots[i] = nullptr;
        m_BusySlots[i] = nullptr;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::StartLocked(ULONG startValue)
{
    if (m_State != UsbStreamOpen)
        return STATUS_INVALID_DEVICE_STATE;
    m_StartValue = startValue;
    InterlockedExchange(&m_Request, UsbRequestNone);
    KeClearEvent(&m_WorkEvent);
    InterlockedExchange(&m_State, UsbStreamRunning);
    for (ULONG i = 0; i < m_TransfersPerStart; ++i) {
        NTSTATUS status = SendStreamUrb();
        if (status == STATUS_BUFFER_TOO_SMALL)
            break;
        if (!NT_SUCCESS(status)) {
            InterlockedExchange(&m_State, UsbStreamOpen);
            WaitForIdle();
            return status;
        }
    }
    return STATUS_SUCCESS;
}

BOOLEAN CUSBStream::WaitForIdle()
{
    // The idle event may be set a moment before a racing send counts
    // itself; the count decides.
    for (ULONG waited = 0; waited <= kIdleWaitMs; waited += 10) {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -LONGLONG(10) * 10000;
        KeWaitForSingleObject(&m_IdleEvent, Executive, KernelMode, FALSE, &timeout);
        if (m_Outstanding == 0)
            return TRUE;
        if (waited == kIdleWaitMs / 2)
            AbortPipe();
    }
    DbgPrint("CUSBStream::WaitForIdle %ld transfers still outstanding\n", m_Outstanding);
    return FALSE;
}

NTSTATUS CUSBStream::StopLocked()
{
    if (m_State != UsbStreamRunning)
        return STATUS_SUCCESS;
    InterlockedExchange(&m_State, UsbStreamOpen);
    WaitForIdle();
    ResetProcessingNodes();
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::RestartLocked()
{
    NTSTATUS status = SelectAlternateSetting(m_CurrentAlternate);
    if (!NT_SUCCESS(status))
        return status;
    ClearCounters();
    ULONG frame = 0;
    if (NT_SUCCESS(m_DeviceIo->GetCurrentFrameNumber(&frame)))
        m_NextStartFrame = frame + 2;
    InterlockedExchange(&m_Request, UsbRequestNone);
    KeClearEvent(&m_WorkEvent);
    for (ULONG i = 0; i < m_TransfersPerStart && m_State == UsbStreamRunning; ++i) {
        status = SendStreamUrb();
        if (status == STATUS_BUFFER_TOO_SMALL)
            return STATUS_SUCCESS;
        if (!NT_SUCCESS(status))
            return status;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CUSBStream::Restart()
{
    CKernelMutexLock lock(m_Lock);
    return RestartLocked();
}

NTSTATUS CUSBStream::RecoverFromError()
{
    CKernelMutexLock lock(m_Lock);
    return RecoverLocked();
}

NTSTATUS CUSBStream::RecoverLocked()
{
    static const char kName[] = "CUSBStream::RecoverFromError";
    const char* side = m_Direction == StreamCapture ? "Capture" : "Render";
    DbgPrint("Enter %s\n", kName);
    WaitForIdle();
    InterlockedExchange(&m_Request, UsbRequestNone);
    ++m_Counters.recoveries;
    NTSTATUS status = STATUS_SUCCESS;
    if (!m_DeviceIo || m_DeviceGone || m_DeviceIo->IsDeviceGone()) {
        InterlockedExchange(&m_DeviceGone, 1);
        status = STATUS_DEVICE_NOT_CONNECTED;
        DbgPrint("Leave %s ntStatus = %x\n", kName, status);
        return status;
    }
    ULONG attempt = 0;
    for (; attempt < kZeroBandwidthRetries; ++attempt) {
        status = SelectAlternateSetting(0);
        if (NT_SUCCESS(status))
            break;
        DelayMs(kZeroBandwidthRetryMs);
    }
    if (attempt == kZeroBandwidthRetries) {
        status = m_DeviceIo->CyclePort();
        ++m_Counters.portCycles;
        DbgPrint("%s %s ReCyclicPort lCount == %d\n", kName, side, int(attempt));
    } else {
        NotifyFormat(m_Owner, TRUE);
        status = RestartLocked();
        DbgPrint("%s %s RecoverStart = %x\n", kName, side, status);
        if (!NT_SUCCESS(status)) {
            m_DeviceIo->CyclePort();
            ++m_Counters.portCycles;
            DbgPrint("%s %s ReCyclicPort\n", kName, side);
        }
    }
    DbgPrint("Leave %s ntStatus = %x\n", kName, status);
    return status;
}

VOID CUSBStream::CyclicControlThread()
{
    PVOID objects[2] = {&m_WorkEvent, &m_StopEvent};
    KWAIT_BLOCK waitBlocks[2];
    for (;;) {
        NTSTATUS wait =
            KeWaitForMultipleObjects(2, objects, WaitAny, Executive, KernelMode, FALSE, nullptr, waitBlocks);
        if (wait != STATUS_WAIT_0)
            break;
        CKernelMutexLock lock(m_Lock);
        if (m_State != UsbStreamRunning)
            continue;
        LONG request = InterlockedExchange(&m_Request, UsbRequestNone);
        if (request == UsbRequestSend) {
            while (m_State == UsbStreamRunning && NT_SUCCESS(SendStreamUrb()))
                ;
        } else if (request == UsbRequestRecover) {
            InterlockedExchange(&m_Request, UsbRequestRecover);
            if (RecoverLocked() == STATUS_DEVICE_NOT_CONNECTED)
                KeSetEvent(&m_StopEvent, 0, FALSE);
        }
    }
    KeSetEvent(&m_ExitEvent, 0, FALSE);
    PsTerminateSystemThread(STATUS_SUCCESS);
}

NTSTATUS CUSBStream::AbortPipe()
{
    if (!m_DeviceIo || !m_Information || m_DataPipeIndex >= m_Information->NumberOfPipes)
        return STATUS_INVALID_DEVICE_STATE;
    URB urb = {};
    urb.UrbPipeRequest.Hdr.Length = sizeof(_URB_PIPE_REQUEST);
    urb.UrbPipeRequest.Hdr.Function = URB_FUNCTION_ABORT_PIPE;
    urb.UrbPipeRequest.PipeHandle = m_Information->Pipes[m_DataPipeIndex].PipeHandle;
    return m_DeviceIo->SubmitUrbSynchronously(&urb);
}

NTSTATUS CUSBStream::ForwardContentId(ULONG contentId)
{
    IAudioHal* hal = nullptr;
    if (!m_Adapter || !NT_SUCCESS(m_Adapter->QueryInterface(IID_IAudioHal, reinterpret_cast<PVOID*>(&hal))))
        return STATUS_UNSUCCESSFUL;
    DRMFORWARD forward = {};
    forward.DeviceObject = hal->GetDeviceObject();
    hal->Release();
    return PcForwardContentToDeviceObject(contentId, nullptr, &forward);
}

// --- slots -------------------------------------------------------------------

TransferSlot* CUSBStream::TakeSlot()
{
    KIRQL irql;
    KeAcquireSpinLock(&m_SlotLock, &irql);
    TransferSlot* taken = nullptr;
    for (ULONG i = 0; i < kTransferSlotCount && !taken; ++i) {
        TransferSlot* free = m_FreeSlots[i];
        if (m_BusySlots[i] || !free)
            continue;
        if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&m_BusySlots[i]), free, nullptr) ==
            nullptr) {
            m_FreeSlots[i] = nullptr;
            taken = free;
        }
    }
    KeReleaseSpinLock(&m_SlotLock, irql);
    return taken;
}

VOID CUSBStream::ReturnSlot(TransferSlot* slot)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_SlotLock, &irql);
    m_FreeSlots[slot->number] = slot;
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&m_BusySlots[slot->number]), nullptr);
    IoReuseIrp(slot->irp, STATUS_NOT_SUPPORTED);
    KeReleaseSpinLock(&m_SlotLock, irql);
}

VOID CUSBStream::ReleaseSlot(TransferSlot* slot)
{
    if (slot->data)
        ExFreeToNPagedLookasideList(&m_DataLookaside, slot->data);
    if (slot->urb)
        ExFreeToNPagedLookasideList(&m_UrbLookaside, slot->urb);
    if (slot->irp)
        IoFreeIrp(slot->irp);
    ExFreeToNPagedLookasideList(&m_SlotLookaside, slot);
}

NTSTATUS CUSBStream::TransferCompletionRoutine(PDEVICE_OBJECT deviceObject, PIRP irp, PVOID context)
{
    auto* slot = static_cast<TransferSlot*>(context);
    return slot->stream->CompleteTransfer(deviceObject, irp, slot);
}

VOID CUSBStream::PrepareTransferIrp(TransferSlot* slot)
{
    m_DeviceIo->PrepareUrbIrp(slot->irp, slot->urb);
    IoSetCompletionRoutine(slot->irp, TransferCompletionRoutine, slot, TRUE, TRUE, TRUE);
    AddRef();
    if (InterlockedIncrement(&m_Outstanding) == 1)
        KeClearEvent(&m_IdleEvent);
    ++m_Counters.transfersSent;
}

VOID CUSBStream::EndOutstandingTransfer()
{
    // The owner waits for the idle event before it lets the stream go, so
    // the reference the IRP held is never the last; after the event is
    // set nothing of the stream may be touched.
    Release();
    if (InterlockedDecrement(&m_Outstanding) == 0)
        KeSetEvent(&m_IdleEvent, 0, FALSE);
}

VOID CUSBStream::RequestRecovery()
{
    if (InterlockedExchange(&m_Request, UsbRequestRecover) != UsbRequestRecover)
        KeSetEvent(&m_WorkEvent, 8, FALSE);
}
