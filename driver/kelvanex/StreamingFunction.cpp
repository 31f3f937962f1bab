#include "StreamingFunction.h"

#include "StreamEngine.h"
#include "UsbStream10Capture.h"
#include "UsbStream10Render.h"
#include "ks/wave_format.h"

namespace {

constexpr ULONG kFunctionStreamTag = KX_POOL_TAG("USBS");
constexpr UCHAR kInterfaceDescriptor = 4;
constexpr UCHAR kEndpointDescriptor = 5;
constexpr UCHAR kClassInterface = 0x24;
constexpr UCHAR kAudioClass = 1;
constexpr UCHAR kStreamingSubclass = 2;
constexpr UCHAR kAsGeneral = 1;
constexpr UCHAR kFormatType = 2;
constexpr UCHAR kFormatTypeI = 1;
constexpr UCHAR kIsochronous = 1;
constexpr ULONG kMaxRates = 16;

// One alternate setting as the descriptors give it.
struct AltSetting {
    UCHAR interfaceNumber;
    UCHAR alternate;
    UCHAR terminalLink;
    UCHAR channels;
    UCHAR subframeBytes;
    UCHAR resolution;
    ULONG rates[kMaxRates];
    ULONG rateCount;
    BOOLEAN hasFormat;
    BOOLEAN hasEndpoint;
    BOOLEAN capture;
};

ULONG Rate3(const UCHAR* p) { return p[0] | (ULONG(p[1]) << 8) | (ULONG(p[2]) << 16); }

// TRUE when `node` lies on a path from a device-side terminal up to the
// streaming terminal `link`; depth-bounded against cycles.
BOOLEAN ReachesTerminal(IAudioHal* hal, ULONG nodeId, ULONG link, ULONG depth)
{
    if (nodeId == link)
        return TRUE;
    if (depth == 0)
        return FALSE;
    const ULONG count = hal->GetUnitCount();
    for (ULONG i = 0; i < count; ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(hal->GetUnit(i, &node)) || !node || node->GetId() != nodeId)
            continue;
        ULONG sources[16] = {};
        ULONG n = ARRAYSIZE(sources);
        if (!NT_SUCCESS(node->GetSources(&n, sources)))
            return FALSE;
        for (ULONG s = 0; s < n; ++s)
            if (ReachesTerminal(hal, sources[s], link, depth - 1))
                return TRUE;
        return FALSE;
    }
    return FALSE;
}

