/*
 * Keeps what one audio stream offers the system and puts it into or takes it out of the Windows
 * audio stack. Init must succeed first, since it makes the lists the other methods work on. Units
 * and formats are attached next, then SetTopology and SetMiniportCreator supply what
 * InstallSubdevice needs to build and register a wave port. InstallSubdevice itself turns into a
 * removal when the device-side jacks are unplugged. Separately, ProcessBuffer runs sample data
 * through the attached nodes in place, using the planar blocks AllocateProcessingBuffers made
 * beforehand.
 */
#include "StreamEngine.h"

#include "EndpointType.h"
#include "StreamTerminal.h"
#include "base/wformat.h"
#include "base/wstring.h"

#include <cstring>

namespace {

// Room for the longest accepted name plus its terminating zero, so SetName can write the
// terminator at index kStreamNameMaxChars.
constexpr ULONG kNameBytes = (kStreamNameMaxChars + 1) * sizeof(WCHAR);
// Position of the byte tested in each jack record; IsAnyTerminalConnected takes any nonzero value
// there as plugged.
constexpr ULONG kJackConnectedOffset = 28;
// Bounds the record buffer allocated for a terminal; a larger count is not read at all.
constexpr ULONG kMaxJacks = 64;
// The pin of the wave filter that is joined to the topology filter. Install and remove must name
// the same pin, or the connection cannot be found again.
constexpr ULONG kBridgePin = 1;

}  // namespace

ULONG FormatRecordBytes(const WAVEFORMATEXTENSIBLE* format)
{
    // A null format yields 0 as well, which is how AddFormat and FindFormat turn away a null
    // argument without a test of their own.
    if (!format || format->Format.cbSize > kMaxFormatExtraBytes)
        return 0;
    return sizeof(WAVEFORMATEX) + format->Format.cbSize;
}

// Reduces both ways of naming a format to one GUID, so the PCM and float tests need a single
// comparison.
static GUID SubFormatOf(const WAVEFORMATEXTENSIBLE* format)
{
    // The sub-format lies in the extra bytes, so it is read only when cbSize covers them. An
    // extensible tag with a smaller cbSize falls through and yields a GUID starting with 0xFFFE,
    // which is neither PCM nor float.
    if (format->Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->Format.cbSize >= kMaxFormatExtraBytes)
        return format->SubFormat;
    // The standard sub-format GUIDs for plain tags differ only in their first field, which holds
    // the tag. Tag 1 therefore gives the PCM GUID and tag 3 the IEEE float GUID.
    GUID g = KSDATAFORMAT_SUBTYPE_PCM;
    g.Data1 = format->Format.wFormatTag;
    return g;
}

BOOLEAN IsPcmFormat(const WAVEFORMATEXTENSIBLE* format)
{
    return format && SubFormatOf(format) == KSDATAFORMAT_SUBTYPE_PCM ? TRUE : FALSE;
}

BOOLEAN IsFloatFormat(const WAVEFORMATEXTENSIBLE* format)
{
    return format && SubFormatOf(format) == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT ? TRUE : FALSE;
}

CStreamEngine::CStreamEngine(PUNKNOWN outerUnknown) : CUnknown(outerUnknown) {}

// Must run where a thread may sleep, because it can wait for the user lists to drain. The pointers
// are tested for null, as Init may have failed or never run.
CStreamEngine::~CStreamEngine()
{
    PVOID entry = nullptr;
    // A unit that is also a processing node is in both lists with a separate reference in each, so
    // both lists must release it.
    if (m_ProcessingNodes) {
        while (m_ProcessingNodes->RemoveHead(&entry))
            static_cast<IStreamProcessingNode*>(entry)->Release();
        delete m_ProcessingNodes;
    }
    if (m_ProcessingWork)
        ExFreePoolWithTag(m_ProcessingWork, kStreamTag);
    if (m_ChannelBlocks) {
        // Blocks are tested one by one because AllocateProcessingBuffers keeps a partial set when
        // memory runs out.
        for (ULONG c = 0; c < kStreamProcessingMaxChannels; ++c)
            if (m_ChannelBlocks[c])
                ExFreePoolWithTag(m_ChannelBlocks[c], kStreamTag);
        ExFreePoolWithTag(m_ChannelBlocks, kStreamTag);
    }
    if (m_Units) {
        while (m_Units->RemoveHead(&entry))
            static_cast<IUACNode*>(entry)->Release();
        delete m_Units;
    }
    FreeFormatList(m_Formats);
    // The 2-channel list shares the records of the list of all formats.
    delete m_StereoFormats;
    // The entries belong to the users and are not released here, only waited for. With 40 steps of
    // 50 ms, each list gets about 2 s, so the three together can hold up the destructor for about
    // 6 s.
    for (ULONG i = 0; i < UserListCount; ++i) {
        CObjectList* list = m_UserLists[i];
        if (!list)
            continue;
        // Users leave on their own threads; give them a bounded time, then
        // report the stragglers rather than hang the removal.
        for (ULONG step = 0; !list->IsEmpty() && step < kUserListWaitSteps; ++step) {
            LARGE_INTEGER delay;
            // A negative value is a relative time in units of 100 ns: 50 ms becomes -500000.
            delay.QuadPart = -LONGLONG(kUserListWaitStepMs) * 10000;
            KeDelayExecutionThread(KernelMode, FALSE, &delay);
        }
        if (!list->IsEmpty())
            DbgPrint("CStreamEngine::~CStreamEngine user list %lu still holds %ld entries\n", i, list->GetCount());
        delete list;
    }
    if (m_Name)
        ExFreePoolWithTag(m_Name, kStreamTag);
    if (m_CallbackObject)
        ObDereferenceObject(m_CallbackObject);
    if (m_WavePort)
        m_WavePort->Release();
    // m_TopologyConnection has no release to match, since SetTopology keeps that pointer without a
    // reference.
    if (m_TopologyPort)
        m_TopologyPort->Release();
}

