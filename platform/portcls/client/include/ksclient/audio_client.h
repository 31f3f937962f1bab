// The audio stack client: what the system's audio service does with a
// port-class driver, in-process. It finds the filters a driver published
// (by subdevice name), reads their pins, data ranges, nodes and
// connections, intersects data ranges, creates pins, moves them through
// their states, streams PCM into render pins and out of capture pins, and
// sends property and event requests to filters, pins and nodes.
//
// Requests go down the device stack as IRPs through the I/O manager, so the
// driver's own dispatch routines see them first. Buffers and sizes are
// passed exactly as given: a malformed request reaches the driver as it is.
// Streaming waits on kernel events, so the calling thread must be one the
// simulated clock knows (any thread that has made a Ke wait, or one
// registered with NtSimRegisterThread).
#pragma once

#include "ks/ksmedia.h"
#include "ksclient/wav_file.h"
#include "nt/devif.h"
#include "nt/io.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace kx::ksclient {

inline constexpr ULONG kNoNode = 0xFFFFFFFF;

struct FilterEntry {
    std::u16string name;  // the subdevice name (reference string), e.g. u"Topo"
    std::u16string link;  // symbolic link of its KSCATEGORY_AUDIO interface
};

// Enabled KSCATEGORY_AUDIO filters, in the order they were published.
std::vector<FilterEntry> ListFilters();
// The filter whose name matches (case-insensitive); false when none.
bool FindFilter(const std::u16string& name, FilterEntry* entry);

// An enabled event: the record the port identifies it by.
struct EventHandle {
    KSEVENTDATA data{};
    bool enabled = false;
};

// An open filter or pin file.
class KsObject {
public:
    KsObject() = default;
    ~KsObject() { Close(); }
    KsObject(const KsObject&) = delete;
    KsObject& operator=(const KsObject&) = delete;

    bool IsOpen() const { return m_file.fileObject != nullptr; }
    PFILE_OBJECT FileObject() const { return m_file.fileObject; }
    NTSTATUS Close();

    // A device control with the buffers as given.
    NTSTATUS Ioctl(ULONG code, const void* input, ULONG inputSize, void* output, ULONG outputSize,
                   ULONG_PTR* returned = nullptr) const;

    // A property request: KSPROPERTY {set, id, verb} (KSP_NODE with
    // KSPROPERTY_TYPE_TOPOLOGY when node is not kNoNode), then the instance
    // bytes; the value buffer receives the answer. *returned gets the byte
    // count the driver reported.
    NTSTATUS Property(const GUID& set, ULONG id, ULONG verb, const void* instance, ULONG instanceSize, void* value,
                      ULONG valueSize, ULONG_PTR* returned = nullptr, ULONG node = kNoNode) const;

    template <typename T>
    NTSTATUS Get(const GUID& set, ULONG id, T* value, ULONG node = kNoNode, const void* instance = nullptr,
                 ULONG instanceSize = 0) const
    {
        return Property(set, id, KSPROPERTY_TYPE_GET, instance, instanceSize, value, sizeof(T), nullptr, node);
    }
    template <typename T>
    NTSTATUS Set(const GUID& set, ULONG id, const T& value, ULONG node = kNoNode, const void* instance = nullptr,
                 ULONG instanceSize = 0) const
    {
        T copy = value;
        return Property(set, id, KSPROPERTY_TYPE_SET, instance, instanceSize, &copy, sizeof(T), nullptr, node);
    }

    // Enables an event that sets `event` when it fires (KSEVENTF_EVENT_OBJECT);
    // the handle must stay in place until DisableEvent.
    NTSTATUS EnableEvent(const GUID& set, ULONG id, PKEVENT event, EventHandle* handle, ULONG node = kNoNode,
                         ULONG flags = KSEVENT_TYPE_ENABLE) const;
    NTSTATUS DisableEvent(EventHandle* handle) const;
    // A basic-support request for an event.
    NTSTATUS EventSupport(const GUID& set, ULONG id, ULONG node = kNoNode) const;

protected:
    kx::nt::IoFile m_file;
};

struct PinInfo {
    ULONG id = 0;
    KSPIN_DATAFLOW dataFlow = KSPIN_DATAFLOW_IN;
    KSPIN_COMMUNICATION communication = KSPIN_COMMUNICATION_NONE;
    bool hasCategory = false;
    GUID category{};
    std::u16string name;  // KSPROPERTY_PIN_NAME text, empty when none
    KSPIN_CINSTANCES instances{};
    std::vector<std::vector<BYTE>> dataRanges;  // each a whole KSDATARANGE (FormatSize bytes)
    bool hasPhysicalConnection = false;
    std::u16string physicalLink;  // the other filter's symbolic link
    ULONG physicalPin = 0;
};