// The stream's units: for render those the streaming terminal feeds (the
// link is among their sources, transitively), for capture those that feed
// the streaming terminal.
NTSTATUS AttachUnits(IAudioHal* hal, CStreamEngine* stream, ULONG link, BOOLEAN capture)
{
    const ULONG count = hal->GetUnitCount();
    for (ULONG i = 0; i < count; ++i) {
        IUACNode* node = nullptr;
        if (!NT_SUCCESS(hal->GetUnit(i, &node)) || !node)
            continue;
        const BOOLEAN joins =
            capture ? ReachesTerminal(hal, link, node->GetId(), 32) : ReachesTerminal(hal, node->GetId(), link, 32);
        if (joins) {
            NTSTATUS status = stream->AttachUnit(node);
            if (!NT_SUCCESS(status))
                return status;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS AddStreamFor(CUSBAudioFunction* function, const AltSetting* alts, ULONG altCount)
{
    const AltSetting& first = alts[0];
    CUSBStream* stream = first.capture
                             ? static_cast<CUSBStream*>(new (NonPagedPool, kFunctionStreamTag) CUSBStream10Capture(nullptr))
                             : static_cast<CUSBStream*>(new (NonPagedPool, kFunctionStreamTag) CUSBStream10Render(nullptr));
    if (!stream)
        return STATUS_INSUFFICIENT_RESOURCES;
    IStreamEngine* engine = static_cast<IStreamEngine*>(stream);
    engine->AddRef();
    NTSTATUS status = stream->InitUsbStream(first.capture ? StreamCapture : StreamRender, function->GetOuterUnknown(),
                                            first.interfaceNumber, 0);
    for (ULONG a = 0; a < altCount && NT_SUCCESS(status); ++a) {
        const AltSetting& alt = alts[a];
        for (ULONG r = 0; r < alt.rateCount && NT_SUCCESS(status); ++r) {
            WAVEFORMATEXTENSIBLE format =
                ks::MakeWaveFormat(alt.rates[r], alt.channels, static_cast<WORD>(alt.subframeBytes * 8),
                                   alt.resolution)
                    .WaveFormatExt;
            status = stream->AddAltFormat(alt.alternate, &format, alt.subframeBytes);
        }
    }
    if (NT_SUCCESS(status))
        status = AttachUnits(function, stream, first.terminalLink, first.capture);
    if (NT_SUCCESS(status))
        status = function->AddStream(engine);
    engine->Release();
    return status;
}

}  // namespace

NTSTATUS CStreamingFunction10::StartHardware()
{
    NTSTATUS status = CUSBAudioFunction10::StartHardware();
    if (!NT_SUCCESS(status))
        return status;
    IUSBDeviceIo* io = nullptr;
    status = GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    status = io->GetConfigurationDescriptor(&configuration);
    io->Release();
    if (!NT_SUCCESS(status) || !configuration)
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    return CreateClass10Streams(this, reinterpret_cast<const UCHAR*>(configuration), configuration->wTotalLength);
}

NTSTATUS CreateClass10Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length)
{
    constexpr ULONG kMaxAlts = 32;
    AltSetting* alts =
        static_cast<AltSetting*>(ExAllocatePool2(POOL_FLAG_NON_PAGED, kMaxAlts * sizeof(AltSetting), kFunctionStreamTag));
    if (!alts)
        return STATUS_INSUFFICIENT_RESOURCES;
    ULONG count = 0;
    AltSetting* current = nullptr;
    for (ULONG offset = 0; offset + 2 <= length;) {
        const UCHAR* d = configuration + offset;
        const ULONG size = d[0];
        if (size < 2 || offset + size > length)
            break;
        offset += size;
        if (d[1] == kInterfaceDescriptor && size >= 9) {
            current = nullptr;
            if (d[5] == kAudioClass && d[6] == kStreamingSubclass && d[3] != 0 && count < kMaxAlts) {
                current = &alts[count++];
                *current = {};
                current->interfaceNumber = d[2];
                current->alternate = d[3];
            }
        } else if (current && d[1] == kClassInterface && size >= 3) {
            if (d[2] == kAsGeneral && size >= 7) {
                current->terminalLink = d[3];
            } else if (d[2] == kFormatType && size >= 8 && d[3] == kFormatTypeI) {
                const ULONG rateCount = d[7] == 0 ? 2 : d[7];
                if (size < 8 + 3 * rateCount || rateCount > kMaxRates || d[4] == 0 || d[5] == 0)
                    continue;
                current->channels = d[4];
                current->subframeBytes = d[5];
                current->resolution = d[6];
                current->rateCount = rateCount;
                for (ULONG r = 0; r < rateCount; ++r)
                    current->rates[r] = Rate3(d + 8 + 3 * r);
                current->hasFormat = TRUE;
            }
        } else if (current && d[1] == kEndpointDescriptor && size >= 7 && !current->hasEndpoint &&
                   (d[3] & 3) == kIsochronous) {
            current->hasEndpoint = TRUE;
            current->capture = (d[2] & 0x80) ? TRUE : FALSE;
        }
    }
    NTSTATUS status = STATUS_SUCCESS;
    for (ULONG i = 0; i < count && NT_SUCCESS(status);) {
        // The usable alternate settings of one interface, together.
        ULONG end = i;
        ULONG usable = 0;
        AltSetting group[kMaxAlts];
        while (end < count && alts[end].interfaceNumber == alts[i].interfaceNumber) {
            if (alts[end].hasFormat && alts[end].hasEndpoint)
                group[usable++] = alts[end];
            ++end;
        }
        if (usable)
            status = AddStreamFor(function, group, usable);
        else
            DbgPrint("CreateClass10Streams: interface %u has no PCM setting\n", alts[i].interfaceNumber);
        i = end;
    }
    ExFreePoolWithTag(alts, kFunctionStreamTag);
    return status;
}