NTSTATUS CStreamEngine::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualIID(iid, IID_IUnknown)) {
        *object = GetNonDelegatingUnknown();
    } else if (IsEqualIID(iid, IID_IStreamEngine)) {
        *object = static_cast<IStreamEngine*>(this);
    } else {
        *object = nullptr;
        return STATUS_INVALID_PARAMETER;
    }
    // The reference is taken through the pointer being handed out, so a request for IUnknown
    // counts on the non-delegating unknown and one for IStreamEngine goes through the delegating
    // one.
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CStreamEngine::CreateCallbackObject()
{
    WCHAR name[64];
    // The object's own address makes the name distinct among live engines, so two streams never
    // share one callback object. The fixed part is 26 characters, which leaves ample room in 64
    // for a 64-bit address.
    kx::FormatWide(name, 64, u"\\Callback\\StreamEngineAddr%p", static_cast<void*>(this));
    UNICODE_STRING callbackName;
    RtlInitUnicodeString(&callbackName, name);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &callbackName, OBJ_PERMANENT | OBJ_CASE_INSENSITIVE, nullptr, nullptr);
    // The first TRUE creates the object if it does not exist, the second lets several clients
    // register on it at once.
    return ExCreateCallback(&m_CallbackObject, &attributes, TRUE, TRUE);
}

NTSTATUS CStreamEngine::Init(ULONG direction)
{
    PAGED_CODE();
    // Any value other than StreamCapture is stored as render, so the rest of the class can treat
    // the direction as a choice of two.
    m_Direction = direction == StreamCapture ? StreamCapture : StreamRender;
    CObjectList** lists[] = {&m_ProcessingNodes, &m_Units,         &m_Formats,      &m_StereoFormats,
                             &m_UserLists[0],    &m_UserLists[1], &m_UserLists[2]};
    NTSTATUS status = STATUS_SUCCESS;
    // The loop goes on after a failed allocation; the cleanup below copes with a mix of null and
    // valid entries because deleting null does nothing.
    for (CObjectList** list : lists) {
        *list = new (NonPagedPool, kStreamTag) CObjectList;
        if (!*list)
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status)) {
        m_Name = static_cast<PWSTR>(ExAllocatePoolWithTag(NonPagedPool, kNameBytes, kStreamTag));
        if (m_Name)
            m_Name[0] = 0;
        else
            status = STATUS_INSUFFICIENT_RESOURCES;
    }
    if (NT_SUCCESS(status))
        status = CreateCallbackObject();
    // A failed Init puts the pointers back to null, the state before the call. Methods that test
    // their list then refuse, and the destructor has nothing to free twice.
    if (!NT_SUCCESS(status)) {
        for (CObjectList** list : lists) {
            delete *list;
            *list = nullptr;
        }
        if (m_Name)
            ExFreePoolWithTag(m_Name, kStreamTag);
        m_Name = nullptr;
        m_CallbackObject = nullptr;
    }
    return status;
}