class KsPin;

class KsFilter : public KsObject {
public:
    // Opens by subdevice name or by symbolic link.
    NTSTATUS Open(const std::u16string& nameOrLink);

    NTSTATUS PinCount(ULONG* count) const;
    NTSTATUS GetPin(ULONG id, PinInfo* info) const;
    NTSTATUS Categories(std::vector<GUID>* categories) const;
    NTSTATUS Nodes(std::vector<GUID>* nodeTypes) const;
    NTSTATUS Connections(std::vector<KSTOPOLOGY_CONNECTION>* connections) const;

    // KSPROPERTY_PIN_DATAINTERSECTION with one wanted range; the resulting
    // data format on success.
    NTSTATUS Intersect(ULONG pinId, const KSDATARANGE* wanted, std::vector<BYTE>* format) const;

    // Creates a pin of factory pinId with the given data format. The request
    // carries formatBytes of it (0: its FormatSize), so a format whose
    // FormatSize disagrees with what is sent can be tried.
    NTSTATUS CreatePin(ULONG pinId, const KSDATAFORMAT* format, KsPin* pin, ULONG formatBytes = 0) const;
};

struct StreamOptions {
    ULONG packetMs = 10;    // bytes per packet: this much audio
    ULONG outstanding = 4;  // packets queued at once
    bool run = true;        // PAUSE first, RUN once the first packets are queued; else the pin's state stays
    bool drain = true;      // render: wait until the device has played everything
    // Read before each packet is queued: once true, nothing more is queued
    // and the stream ends (with success) when the queued packets are back.
    const std::atomic<bool>* cancel = nullptr;
};

class KsPin : public KsObject {
public:
    // One KSPROPERTY_CONNECTION_STATE request.
    NTSTATUS SetState(KSSTATE state) const;
    NTSTATUS GetState(KSSTATE* state) const;
    // From the current state through every state in between to `state`.
    NTSTATUS MoveTo(KSSTATE state) const;
    NTSTATUS GetPosition(KSAUDIO_POSITION* position) const;

    // The format the pin was created with.
    const WAVEFORMATEX* WaveFormat() const;

    // Fills `buffer` with up to `capacity` bytes (whole frames) of what to
    // play next; 0 ends the stream. Called on the streaming thread before
    // each packet is queued (it may wait: the client is late).
    using RenderSource = std::function<SIZE_T(BYTE* buffer, SIZE_T capacity)>;

    // Streams `bytes` of PCM into a render pin, paced by the device. A
    // failed packet (STATUS_DEVICE_REMOVED once the device is gone) ends
    // the stream: the pin goes to STOP, the queued packets come back and
    // the first failure is returned. So does a pin that returns no packet
    // for 2 s beyond what its queue holds (STATUS_IO_TIMEOUT).
    NTSTATUS Render(const BYTE* data, SIZE_T bytes, const StreamOptions& options = {}) const;
    // The same from a source, through packets of the stream's own (no more
    // than `options.outstanding` of them in memory).
    NTSTATUS Render(const RenderSource& source, const StreamOptions& options = {}) const;
    // Fills `bytes` of `data` from a capture pin.
    NTSTATUS Capture(BYTE* data, SIZE_T bytes, const StreamOptions& options = {}) const;

    // Renders a WAV file whose rate, channels and sample size are the pin's
    // (else STATUS_NO_MATCH).
    NTSTATUS RenderWavFile(const std::string& path, const StreamOptions& options = {}) const;
    // Captures `bytes` (whole frames) into a WAV file in the pin's format.
    NTSTATUS CaptureWavFile(const std::string& path, SIZE_T bytes, const StreamOptions& options = {}) const;

private:
    friend class KsFilter;
    // Either `data` (bytes of it) or `source` feeds the packets.
    NTSTATUS Stream(bool capture, BYTE* data, SIZE_T bytes, const RenderSource* source,
                    const StreamOptions& options) const;
    std::vector<BYTE> m_format;
};

// A KSDATARANGE_AUDIO asking for exactly this format.
KSDATARANGE_AUDIO RangeFor(DWORD samplesPerSec, WORD channels, WORD bits, const GUID& subFormat = KSDATAFORMAT_SUBTYPE_PCM);

}  // namespace kx::ksclient
