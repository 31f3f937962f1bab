/*
 * Finds the audio filters of the system, opens one, asks it about its pins and topology, and
 * creates pins that play or record samples through kernel streaming requests. KsObject turns
 * property and event calls into device control requests on one file object, and KsFilter and KsPin
 * build their own calls on it. The usual path is KsFilter::Open, then CreatePin, which gives a
 * KsPin its file object and a copy of the format it was created with. Stream later sizes its
 * packets from that copy and refuses a pin that lacks a format or is not open. The Render and
 * Capture calls, with or without a wav file, end in Stream.
 */
#include "ksclient/audio_client.h"

#include "base/wstring.h"
#include "ks/wave_format.h"
#include "nt/ntddk.h"

#include <cstring>

namespace kx::ksclient {

using kx::nt::IoFile;

std::vector<FilterEntry> ListFilters()
{
    std::vector<FilterEntry> filters;
    for (const std::u16string& link : kx::nt::DeviceInterfaceList(KSCATEGORY_AUDIO)) {
        size_t slash = link.rfind(u'\\');
        // "\??\..." has a backslash at 0; only a later one starts a reference string.
        if (slash == std::u16string::npos || slash < 4)
            continue;
        filters.push_back({link.substr(slash + 1), link});
    }
    return filters;
}

// Compares without regard to case and takes the first match, so a second device with the same
// filter name can be opened only by its full link. When nothing matches, entry is left as it was.
bool FindFilter(const std::u16string& name, FilterEntry* entry)
{
    for (const FilterEntry& f : ListFilters())
        if (WideCompareInsensitive(f.name.c_str(), name.c_str()) == 0) {
            *entry = f;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------

NTSTATUS KsObject::Close()
{
    // A null file object counts as already closed, which lets KsFilter::Open and CreatePin call
    // Close first without asking whether anything was open.
    if (m_file.fileObject == nullptr)
        return STATUS_SUCCESS;
    return kx::nt::IoCloseFile(&m_file);
}

NTSTATUS KsObject::Ioctl(ULONG code, const void* input, ULONG inputSize, void* output, ULONG outputSize,
                         ULONG_PTR* returned) const
{
    return kx::nt::IoDeviceControlFile(m_file, code, input, inputSize, output, outputSize, returned);
}

// Sends one request made of a header with the instance bytes right behind it. A node number
// selects the longer KSP_NODE header and adds the topology flag, while kNoNode sends a plain
// KSPROPERTY.
NTSTATUS KsObject::Property(const GUID& set, ULONG id, ULONG verb, const void* instance, ULONG instanceSize,
                            void* value, ULONG valueSize, ULONG_PTR* returned, ULONG node) const
{
    bool topology = node != kNoNode;
    size_t head = topology ? sizeof(KSP_NODE) : sizeof(KSPROPERTY);
    std::vector<BYTE> request(head + instanceSize);
    KSP_NODE p{};
    p.Property.Set = set;
    p.Property.Id = id;
    p.Property.Flags = verb | (topology ? KSPROPERTY_TYPE_TOPOLOGY : 0);
    p.NodeId = node;
    // KSP_NODE begins with a KSPROPERTY, so one filled structure serves both cases, and copying
    // only head bytes leaves NodeId out when no node is addressed.
    std::memcpy(request.data(), &p, head);
    // A size given with a null instance still reserves the space, and those bytes are sent as
    // zeros.
    if (instanceSize && instance)
        std::memcpy(request.data() + head, instance, instanceSize);
    ULONG_PTR bytes = 0;
    NTSTATUS status = Ioctl(IOCTL_KS_PROPERTY, request.data(), static_cast<ULONG>(request.size()), value, valueSize,
                            &bytes);
    // The count is handed back even when the request failed, because GetVariable learns the needed
    // size from a call that reports a too small buffer.
    if (returned)
        *returned = bytes;
    return status;
}

// Registers the caller's kernel event for one KS event. DisableEvent sends the same handle->data
// back, so the handle must be kept while it is enabled. It must also be disabled before it is used
// again, since its data is reset here.
NTSTATUS KsObject::EnableEvent(const GUID& set, ULONG id, PKEVENT event, EventHandle* handle, ULONG node,
                               ULONG flags) const
{
    if (handle == nullptr || event == nullptr)
        return STATUS_INVALID_PARAMETER;
    KSE_NODE e{};
    e.Event.Set = set;
    e.Event.Id = id;
    e.Event.Flags = flags | (node != kNoNode ? KSEVENT_TYPE_TOPOLOGY : 0);
    e.NodeId = node;
    handle->data = {};
    handle->data.NotificationType = KSEVENTF_EVENT_OBJECT;
    handle->data.EventObject.Event = event;
    // Only the first size bytes of e are sent, so NodeId goes out just when the topology flag is
    // set.
    ULONG size = node != kNoNode ? sizeof(KSE_NODE) : sizeof(KSEVENT);
    NTSTATUS status = Ioctl(IOCTL_KS_ENABLE_EVENT, &e, size, &handle->data, sizeof(handle->data));
    handle->enabled = NT_SUCCESS(status);
    return status;
}

// A handle that is not enabled is refused, so a second call after a successful one gives
// STATUS_INVALID_PARAMETER. After a failed request enabled stays true and the call can be
// repeated.
NTSTATUS KsObject::DisableEvent(EventHandle* handle) const
{
    if (handle == nullptr || !handle->enabled)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = Ioctl(IOCTL_KS_DISABLE_EVENT, &handle->data, sizeof(handle->data), nullptr, 0);
    if (NT_SUCCESS(status))
        handle->enabled = false;
    return status;
}

// Uses the enable request with the basic support flag and no event data, so it asks about the
// event without registering one. The answer is the returned status itself.
NTSTATUS KsObject::EventSupport(const GUID& set, ULONG id, ULONG node) const
{
    KSE_NODE e{};
    e.Event.Set = set;
    e.Event.Id = id;
    e.Event.Flags = KSEVENT_TYPE_BASICSUPPORT | (node != kNoNode ? KSEVENT_TYPE_TOPOLOGY : 0);
    e.NodeId = node;
    ULONG size = node != kNoNode ? sizeof(KSE_NODE) : sizeof(KSEVENT);
    return Ioctl(IOCTL_KS_ENABLE_EVENT, &e, size, nullptr, 0);
}

// ---------------------------------------------------------------------------

namespace {

// A variable-size GET answer: size query first, then the whole answer.
NTSTATUS GetVariable(const KsObject& object, const GUID& set, ULONG id, const void* instance, ULONG instanceSize,
                     std::vector<BYTE>* answer)
{
    ULONG_PTR needed = 0;
    NTSTATUS status = object.Property(set, id, KSPROPERTY_TYPE_GET, instance, instanceSize, nullptr, 0, &needed);
    // A query without a buffer normally ends in one of the two overflow statuses with needed
    // filled in, so these are not errors here. Other failures return before answer is touched.
    if (status != STATUS_BUFFER_OVERFLOW && status != STATUS_BUFFER_TOO_SMALL && !NT_SUCCESS(status))
        return status;
    answer->assign(needed, 0);
    // A property that needs no bytes gives success with an empty answer, so callers have to check
    // the size before they read a header from it.
    if (needed == 0)
        return STATUS_SUCCESS;
    ULONG_PTR got = 0;
    status = object.Property(set, id, KSPROPERTY_TYPE_GET, instance, instanceSize, answer->data(),
                             static_cast<ULONG>(answer->size()), &got);
    // The second call may write fewer bytes than the first announced, so the vector is cut to what
    // arrived.
    if (NT_SUCCESS(status))
        answer->resize(got);
    return status;
}

// The items of a KSMULTIPLE_ITEM answer of fixed-size records.
template <typename T>
NTSTATUS MultipleItems(const KsObject& object, const GUID& set, ULONG id, std::vector<T>* items)
{
    std::vector<BYTE> answer;
    NTSTATUS status = GetVariable(object, set, id, nullptr, 0, &answer);
    if (!NT_SUCCESS(status))
        return status;
    KSMULTIPLE_ITEM header{};
    if (answer.size() < sizeof(header))
        return STATUS_INVALID_BUFFER_SIZE;
    std::memcpy(&header, answer.data(), sizeof(header));
    if (header.Size > answer.size() || (header.Size - sizeof(header)) / sizeof(T) < header.Count)
        return STATUS_INVALID_BUFFER_SIZE;
    // Up to here items still has its old contents, so a failed call leaves it unchanged, and a
    // Count of zero empties it. Two GUID items make an answer of 8 + 2 * 16 = 40 bytes, of which
    // the last 32 are copied.
    items->resize(header.Count);
    if (header.Count)
        std::memcpy(items->data(), answer.data() + sizeof(header), header.Count * sizeof(T));
    return STATUS_SUCCESS;
}

// The part of KSP_PIN that follows its KSPROPERTY. Property puts the header in front of the
// instance, so the two together form the complete record, and the field order here must not
// change.
struct PinInstance {
    ULONG pinId;
    ULONG reserved;
};

}  // namespace

// Text that starts with a backslash is taken as a link, other text is looked up as a filter name.
// A name that is not found is passed on as it stands, so the caller sees the status of the open
// itself. The filter that was open before is closed first, even if the new open then fails.
NTSTATUS KsFilter::Open(const std::u16string& nameOrLink)
{
    Close();
    std::u16string link = nameOrLink;
    FilterEntry entry;
    if (!nameOrLink.empty() && nameOrLink[0] != u'\\' && FindFilter(nameOrLink, &entry))
        link = entry.link;
    return kx::nt::DeviceInterfaceOpen(link, GENERIC_READ | GENERIC_WRITE, &m_file);
}

NTSTATUS KsFilter::PinCount(ULONG* count) const
{
    return Get(KSPROPSETID_Pin, KSPROPERTY_PIN_CTYPES, count);
}

// Collects the properties one by one and stops at the first required one that fails, which leaves
// info partly filled. Data flow, communication, instance counts and data ranges are required.
// Category, name and physical connection are optional, and a failure there does not fail the call.
NTSTATUS KsFilter::GetPin(ULONG id, PinInfo* info) const
{
    *info = PinInfo{};
    info->id = id;
    PinInstance instance{id, 0};
    NTSTATUS status = Get(KSPROPSETID_Pin, KSPROPERTY_PIN_DATAFLOW, &info->dataFlow, kNoNode, &instance, sizeof(instance));
    if (!NT_SUCCESS(status))
        return status;
    status = Get(KSPROPSETID_Pin, KSPROPERTY_PIN_COMMUNICATION, &info->communication, kNoNode, &instance,
                 sizeof(instance));
    if (!NT_SUCCESS(status))
        return status;
    info->hasCategory =
        NT_SUCCESS(Get(KSPROPSETID_Pin, KSPROPERTY_PIN_CATEGORY, &info->category, kNoNode, &instance, sizeof(instance)));
    status = Get(KSPROPSETID_Pin, KSPROPERTY_PIN_CINSTANCES, &info->instances, kNoNode, &instance, sizeof(instance));
    if (!NT_SUCCESS(status))
        return status;

    std::vector<BYTE> answer;
    if (NT_SUCCESS(GetVariable(*this, KSPROPSETID_Pin, KSPROPERTY_PIN_NAME, &instance, sizeof(instance), &answer)) &&
        answer.size() >= sizeof(WCHAR)) {
        // The length comes from the byte count, so it includes terminators, which the loop then
        // removes. Ten bytes holding "Out" and two nulls give five characters at first and three
        // in the end.
        info->name.assign(reinterpret_cast<const WCHAR*>(answer.data()), answer.size() / sizeof(WCHAR));
        while (!info->name.empty() && info->name.back() == 0)
            info->name.pop_back();
    }

    status = GetVariable(*this, KSPROPSETID_Pin, KSPROPERTY_PIN_DATARANGES, &instance, sizeof(instance), &answer);
    if (!NT_SUCCESS(status))
        return status;
    KSMULTIPLE_ITEM header{};
    if (answer.size() < sizeof(header))
        return STATUS_INVALID_BUFFER_SIZE;
    std::memcpy(&header, answer.data(), sizeof(header));
    size_t offset = sizeof(header);
    // Ranges differ in length, so the FormatSize of one has to be read before the next can be
    // found.
    for (ULONG i = 0; i < header.Count; ++i) {
        KSDATARANGE range{};
        if (answer.size() - offset < sizeof(range))
            return STATUS_INVALID_BUFFER_SIZE;
        std::memcpy(&range, answer.data() + offset, sizeof(range));
        // A FormatSize below the common head would store a range too short to be read as a
        // KSDATARANGE, and one above the remaining bytes would copy beyond the answer.
        if (range.FormatSize < sizeof(range) || range.FormatSize > answer.size() - offset)
            return STATUS_INVALID_BUFFER_SIZE;
        info->dataRanges.emplace_back(answer.begin() + offset, answer.begin() + offset + range.FormatSize);
        // The next range starts on an 8-byte boundary. A FormatSize of 84 moves the offset by 88,
        // while the stored copy keeps just the 84 bytes.
        offset += (range.FormatSize + 7) & ~size_t(7);
    }

    // The answer is a size, a pin number and then the link as text. The pin number is therefore
    // read at byte 4 and the text at byte 8, and an answer under 10 bytes has no room for even one
    // character.
    if (NT_SUCCESS(GetVariable(*this, KSPROPSETID_Pin, KSPROPERTY_PIN_PHYSICALCONNECTION, &instance,
                               sizeof(instance), &answer)) &&
        answer.size() >= 2 * sizeof(ULONG) + sizeof(WCHAR)) {
        info->hasPhysicalConnection = true;
        std::memcpy(&info->physicalPin, answer.data() + sizeof(ULONG), sizeof(ULONG));
        size_t chars = (answer.size() - 2 * sizeof(ULONG)) / sizeof(WCHAR);
        info->physicalLink.assign(reinterpret_cast<const WCHAR*>(answer.data() + 2 * sizeof(ULONG)), chars);
        while (!info->physicalLink.empty() && info->physicalLink.back() == 0)
            info->physicalLink.pop_back();
    }
    return STATUS_SUCCESS;
}

// The three topology lists differ only in property and record type. MultipleItems takes the record
// size from the element type of the vector, so that type must match what the property returns.
NTSTATUS KsFilter::Categories(std::vector<GUID>* categories) const
{
    return MultipleItems(*this, KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CATEGORIES, categories);
}

NTSTATUS KsFilter::Nodes(std::vector<GUID>* nodeTypes) const
{
    return MultipleItems(*this, KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NODES, nodeTypes);
}

NTSTATUS KsFilter::Connections(std::vector<KSTOPOLOGY_CONNECTION>* connections) const
{
    return MultipleItems(*this, KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_CONNECTIONS, connections);
}

// Asks the driver for one format on this pin that lies within wanted. The result is the raw bytes
// of a data format, in the form CreatePin takes.
NTSTATUS KsFilter::Intersect(ULONG pinId, const KSDATARANGE* wanted, std::vector<BYTE>* format) const
{
    if (wanted == nullptr || wanted->FormatSize < sizeof(KSDATARANGE))
        return STATUS_INVALID_PARAMETER;
    // The range is padded to 8 bytes and header.Size counts the padding. A FormatSize of 84 takes
    // 88 bytes, header.Size becomes 96 and the instance 8 + 8 + 88 = 104 bytes, the last four
    // staying zero.
    ULONG rangeSize = (wanted->FormatSize + 7) & ~7u;
    std::vector<BYTE> instance(2 * sizeof(ULONG) + sizeof(KSMULTIPLE_ITEM) + rangeSize, 0);
    PinInstance pin{pinId, 0};
    KSMULTIPLE_ITEM header{static_cast<ULONG>(sizeof(KSMULTIPLE_ITEM) + rangeSize), 1};
    std::memcpy(instance.data(), &pin, sizeof(pin));
    std::memcpy(instance.data() + sizeof(pin), &header, sizeof(header));
    std::memcpy(instance.data() + sizeof(pin) + sizeof(header), wanted, wanted->FormatSize);
    // KSP_PIN carries the pin id; the instance here starts at its PinId.
    return GetVariable(*this, KSPROPSETID_Pin, KSPROPERTY_PIN_DATAINTERSECTION, instance.data(),
                       static_cast<ULONG>(instance.size()), format);
}

// Opens the pin as a file on the filter's device, relative to the filter's file object, so the
// filter must be open. A formatBytes of zero means FormatSize; another value sends exactly that
// many bytes, which the memory behind format must hold. Whatever pin had open is closed first,
// even if the new open then fails.
NTSTATUS KsFilter::CreatePin(ULONG pinId, const KSDATAFORMAT* format, KsPin* pin, ULONG formatBytes) const
{
    if (format == nullptr || pin == nullptr)
        return STATUS_INVALID_PARAMETER;
    if (formatBytes == 0)
        formatBytes = format->FormatSize;
    pin->Close();
    KSPIN_CONNECT connect{};
    connect.Interface.Set = KSINTERFACESETID_Standard;
    connect.Interface.Id = KSINTERFACE_STANDARD_STREAMING;
    connect.Medium.Set = KSMEDIUMSETID_Standard;
    connect.Medium.Id = KSMEDIUM_TYPE_ANYINSTANCE;
    connect.PinId = pinId;
    connect.Priority = {KSPRIORITY_NORMAL, 1};

    // "\{pin}" then the connect record and the format, as the file name.
    std::vector<BYTE> name;
    const WCHAR backslash = u'\\';
    name.insert(name.end(), reinterpret_cast<const BYTE*>(&backslash), reinterpret_cast<const BYTE*>(&backslash) + 2);
    // The size of the array includes its terminator, which is taken off so that the connect record
    // follows the last character directly.
    name.insert(name.end(), reinterpret_cast<const BYTE*>(KSSTRING_Pin),
                reinterpret_cast<const BYTE*>(KSSTRING_Pin) + sizeof(KSSTRING_Pin) - sizeof(WCHAR));
    name.insert(name.end(), reinterpret_cast<const BYTE*>(&connect), reinterpret_cast<const BYTE*>(&connect) + sizeof(connect));
    const auto* f = reinterpret_cast<const BYTE*>(format);
    name.insert(name.end(), f, f + formatBytes);
    // The name is passed as a string of two-byte characters, so an odd byte count is filled up
    // with one zero.
    if (name.size() % 2)
        name.push_back(0);
    // Length is a USHORT, and 0xFFFE is the largest even value it holds. A longer name would be
    // cut without notice by the cast below.
    if (name.size() > 0xFFFE)
        return STATUS_INVALID_PARAMETER;
    UNICODE_STRING fileName;
    fileName.Buffer = reinterpret_cast<PWSTR>(name.data());
    fileName.Length = static_cast<USHORT>(name.size());
    fileName.MaximumLength = fileName.Length;
    NTSTATUS status = kx::nt::IoOpenFileOnDevice(m_file.fileObject->DeviceObject, &fileName, m_file.fileObject,
                                                 GENERIC_READ | GENERIC_WRITE, &pin->m_file);
    // The pin keeps its own copy because the caller's buffer need not outlive this call, while
    // WaveFormat and Stream need the format later.
    if (NT_SUCCESS(status))
        pin->m_format.assign(f, f + formatBytes);
    return status;
}

// ---------------------------------------------------------------------------

NTSTATUS KsPin::SetState(KSSTATE state) const
{
    return Set(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, state);
}

NTSTATUS KsPin::GetState(KSSTATE* state) const
{
    return Get(KSPROPSETID_Connection, KSPROPERTY_CONNECTION_STATE, state);
}

// Goes one state at a time so that no state in between is skipped: from STOP to RUN it sets
// ACQUIRE, PAUSE and RUN in turn, and the reverse on the way down. The first failing step ends the
// walk with its status. A pin already in the wanted state gets no request.
NTSTATUS KsPin::MoveTo(KSSTATE state) const
{
    KSSTATE current = KSSTATE_STOP;
    NTSTATUS status = GetState(&current);
    while (NT_SUCCESS(status) && current != state) {
        current = static_cast<KSSTATE>(current < state ? current + 1 : current - 1);
        status = SetState(current);
    }
    return status;
}

NTSTATUS KsPin::GetPosition(KSAUDIO_POSITION* position) const
{
    return Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_POSITION, position);
}

// The result points into m_format rather than to a copy, and CaptureWavFile relies on that to
// compute an offset. It becomes invalid when CreatePin gives this pin a new format.
const WAVEFORMATEX* KsPin::WaveFormat() const
{
    if (m_format.empty())
        return nullptr;
    return ks::FindWaveFormat(reinterpret_cast<const KSDATAFORMAT*>(m_format.data()),
                              static_cast<ULONG>(m_format.size()));
}

// The const is cast away only because Stream takes one pointer type for both directions. With
// capture false the buffer goes out in write requests.
NTSTATUS KsPin::Render(const BYTE* data, SIZE_T bytes, const StreamOptions& options) const
{
    return Stream(false, const_cast<BYTE*>(data), bytes, nullptr, options);
}

NTSTATUS KsPin::Render(const RenderSource& source, const StreamOptions& options) const
{
    return Stream(false, nullptr, 0, &source, options);
}

NTSTATUS KsPin::Capture(BYTE* data, SIZE_T bytes, const StreamOptions& options) const
{
    return Stream(true, data, bytes, nullptr, options);
}

// Nothing is converted: a file whose format differs from the pin's is turned down with
// STATUS_NO_MATCH before a sample is queued. The samples are loaded into memory as a whole first.
NTSTATUS KsPin::RenderWavFile(const std::string& path, const StreamOptions& options) const
{
    const WAVEFORMATEX* pinFormat = WaveFormat();
    if (pinFormat == nullptr)
        return STATUS_INVALID_DEVICE_STATE;
    WavData wav;
    NTSTATUS status = ReadWavFile(path, &wav);
    if (!NT_SUCCESS(status))
        return status;
    WAVEFORMATEX mine;
    std::memcpy(&mine, pinFormat, sizeof(mine));
    const WAVEFORMATEX& file = wav.format.Format;
    // The pin's tag is read through pinFormat and not from mine, because the sub-format of an
    // extensible record lies behind the WAVEFORMATEX part that was copied.
    if (file.nSamplesPerSec != mine.nSamplesPerSec || file.nChannels != mine.nChannels ||
        file.wBitsPerSample != mine.wBitsPerSample || file.nBlockAlign != mine.nBlockAlign ||
        ks::EffectiveFormatTag(file) != ks::EffectiveFormatTag(*pinFormat))
        return STATUS_NO_MATCH;
    return Render(wav.samples.data(), wav.samples.size(), options);
}

NTSTATUS KsPin::CaptureWavFile(const std::string& path, SIZE_T bytes, const StreamOptions& options) const
{
    const WAVEFORMATEX* pinFormat = WaveFormat();
    if (pinFormat == nullptr || m_format.size() < sizeof(KSDATAFORMAT))
        return STATUS_INVALID_DEVICE_STATE;
    WAVEFORMATEXTENSIBLE format{};
    // The pin's wave format with its extra bytes, as far as the record holds.
    size_t offset = reinterpret_cast<const BYTE*>(pinFormat) - m_format.data();
    size_t available = m_format.size() - offset;
    // A pin format that ends after a plain WAVEFORMATEX leaves the extensible fields zero, and a
    // longer record is cut at the size of format.
    std::memcpy(&format, pinFormat, available < sizeof(format) ? available : sizeof(format));
    // WriteWavFile writes cbSize bytes from behind the WAVEFORMATEX, so a larger value would make
    // it read past this local variable.
    if (format.Format.cbSize > sizeof(format) - sizeof(WAVEFORMATEX))
        format.Format.cbSize = sizeof(format) - sizeof(WAVEFORMATEX);
    if (format.Format.nBlockAlign == 0)
        return STATUS_INVALID_DEVICE_STATE;
    // Rounds down to whole frames: 1000 bytes with a block align of 6 become 996.
    std::vector<BYTE> samples(bytes / format.Format.nBlockAlign * format.Format.nBlockAlign);
    NTSTATUS status = Capture(samples.data(), samples.size(), options);
    if (!NT_SUCCESS(status))
        return status;
    return WriteWavFile(path, format.Format, samples.data(), samples.size());
}

namespace {

// One stream request and its bookkeeping. The I/O system and the driver use done, iosb and header
// until the request completes, so a Packet must neither move nor be destroyed while busy is set.
struct Packet {
    KEVENT done;
    IO_STATUS_BLOCK iosb;
    KSSTREAM_HEADER header;
    bool busy;
    std::vector<BYTE> own;  // a source's samples
};

// A pin that returns no packet for this long beyond what its queue holds
// has stopped serving the client (a device gone without the port noticing,
// a driver that lost its clock).
constexpr ULONGLONG kStallMs = 2000;

}  // namespace

// Keeps up to options.outstanding packets queued, waits until one completes and fills it again.
// The first error lands in result, which ends the queuing, stops the pin and lets the loop collect
// what is still out. A cancel only ends the queuing: packets already queued run to their end, and
// the result can still be success.
NTSTATUS KsPin::Stream(bool capture, BYTE* data, SIZE_T bytes, const RenderSource* source,
                       const StreamOptions& options) const
{
    const WAVEFORMATEX* wave = WaveFormat();
    if (wave == nullptr || !IsOpen())
        return STATUS_INVALID_DEVICE_STATE;
    WAVEFORMATEX format;
    std::memcpy(&format, wave, sizeof(format));
    // One wait covers the busy packets together and takes at most MAXIMUM_WAIT_OBJECTS events,
    // hence the limit on outstanding.
    if (format.nBlockAlign == 0 || format.nSamplesPerSec == 0 || options.outstanding == 0 ||
        options.outstanding > MAXIMUM_WAIT_OBJECTS || (bytes && data == nullptr))
        return STATUS_INVALID_PARAMETER;
    // At 48000 Hz a packet of 10 ms has 480 frames, which is 1920 bytes with a block align of 4.
    // If the division gives 0, one frame is sent, since an empty packet would move no data.
    ULONG frames = format.nSamplesPerSec * (options.packetMs ? options.packetMs : 10) / 1000;
    ULONG packetBytes = (frames ? frames : 1) * format.nBlockAlign;

    if (options.run) {
        // Packets queue from PAUSE on; the buffer is primed before RUN.
        KSSTATE state = KSSTATE_STOP;
        NTSTATUS status = GetState(&state);
        // A pin already in PAUSE or RUN is left in its state.
        if (NT_SUCCESS(status) && state < KSSTATE_PAUSE)
            status = MoveTo(KSSTATE_PAUSE);
        if (!NT_SUCCESS(status))
            return status;
    }
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(m_file.fileObject->DeviceObject);
    // Sized once and not changed afterwards, because queued requests hold the addresses of the
    // events and headers inside.
    std::vector<Packet> packets(options.outstanding);
    for (Packet& p : packets) {
        KeInitializeEvent(&p.done, NotificationEvent, FALSE);
        p.busy = false;
        if (source)
            p.own.resize(packetBytes);
    }
    SIZE_T submitted = 0;
    bool sourceEnded = false;
    NTSTATUS result = STATUS_SUCCESS;
    bool running = !options.run;
    bool stopped = false;  // moved to STOP to get the queued packets back
    ULONG code = capture ? IOCTL_KS_READ_STREAM : IOCTL_KS_WRITE_STREAM;
    const ULONG packetMs = options.packetMs ? options.packetMs : 10;
    LARGE_INTEGER stall;
    // A negative value is a time relative to now, in units of 100 ns. Four packets of 10 ms give
    // (40 + 2000) * 10000, a wait of 2.04 seconds.
    stall.QuadPart = -static_cast<LONGLONG>((static_cast<ULONGLONG>(packetMs) * options.outstanding + kStallMs) * 10000);

    for (;;) {
        // Keep every free packet queued while data is left.
        for (Packet& p : packets) {
            if (p.busy || (source ? sourceEnded : submitted >= bytes) || !NT_SUCCESS(result) ||
                (options.cancel && options.cancel->load()))
                continue;
            ULONG chunk = 0;
            BYTE* packetData = nullptr;
            if (source) {
                const SIZE_T filled = (*source)(p.own.data(), packetBytes);
                // A short fill is cut to whole frames, so 10 bytes with a block align of 4 send 8.
                // It does not end the stream; only a fill without one whole frame does, such as 0
                // or 3 bytes.
                chunk = static_cast<ULONG>(filled < packetBytes ? filled - filled % format.nBlockAlign : packetBytes);
                packetData = p.own.data();
                if (chunk == 0) {
                    sourceEnded = true;
                    continue;
                }
            } else {
                chunk = bytes - submitted < packetBytes ? static_cast<ULONG>(bytes - submitted) : packetBytes;
                packetData = data + submitted;
            }
            p.header = {};
            p.header.Size = sizeof(KSSTREAM_HEADER);
            p.header.Data = packetData;
            p.header.FrameExtent = chunk;
            // A render packet arrives full, while a capture packet starts with nothing used and
            // offers FrameExtent as its room.
            p.header.DataUsed = capture ? 0 : chunk;
            p.iosb = {};
            // A notification event stays signaled after its packet completed. Without this the
            // next wait would return at once for a request that is still running.
            KeClearEvent(&p.done);
            PIRP irp = IoBuildDeviceIoControlRequest(code, top, nullptr, 0, &p.header, sizeof(p.header), FALSE,
                                                     &p.done, &p.iosb);
            if (irp == nullptr) {
                result = STATUS_INSUFFICIENT_RESOURCES;
                // Leaves only the filling loop. This packet is not marked busy, so the wait below
                // covers just those that were really queued.
                break;
            }
            // The request builder does not set the file object, and the driver needs it to know
            // which pin is meant.
            IoGetNextIrpStackLocation(irp)->FileObject = m_file.fileObject;
            p.busy = true;
            submitted += chunk;
            NTSTATUS status = IoCallDriver(top, irp);
            if (status != STATUS_PENDING && !NT_SUCCESS(status))
                result = status;
        }
        // Happens once, after the first filling pass. running is set even when MoveTo fails, as
        // the error in result then leads to the stop below.
        if (!running && NT_SUCCESS(result)) {
            result = MoveTo(KSSTATE_RUN);
            running = true;
        }
        std::vector<PVOID> waits;
        for (Packet& p : packets)
            if (p.busy)
                waits.push_back(&p.done);
        // This is the regular end of the loop: nothing is out, and the pass above queued nothing
        // new because the data ended, a cancel came or an error is set.
        if (waits.empty())
            break;
        // The wait blocks built into a thread serve only three objects, so a longer list must
        // bring its own.
        std::vector<KWAIT_BLOCK> blocks(waits.size());
        // Once stopped the port owes every packet back at once; the packets
        // are the IRPs' buffers, so they are waited for however long it takes.
        NTSTATUS wait = KeWaitForMultipleObjects(static_cast<ULONG>(waits.size()), waits.data(), WaitAny, Executive,
                                                 KernelMode, FALSE, stopped ? nullptr : &stall, blocks.data());
        // STATUS_TIMEOUT passes NT_SUCCESS, so it has to be tested by name before the general
        // check.
        if (wait == STATUS_TIMEOUT) {
            if (NT_SUCCESS(result))
                result = STATUS_IO_TIMEOUT;
        } else if (!NT_SUCCESS(wait)) {
            if (NT_SUCCESS(result))
                result = wait;
            break;
        }
        // Several packets may have completed by now, so the events are read one by one instead of
        // using the index the wait returned.
        for (Packet& p : packets) {
            if (!p.busy || KeReadStateEvent(&p.done) == 0)
                continue;
            p.busy = false;
            // Only the first error is kept, so packets that fail because of the stop do not hide
            // its cause.
            if (!NT_SUCCESS(p.iosb.Status) && NT_SUCCESS(result))
                result = p.iosb.Status;
        }
        if (!NT_SUCCESS(result) && !stopped) {
            // Stop so the port gives back what is still queued.
            MoveTo(KSSTATE_STOP);
            stopped = true;
        }
    }
    // Gives back the reference taken by IoGetAttachedDeviceReference. The early returns lie before
    // that call, so they owe nothing.
    ObDereferenceObject(top);
    if (!NT_SUCCESS(result) || capture || !options.drain)
        return result;

    // Wait until the device has played every byte written so far.
    KSAUDIO_POSITION written{};
    // Taken after the last packet came back, this write offset is the fixed mark the play offset
    // has to reach.
    NTSTATUS positionStatus = GetPosition(&written);
    if (!NT_SUCCESS(positionStatus))
        return positionStatus;
    // Allows the playing time of the submitted bytes plus one second, in units of 100 ns. For
    // 384000 bytes at 192000 bytes per second that is 2 + 1 seconds, or 30000000.
    ULONGLONG limit = NtSimNow() + (static_cast<ULONGLONG>(submitted) * 10000000ull / format.nAvgBytesPerSec) + 10000000ull;
    for (;;) {
        KSAUDIO_POSITION position{};
        NTSTATUS status = GetPosition(&position);
        if (!NT_SUCCESS(status))
            return status;
        if (position.PlayOffset >= written.WriteOffset)
            return STATUS_SUCCESS;
        if (NtSimNow() > limit)
            return STATUS_IO_TIMEOUT;
        LARGE_INTEGER interval;
        interval.QuadPart = -static_cast<LONGLONG>(options.packetMs ? options.packetMs : 10) * 10000;
        KeDelayExecutionThread(KernelMode, FALSE, &interval);
    }
}

// Builds a range for Intersect with one rate and one sample size, by setting minimum and maximum
// to the same value. The channel count is only an upper bound. FormatSize must cover the whole
// audio record, because Intersect copies that many bytes.
KSDATARANGE_AUDIO RangeFor(DWORD samplesPerSec, WORD channels, WORD bits, const GUID& subFormat)
{
    KSDATARANGE_AUDIO r{};
    r.DataRange.FormatSize = sizeof(KSDATARANGE_AUDIO);
    r.DataRange.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    r.DataRange.SubFormat = subFormat;
    r.DataRange.Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    r.MaximumChannels = channels;
    r.MinimumBitsPerSample = bits;
    r.MaximumBitsPerSample = bits;
    r.MinimumSampleFrequency = samplesPerSec;
    r.MaximumSampleFrequency = samplesPerSec;
    return r;
}

}  // namespace kx::ksclient