// Works the type out from the attached units on each call and caches nothing, so the answer can
// change when a unit reports a new output type. ChosenFormatList depends on this.
ULONG CStreamEngine::GetEndpointType()
{
    if (!m_Units)
        return EndpointStream;
    ULONG answer = EndpointStream;
    ULONG terminals = 0;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_Units->GetHeadPosition(); m_Units->GetNext(&pos, &entry);) {
        auto* unit = static_cast<IUACNode*>(entry);
        ULONG kind = unit->GetType();
        ULONG type = EndpointStream;
        if (m_Direction == StreamRender) {
            if (kind == UacNodeOutputType) {
                IUACOutputType* output = nullptr;
                if (NT_SUCCESS(unit->QueryInterface(IID_IUACOutputType, reinterpret_cast<PVOID*>(&output)))) {
                    NTSTATUS status = output->GetOutputType(&type);
                    output->Release();
                    // A unit that can report the selected output outranks the terminals and ends
                    // the search at once. If it fails to answer, the loop goes on and a terminal
                    // decides.
                    if (NT_SUCCESS(status))
                        return type;
                }
            } else if (kind == UacNodeOutputTerminal) {
                // A streaming output terminal the playback reaches is a
                // capture stream's (a loopback), not this endpoint's.
                IUACTerminal* terminal = nullptr;
                if (NT_SUCCESS(unit->QueryInterface(IID_IUACTerminal, reinterpret_cast<PVOID*>(&terminal)))) {
                    // No early return here: an output type unit later in the list must still get
                    // its say. Among several non-streaming terminals the last one wins.
                    if (NT_SUCCESS(terminal->GetEndpointType(&type)) && type != EndpointStream)
                        answer = type;
                    terminal->Release();
                }
            }
        } else if (kind == UacNodeInputTerminal) {
            IUACTerminal* terminal = nullptr;
            if (!NT_SUCCESS(unit->QueryInterface(IID_IUACTerminal, reinterpret_cast<PVOID*>(&terminal))))
                continue;
            if (NT_SUCCESS(terminal->GetEndpointType(&type)) && type != EndpointStream) {
                ++terminals;
                if (terminals == 1 || (answer == EndpointSpdif && type != EndpointSpdif))
                    answer = type;
            }
            terminal->Release();
        }
    }
    // Two or more real inputs have no single type to report, so a microphone together with a line
    // input, for example, is presented as a general recording endpoint.
    if (m_Direction == StreamCapture && terminals >= 2)
        return EndpointRecording;
    return answer;
}

NTSTATUS CStreamEngine::SetName(PCWSTR name)
{
    if (!name || !m_Name)
        return STATUS_INVALID_PARAMETER;
    // Looking one character past the limit tells a name that just fits from one that is too long.
    // An overlong name is refused whole and the old name stays.
    size_t length = kx::WideLengthBounded(name, kStreamNameMaxChars + 1);
    if (length > kStreamNameMaxChars)
        return STATUS_INVALID_PARAMETER;
    std::memcpy(m_Name, name, length * sizeof(WCHAR));
    m_Name[length] = 0;
    return STATUS_SUCCESS;
}

// The caller's buffer must hold kStreamNameMaxChars + 1 characters; its size is not passed and
// cannot be checked.
NTSTATUS CStreamEngine::GetName(PWSTR name)
{
    if (!name || !m_Name)
        return STATUS_INVALID_PARAMETER;
    size_t length = kx::WideLengthBounded(m_Name, kStreamNameMaxChars);
    std::memcpy(name, m_Name, length * sizeof(WCHAR));
    name[length] = 0;
    return STATUS_SUCCESS;
}

// Picks the list that GetFormatCount and GetFormat expose. An index is only meaningful while the
// endpoint type stays the same, since a switch from speakers to headphones can swap the list
// between two calls.
CObjectList* CStreamEngine::ChosenFormatList()
{
    if (m_Direction == StreamCapture)
        return m_Formats;
    switch (GetEndpointType()) {
    case EndpointHeadphones:
    case EndpointSpdif:
    case EndpointHeadset:
    case EndpointFrontHeadphones:
        // Stereo endpoints use the two-channel formats; a device that has
        // none (a surround headset switched to headphones) keeps its own.
        if (m_StereoFormats && m_StereoFormats->GetCount() > 0)
            return m_StereoFormats;
        return m_Formats;
    default:
        return m_Formats;
    }
}

ULONG CStreamEngine::GetFormatCount()
{
    CObjectList* list = ChosenFormatList();
    return list ? ULONG(list->GetCount()) : 0;
}

NTSTATUS CStreamEngine::GetFormat(ULONG index, WAVEFORMATEXTENSIBLE* format)
{
    CObjectList* list = ChosenFormatList();
    if (!list)
        return STATUS_UNSUCCESSFUL;
    PVOID entry = nullptr;
    // GetAt takes a signed index, so values above 0x7FFFFFFF are refused before the cast could
    // make them negative.
    if (!format || index > 0x7FFFFFFF || !list->GetAt(LONG(index), &entry))
        return STATUS_INVALID_PARAMETER;
    // Copying the full record is within bounds even for a plain format, because AddFormat
    // allocates each record at full size and zeroes the part the format did not fill.
    std::memcpy(format, entry, sizeof(WAVEFORMATEXTENSIBLE));
    return STATUS_SUCCESS;
}

ULONG CStreamEngine::GetUnitCount() { return m_Units ? ULONG(m_Units->GetCount()) : 0; }

// The unit is returned without an added reference; the stream's own reference keeps it alive, so
// the caller must not release it.
NTSTATUS CStreamEngine::GetUnit(ULONG index, IUACNode** unit)
{
    if (!m_Units)
        return STATUS_UNSUCCESSFUL;
    PVOID entry = nullptr;
    if (!unit || index > 0x7FFFFFFF || !m_Units->GetAt(LONG(index), &entry))
        return STATUS_INVALID_PARAMETER;
    *unit = static_cast<IUACNode*>(entry);
    return STATUS_SUCCESS;
}

// InstallSubdevice refuses to run until a creator is stored. The class id is used both to make the
// port and to tell the creator which kind of miniport is wanted.
NTSTATUS CStreamEngine::SetMiniportCreator(PSTREAM_MINIPORT_CREATOR creator, REFCLSID portClassId)
{
    if (!creator)
        return STATUS_NO_SUCH_DEVICE;
    m_MiniportCreator = creator;
    m_PortClassId = portClassId;
    return STATUS_SUCCESS;
}

NTSTATUS CStreamEngine::SetTopology(PPORT topologyPort, PUNKNOWN topologyMiniport)
{
    if (!topologyPort || !topologyMiniport)
        return STATUS_NO_SUCH_DEVICE;
    if (m_TopologyPort)
        m_TopologyPort->Release();
    m_TopologyPort = topologyPort;
    m_TopologyPort->AddRef();
    ISubdeviceConnection* connection = nullptr;
    NTSTATUS status =
        topologyMiniport->QueryInterface(IID_ISubdeviceConnection, reinterpret_cast<PVOID*>(&connection));
    // Cleared before the result is looked at, so a failed query leaves no pointer into the
    // previous topology miniport, and InstallSubdevice then refuses.
    m_TopologyConnection = nullptr;
    if (NT_SUCCESS(status)) {
        // Uncounted: the topology port keeps its miniport alive.
        m_TopologyConnection = connection;
        connection->Release();
    }
    return status;
}

// Walks the list without testing m_Units for null, so the caller has to do that first, as
// InstallSubdevice does.
BOOLEAN CStreamEngine::IsAnyTerminalConnected()
{
    ULONG deviceSide = m_Direction == StreamRender ? UacNodeOutputTerminal : UacNodeInputTerminal;
    BOOLEAN connected = FALSE;
    // A stream whose only terminals on that side stream themselves (a
    // capture that records the playback) has no jack to be unplugged.
    BOOLEAN anyDeviceTerminal = FALSE;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_Units->GetHeadPosition(); !connected && m_Units->GetNext(&pos, &entry);) {
        auto* unit = static_cast<IUACNode*>(entry);
        if (unit->GetType() != deviceSide)
            continue;
        IUACTerminal* terminal = nullptr;
        if (!NT_SUCCESS(unit->QueryInterface(IID_IUACTerminal, reinterpret_cast<PVOID*>(&terminal))))
            continue;
        ULONG type = EndpointStream, jacks = 0;
        if (NT_SUCCESS(terminal->GetEndpointType(&type)) && type != EndpointStream)
            anyDeviceTerminal = TRUE;
        if (type != EndpointStream && NT_SUCCESS(terminal->GetJackCount(&jacks))) {
            // A terminal that reports no jacks cannot be unplugged and counts as connected. If the
            // count or the records cannot be obtained, the terminal does not count as connected,
            // but it has still been noted as a device terminal.
            if (jacks == 0) {
                connected = TRUE;
            } else if (jacks <= kMaxJacks) {
                ULONG bytes = jacks * kUacJackRecordBytes;
                auto* records = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, bytes, kStreamTag));
                if (records && NT_SUCCESS(terminal->GetJacks(bytes, records)))
                    for (ULONG j = 0; j < jacks && !connected; ++j)
                        connected = records[j * kUacJackRecordBytes + kJackConnectedOffset] ? TRUE : FALSE;
                if (records)
                    ExFreePoolWithTag(records, kStreamTag);
            }
        }
        terminal->Release();
    }
    // For example, a capture stream whose only input terminal is a streaming one leaves both flags
    // FALSE and yields TRUE, while one real microphone with an empty jack yields FALSE.
    return connected || !anyDeviceTerminal;
}

// Can be called again whenever a jack changes: it publishes the stream, leaves a published one
// alone, or withdraws it when nothing is plugged. Success therefore does not by itself mean that a
// wave port exists.
NTSTATUS CStreamEngine::InstallSubdevice(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN adapter)
{
    PAGED_CODE();
    if (!m_MiniportCreator || !m_Units)
        return STATUS_UNSUCCESSFUL;
    if (!IsAnyTerminalConnected())
        return RemoveSubdevice(deviceObject);
    // The jack test has to come before this one, otherwise a published stream could not be
    // withdrawn through this path.
    if (m_WavePort)
        return STATUS_SUCCESS;
    if (!adapter || !m_TopologyConnection || !m_TopologyPort)
        return STATUS_UNSUCCESSFUL;

    IAudioHal* hal = nullptr;
    NTSTATUS status = adapter->QueryInterface(IID_IAudioHal, reinterpret_cast<PVOID*>(&hal));
    if (!NT_SUCCESS(status))
        return STATUS_UNSUCCESSFUL;
    ULONG index = 0, count = hal->GetStreamCount();
    // The miniport creator identifies the stream by its index in the adapter's list, so the engine
    // looks itself up by address. A failed GetStream sets the index to count, which the test after
    // the loop treats as not found.
    for (; index < count; ++index) {
        IStreamEngine* stream = nullptr;
        if (!NT_SUCCESS(hal->GetStream(index, &stream))) {
            index = count;
            break;
        }
        if (stream == static_cast<IStreamEngine*>(this))
            break;
    }
    hal->Release();
    if (index >= count)
        return STATUS_UNSUCCESSFUL;

    // A stream the topology has no pin for is refused before its port is
    // made: an initialised port is held by its miniport until its
    // subdevice is unregistered, so a port that never registers would leak
    // with everything it holds (the adapter among them).
    ULONG bridged = 0;
    FindStreamTerminal(this, m_Direction == StreamCapture, &bridged);
    if (!NT_SUCCESS(m_TopologyConnection->GetConnectionPin(&bridged)))
        return STATUS_UNSUCCESSFUL;
    PPORT port = nullptr;
    status = PcNewPort(&port, m_PortClassId);
    if (!NT_SUCCESS(status))
        return status;
    PUNKNOWN miniport = nullptr;
    status = m_MiniportCreator(&miniport, m_PortClassId, nullptr, NonPagedPool, index);
    if (NT_SUCCESS(status))
        status = port->Init(deviceObject, irp, miniport, adapter, nullptr);
    PWSTR name = nullptr;
    ULONG pin = 0;
    // The name and the pin come from the new miniport, so they can be asked for only once the port
    // has initialised it.
    if (NT_SUCCESS(status)) {
        ISubdeviceConnection* connection = nullptr;
        status = miniport->QueryInterface(IID_ISubdeviceConnection, reinterpret_cast<PVOID*>(&connection));
        if (NT_SUCCESS(status)) {
            status = connection->GetSubdeviceName(&name);
            if (NT_SUCCESS(status))
                status = connection->GetConnectionPin(&pin);
            connection->Release();
        }
    }
    // The same variable goes in as the value the miniport gave and comes out as the pin of the
    // topology filter to connect to.
    if (NT_SUCCESS(status))
        status = m_TopologyConnection->GetConnectionPin(&pin);
    if (NT_SUCCESS(status))
        status = PcRegisterSubdevice(deviceObject, name, port);
    // Dropped on success and failure alike, but only after registration has used the name the
    // miniport supplied. An initialised port holds its own reference.
    if (miniport)
        miniport->Release();
    if (!NT_SUCCESS(status)) {
        port->Release();
        return status;
    }
    // The creation reference of the port passes to the member here, and RemoveSubdevice or the
    // destructor gives it up. The pin is stored because removal must name the same connection.
    m_WavePort = port;
    m_TopologyPin = pin;
    // A connection is registered in the direction the audio flows: from wave to topology for
    // playback, from topology to wave for capture.
    if (m_Direction == StreamRender)
        return PcRegisterPhysicalConnection(deviceObject, m_WavePort, kBridgePin, m_TopologyPort, pin);
    return PcRegisterPhysicalConnection(deviceObject, m_TopologyPort, pin, m_WavePort, kBridgePin);
}

NTSTATUS CStreamEngine::RemoveSubdevice(PDEVICE_OBJECT deviceObject)
{
    PAGED_CODE();
    if (!m_WavePort)
        return STATUS_SUCCESS;
    // Source and target must mirror the order used by InstallSubdevice, as the connection is
    // identified by both ends and their pins.
    PUNKNOWN from = m_Direction == StreamRender ? static_cast<PUNKNOWN>(m_WavePort) : m_TopologyPort;
    PUNKNOWN to = m_Direction == StreamRender ? static_cast<PUNKNOWN>(m_TopologyPort) : m_WavePort;
    ULONG fromPin = m_Direction == StreamRender ? kBridgePin : m_TopologyPin;
    ULONG toPin = m_Direction == StreamRender ? m_TopologyPin : kBridgePin;
    if (!from || !to)
        return STATUS_UNSUCCESSFUL;
    IUnregisterPhysicalConnection* connections = nullptr;
    NTSTATUS status =
        from->QueryInterface(IID_IUnregisterPhysicalConnection, reinterpret_cast<PVOID*>(&connections));
    if (!NT_SUCCESS(status))
        return status;
    IUnregisterSubdevice* subdevices = nullptr;
    // Both interfaces are obtained before anything is undone, so a port that lacks one of them
    // leaves the stream fully published.
    status = m_WavePort->QueryInterface(IID_IUnregisterSubdevice, reinterpret_cast<PVOID*>(&subdevices));
    if (NT_SUCCESS(status)) {
        // The connection goes first, while both filters are still registered; the subdevice
        // follows only if that worked.
        status = connections->UnregisterPhysicalConnection(deviceObject, from, fromPin, to, toPin);
        if (NT_SUCCESS(status))
            status = subdevices->UnregisterSubdevice(deviceObject, m_WavePort);
        subdevices->Release();
    }
    connections->Release();
    // m_WavePort marks the stream as published, so it is cleared only after both steps succeeded.
    if (NT_SUCCESS(status)) {
        m_WavePort->Release();
        m_WavePort = nullptr;
    }
    return status;
}

// The argument is both input and output: a plain format that matches is completed from the stored
// record. The search covers the list of all formats, not just the one ChosenFormatList would
// expose.
NTSTATUS CStreamEngine::FindFormat(WAVEFORMATEXTENSIBLE* format)
{
    ULONG bytes = FormatRecordBytes(format);
    if (!bytes)
        return STATUS_INVALID_PARAMETER;
    if (!m_Formats)
        return STATUS_NO_MATCH;
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_Formats->GetHeadPosition(); m_Formats->GetNext(&pos, &entry);) {
        auto* stored = static_cast<const WAVEFORMATEXTENSIBLE*>(entry);
        if (format->Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
            // An extensible format must match byte for byte over 18 + cbSize bytes, so a
            // difference in the channel mask or the valid bits is enough to miss.
            if (std::memcmp(stored, format, bytes) == 0)
                return STATUS_SUCCESS;
            continue;
        }
        if (stored->Format.wFormatTag == format->Format.wFormatTag &&
            stored->Format.nChannels == format->Format.nChannels &&
            stored->Format.nSamplesPerSec == format->Format.nSamplesPerSec &&
            stored->Format.wBitsPerSample == format->Format.wBitsPerSample) {
            // The first 16 bytes of the record end just before cbSize. The copy thus fills in the
            // byte rate and block alignment the caller may have left wrong, and the extra size is
            // then set to 0.
            std::memcpy(format, stored, 16);
            format->Format.cbSize = 0;
            return STATUS_SUCCESS;
        }
    }
    return STATUS_NO_MATCH;
}

NTSTATUS CStreamEngine::RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration)
{
    if (!m_CallbackObject || !callback || !registration)
        return STATUS_UNSUCCESSFUL;
    *registration = ExRegisterCallback(m_CallbackObject, callback, context);
    return *registration ? STATUS_SUCCESS : STATUS_UNSUCCESSFUL;
}

NTSTATUS CStreamEngine::UnregisterCallback(PVOID registration)
{
    if (!registration)
        return STATUS_INVALID_PARAMETER;
    ExUnregisterCallback(registration);
    return STATUS_SUCCESS;
}

NTSTATUS CStreamEngine::AddFormat(const WAVEFORMATEXTENSIBLE* format)
{
    ULONG bytes = FormatRecordBytes(format);
    if (!bytes || !m_Formats)
        return STATUS_INVALID_PARAMETER;
    auto* record = static_cast<WAVEFORMATEXTENSIBLE*>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(WAVEFORMATEXTENSIBLE), kStreamTag));
    if (!record)
        return STATUS_INSUFFICIENT_RESOURCES;
    // A plain format with cbSize 0 supplies 18 of the 40 bytes; the other 22 must be zero because
    // GetFormat hands out the whole record.
    std::memset(record, 0, sizeof(*record));
    std::memcpy(record, format, bytes);
    if (!m_Formats->AddTail(record)) {
        ExFreePoolWithTag(record, kStreamTag);
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    // The list of all formats owns the record by now, so a failure here must not free it. The
    // 2-channel list merely points to the same memory.
    if (record->Format.nChannels == 2 && !m_StereoFormats->AddTail(record))
        return STATUS_INSUFFICIENT_RESOURCES;
    return STATUS_SUCCESS;
}

// For a list that owns its records. It must not be used on the 2-channel list, whose records would
// then be freed twice.
VOID CStreamEngine::FreeFormatList(CObjectList*& list)
{
    if (!list)
        return;
    PVOID entry = nullptr;
    while (list->RemoveHead(&entry))
        ExFreePoolWithTag(entry, kStreamTag);
    delete list;
    list = nullptr;
}

NTSTATUS CStreamEngine::AddProcessingNode(IStreamProcessingNode* node)
{
    if (!node)
        return STATUS_INVALID_PARAMETER;
    if (!m_ProcessingNodes)
        return STATUS_UNSUCCESSFUL;
    // The reference is taken before the node becomes reachable through the list and given back if
    // the list cannot grow.
    node->AddRef();
    if (!m_ProcessingNodes->AddTail(node)) {
        node->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    return STATUS_SUCCESS;
}

NTSTATUS CStreamEngine::AttachUnit(IUACNode* unit)
{
    if (!unit)
        return STATUS_INVALID_PARAMETER;
    if (!m_Units)
        return STATUS_UNSUCCESSFUL;
    ULONG id = unit->GetId();
    PVOID entry = nullptr;
    for (ObjectListNode* pos = m_Units->GetHeadPosition(); m_Units->GetNext(&pos, &entry);)
        if (static_cast<IUACNode*>(entry)->GetId() == id)
            return STATUS_SUCCESS;
    unit->AddRef();
    if (!m_Units->AddTail(unit)) {
        unit->Release();
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    IStreamProcessingNode* node = nullptr;
    // The query adds a reference and AddProcessingNode takes another for the list, so the one from
    // the query is dropped whatever the result.
    if (NT_SUCCESS(unit->QueryInterface(IID_IStreamProcessingNode, reinterpret_cast<PVOID*>(&node)))) {
        NTSTATUS status = AddProcessingNode(node);
        node->Release();
        return status;
    }
    return STATUS_SUCCESS;
}

// Must be called after the nodes are attached and before ProcessBuffer, which cannot allocate. A
// repeated call fills only the gaps, so it can be retried after a failure.
NTSTATUS CStreamEngine::AllocateProcessingBuffers()
{
    if (!HasProcessingNodes())
        return STATUS_SUCCESS;
    if (!m_ProcessingWork)
        m_ProcessingWork = static_cast<PUCHAR>(ExAllocatePoolWithTag(NonPagedPool, kProcessingWorkBytes, kStreamTag));
    if (!m_ChannelBlocks) {
        ULONG bytes = kStreamProcessingMaxChannels * sizeof(FLOAT*);
        m_ChannelBlocks = static_cast<FLOAT**>(ExAllocatePoolWithTag(NonPagedPool, bytes, kStreamTag));
        if (m_ChannelBlocks)
            std::memset(m_ChannelBlocks, 0, bytes);
    }
    if (!m_ChannelBlocks)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG made = 0;
    for (ULONG c = 0; c < kStreamProcessingMaxChannels; ++c) {
        if (!m_ChannelBlocks[c])
            m_ChannelBlocks[c] =
                static_cast<FLOAT*>(ExAllocatePoolWithTag(NonPagedPool, kProcessingBlockBytes, kStreamTag));
        made += m_ChannelBlocks[c] ? 1 : 0;
    }
    return m_ProcessingWork && made == kStreamProcessingMaxChannels ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

namespace {

// Integer PCM of 1 to 4 bytes, little-endian, to float in 16-bit scale.
inline FLOAT ReadSample(const UCHAR* p, ULONG width)
{
    switch (width) {
    case 1:
        // 8-bit PCM is unsigned with its middle at 128: byte 0 gives -32768, 128 gives 0 and 255
        // gives 32512.
        return FLOAT((LONG(p[0]) - 128) * 256);
    case 2:
        return FLOAT(SHORT(USHORT(p[0] | p[1] << 8)));
    case 3:
        // The three bytes go into the top of a 32-bit value so that the signed shift back extends
        // the sign. Bytes 00 00 80 become 0x80000000, then -8388608, and divided by 256 give
        // -32768.
        return FLOAT(LONG(ULONG(p[0]) << 8 | ULONG(p[1]) << 16 | ULONG(p[2]) << 24) >> 8) / 256.0f;
    default:
        return FLOAT(LONG(ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24)) / 65536.0f;
    }
}

// Rounds to the nearest integer, halves away from zero: 1.5 gives 2 and -1.5 gives -2. The limits
// are tested first because converting an out-of-range double to LONG is undefined.
inline LONG Saturate(double v, double low, double high)
{
    if (v <= low)
        return LONG(low);
    if (v >= high)
        return LONG(high);
    return LONG(v < 0 ? v - 0.5 : v + 0.5);
}

inline VOID WriteSample(UCHAR* p, ULONG width, FLOAT value)
{
    switch (width) {
    case 1: {
        // Undoes the 8-bit scaling: 32767 / 256 is about 127.996, is held to 127 and stored as
        // 255.
        LONG v = Saturate(double(value) / 256.0, -128, 127) + 128;
        p[0] = UCHAR(v);
        break;
    }
    case 2: {
        LONG v = Saturate(value, -32768, 32767);
        p[0] = UCHAR(v), p[1] = UCHAR(v >> 8);
        break;
    }
    case 3: {
        LONG v = Saturate(double(value) * 256.0, -8388608.0, 8388607.0);
        p[0] = UCHAR(v), p[1] = UCHAR(v >> 8), p[2] = UCHAR(v >> 16);
        break;
    }
    default: {
        // Computed in double because a float cannot represent 2147483647; the upper limit would
        // round up to a value that overflows LONG.
        LONG v = Saturate(double(value) * 65536.0, -2147483648.0, 2147483647.0);
        p[0] = UCHAR(v), p[1] = UCHAR(v >> 8), p[2] = UCHAR(v >> 16), p[3] = UCHAR(v >> 24);
        break;
    }
    }
}

}  // namespace

// One pass over at most a block of frames: split into channels, run the nodes, interleave again.
// The caller guarantees that the frames and channels fit the blocks and that the format is PCM or
// 32-bit float.
VOID CStreamEngine::ProcessChunk(const WAVEFORMATEXTENSIBLE* format, PUCHAR data, ULONG frames, ULONG channels,
                                 ULONG width)
{
    ULONG blockAlign = format->Format.nBlockAlign;
    BOOLEAN isFloat = IsFloatFormat(format);
    for (ULONG f = 0; f < frames; ++f) {
        const UCHAR* frame = data + f * blockAlign;
        for (ULONG c = 0; c < channels; ++c) {
            FLOAT value;
            if (isFloat) {
                // Copied bytewise because the sample data carries no promise of float alignment.
                // Scaling by 32768 puts float on the same 16-bit scale as PCM, so the nodes see
                // one range for both.
                std::memcpy(&value, frame + c * width, sizeof(FLOAT));
                value *= 32768.0f;
            } else {
                value = ReadSample(frame + c * width, width);
            }
            m_ChannelBlocks[c][f] = value;
        }
    }
    PVOID entry = nullptr;
    // Nodes work on the same blocks one after another, so each sees the output of those attached
    // before it.
    for (ObjectListNode* pos = m_ProcessingNodes->GetHeadPosition(); m_ProcessingNodes->GetNext(&pos, &entry);)
        static_cast<IStreamProcessingNode*>(entry)->Process(format, m_ChannelBlocks, channels, frames);
    for (ULONG f = 0; f < frames; ++f) {
        UCHAR* frame = data + f * blockAlign;
        for (ULONG c = 0; c < channels; ++c) {
            FLOAT value = m_ChannelBlocks[c][f];
            if (isFloat) {
                // Float samples are scaled back without clipping, so a value a node raised above
                // full scale stays above 1.0; only the integer formats saturate.
                value /= 32768.0f;
                std::memcpy(frame + c * width, &value, sizeof(FLOAT));
            } else {
                WriteSample(frame + c * width, width, value);
            }
        }
    }
}

BOOLEAN CStreamEngine::AnyProcessingNodeActive() const
{
    PVOID entry = nullptr;
    // Does not test the list for null; ProcessBuffer calls it only after HasProcessingNodes has
    // confirmed the list.
    for (ObjectListNode* pos = m_ProcessingNodes->GetHeadPosition(); m_ProcessingNodes->GetNext(&pos, &entry);)
        if (static_cast<IStreamProcessingNode*>(entry)->IsActive())
            return TRUE;
    return FALSE;
}

VOID CStreamEngine::ProcessBuffer(const WAVEFORMATEXTENSIBLE* format, PUCHAR data, ULONG bytes)
{
    if (!HasProcessingNodes() || !m_ChannelBlocks || !m_ChannelBlocks[kStreamProcessingMaxChannels - 1] || !format ||
        !data || !AnyProcessingNodeActive())
        return;
    ULONG channels = format->Format.nChannels;
    ULONG blockAlign = format->Format.nBlockAlign;
    // The test for zero channels must stay ahead of the remainder, which would otherwise divide by
    // zero.
    if (channels == 0 || channels > kStreamProcessingMaxChannels || blockAlign == 0 || blockAlign % channels)
        return;
    // The width is that of the container, not the valid bits: two channels with a block alignment
    // of 8 give 4 bytes, even if only 24 bits are used.
    ULONG width = blockAlign / channels;
    if (width > 4 || (IsFloatFormat(format) && width != 4) || (!IsFloatFormat(format) && !IsPcmFormat(format)))
        return;
    // Bytes after the last whole frame are left untouched: 1002 bytes at an alignment of 4 are 250
    // frames and 2 bytes unprocessed.
    ULONG frames = bytes / blockAlign;
    while (frames) {
        // A block holds 2048 bytes, which is 512 floats, so 1200 frames are handled as 512, 512
        // and 176.
        ULONG chunk = frames < kStreamProcessingBlockFrames ? frames : kStreamProcessingBlockFrames;
        ProcessChunk(format, data, chunk, channels, width);
        data += chunk * blockAlign;
        frames -= chunk;
    }
}

VOID CStreamEngine::ResetProcessingNodes()
{
    if (!m_ProcessingNodes)
        return;
    PVOID entry = nullptr;
    // Inactive nodes are reset too, so none carries state from earlier audio if it is switched on
    // later.
    for (ObjectListNode* pos = m_ProcessingNodes->GetHeadPosition(); m_ProcessingNodes->GetNext(&pos, &entry);)
        static_cast<IStreamProcessingNode*>(entry)->Reset();
}
