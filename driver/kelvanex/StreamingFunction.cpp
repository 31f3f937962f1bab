#include "StreamingFunction.h"

#include "AudioFunctionLayout.h"
#include "DriverNotice.h"
#include "StreamControlNodes.h"
#include "StreamEngine.h"
#include "UsbStream10Capture.h"
#include "UsbStream10Render.h"
#include "WaveHost.h"
#include "ks/wave_format.h"

#include <cstring>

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
constexpr UCHAR kFormatTypeIII = 3;
constexpr USHORT kFormatIec61937Ac3 = 0x2001;
// IEC 61937 bursts travel as 16-bit stereo frames.
constexpr UCHAR kBitstreamChannels = 2;
constexpr UCHAR kBitstreamSubslot = 2;
constexpr UCHAR kBitstreamBits = 16;
constexpr UCHAR kIsochronous = 1;
constexpr UCHAR kEndpointUsageMask = 0x30;
constexpr UCHAR kUsageFeedback = 0x10;
constexpr USHORT kMaxPacketSizeMask = 0x07FF;
constexpr ULONG kMaxAlts = 32;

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

// The graph node of the streaming terminal `terminalId` (node ids are the
// function's own numbering, not the descriptors' entity ids).
ULONG TerminalNode(CUSBAudioFunction* function, UCHAR terminalId)
{
    CUACUnit* unit = nullptr;
    ULONG node = 0;
    if (NT_SUCCESS(function->FindUnitObject(terminalId, &unit)) && NT_SUCCESS(unit->GetOutputNodeId(&node)))
        return node;
    return terminalId;
}

// A render stream offers the PCM formats the engine can drive: the rates
// its output stage renders at and the channel counts its routing writes
// (compressed formats go to the pass-through pin as they stand). Capture
// formats are all offered.
BOOLEAN StreamOffers(const StreamingAltSetting& alt, ULONG rate)
{
    return alt.capture || alt.ac3Bitstream ||
           (IsHardwareRenderRate(rate) && IsHardwareRenderChannelCount(alt.channels));
}

// The PCM settings of a render stream as one line: "16000 Hz 1 ch, ...".
VOID DescribePcmSettings(const StreamingAltSetting* alts, ULONG altCount, char* text, SIZE_T capacity)
{
    SIZE_T used = 0;
    text[0] = 0;
    for (ULONG a = 0; a < altCount; ++a)
        for (ULONG r = 0; r < alts[a].rateCount && !alts[a].ac3Bitstream && used + 32 < capacity; ++r) {
            RtlStringCbPrintfA(text + used, capacity - used, "%s%u Hz %u ch", used ? ", " : "", alts[a].rates[r],
                               alts[a].channels);
            used = strlen(text);
        }
}

NTSTATUS AddStreamFor(CUSBAudioFunction* function, CStreamingClass* streamingClass, const StreamingAltSetting* alts,
                      ULONG altCount, UCHAR clockSourceId)
{
    const StreamingAltSetting& first = alts[0];
    BOOLEAN offersPcm = FALSE;
    for (ULONG a = 0; a < altCount; ++a)
        for (ULONG r = 0; r < alts[a].rateCount; ++r)
            offersPcm = offersPcm || (!alts[a].ac3Bitstream && StreamOffers(alts[a], alts[a].rates[r]));
    if (!offersPcm) {
        char settings[160];
        DescribePcmSettings(alts, altCount, settings, sizeof(settings));
        KxNotice("playback interface %u gets no render filter: the engine renders at 8, 44.1, 48, 88.2, 96, 176.4 "
                 "or 192 kHz to 1, 2, 4, 6 or 8 channels, and it offers %s\n",
                 first.interfaceNumber, settings);
        return STATUS_SUCCESS;
    }
    CUSBStream* stream = streamingClass->NewStream(first.capture, clockSourceId);
    if (!stream)
        return STATUS_INSUFFICIENT_RESOURCES;
    IStreamEngine* engine = static_cast<IStreamEngine*>(stream);
    engine->AddRef();
    NTSTATUS status = stream->InitUsbStream(first.capture ? StreamCapture : StreamRender, function->GetOuterUnknown(),
                                            first.interfaceNumber, clockSourceId);
    for (ULONG a = 0; a < altCount && NT_SUCCESS(status); ++a) {
        const StreamingAltSetting& alt = alts[a];
        for (ULONG r = 0; r < alt.rateCount && NT_SUCCESS(status); ++r) {
            if (!StreamOffers(alt, alt.rates[r]))
                continue;
            WAVEFORMATEXTENSIBLE format =
                ks::MakeWaveFormat(alt.rates[r], alt.channels, static_cast<WORD>(alt.subslotBytes * 8),
                                   alt.resolution,
                                   alt.ac3Bitstream ? KSDATAFORMAT_SUBTYPE_IEC61937_DOLBY_DIGITAL
                                                    : KSDATAFORMAT_SUBTYPE_PCM)
                    .WaveFormatExt;
            if (alt.channelMask)
                format.dwChannelMask = alt.channelMask;
            status = stream->AddAltFormat(alt.alternate, &format, alt.subslotBytes);
        }
    }
    const ULONG terminal = TerminalNode(function, first.terminalLink);
    if (NT_SUCCESS(status))
        status = AttachUnits(function, stream, terminal, first.capture);
    if (NT_SUCCESS(status) && !first.capture) {
        ULONG channels = 0;
        for (ULONG a = 0; a < altCount; ++a)
            channels = alts[a].channels > channels ? alts[a].channels : channels;
        status = AddRenderStreamControls(function, stream, terminal, channels, function->GetStreamCount());
    }
    if (NT_SUCCESS(status))
        status = function->AddStream(engine);
    engine->Release();
    return status;
}

// Class 1.0: AS_GENERAL carries the terminal link and the format tag; the
// type I (or type III) format descriptor the channels, subframe size,
// resolution and a rate table.
class CStreamingClass10 final : public CStreamingClass {
    // The frame layout and rates of a type I or type III descriptor (8 bytes
    // or more); FALSE leaves the setting without a format.
    static BOOLEAN ReadFrames(const UCHAR* d, ULONG size, StreamingAltSetting* alt)
    {
        const BOOLEAN continuous = d[7] == 0;
        const ULONG rateCount = continuous ? 2 : d[7];
        if (size < 8 + 3 * rateCount || rateCount > kMaxStreamingRates || d[4] == 0 || d[5] == 0)
            return FALSE;
        alt->channels = d[4];
        alt->subslotBytes = d[5];
        alt->resolution = d[6];
        alt->rateCount = 0;
        if (continuous) {
            // A continuous range (tLowerSamFreq, tUpperSamFreq) offers every
            // rate the engine renders at that lies inside it.
            const ULONG lowest = Rate3(d + 8), highest = Rate3(d + 11);
            for (ULONG rate : kHardwareRenderRates)
                if (rate >= lowest && rate <= highest)
                    alt->rates[alt->rateCount++] = rate;
            if (alt->rateCount == 0) {
                DbgPrint("CStreamingClass10: interface %u setting %u: %u..%u Hz holds no rate the engine runs at\n",
                         alt->interfaceNumber, alt->alternate, lowest, highest);
                return FALSE;
            }
        } else {
            for (ULONG r = 0; r < rateCount; ++r)
                alt->rates[alt->rateCount++] = Rate3(d + 8 + 3 * r);
        }
        alt->hasFormat = TRUE;
        return TRUE;
    }

public:
    VOID ReadInterfaceDescriptor(const UCHAR* d, ULONG size, StreamingAltSetting* alt) override
    {
        if (d[2] == kAsGeneral && size >= 7) {
            alt->terminalLink = d[3];
            alt->formatTag = USHORT(d[5] | d[6] << 8);
        } else if (d[2] == kFormatType && size >= 8 && d[3] == kFormatTypeIII) {
            // Only AC-3 bursts in 16-bit stereo frames; other type III
            // settings stay out.
            if (alt->formatTag != kFormatIec61937Ac3 || d[4] != kBitstreamChannels || d[5] != kBitstreamSubslot ||
                d[6] != kBitstreamBits) {
                DbgPrint("CStreamingClass10: interface %u setting %u: type III tag %x not played\n",
                         alt->interfaceNumber, alt->alternate, alt->formatTag);
                return;
            }
            if (ReadFrames(d, size, alt))
                alt->ac3Bitstream = TRUE;
        } else if (d[2] == kFormatType && size >= 8 && d[3] == kFormatTypeI) {
            ReadFrames(d, size, alt);
        }
    }
    // A setting whose data endpoint cannot carry one frame per packet
    // (wMaxPacketSize below the frame) streams nothing: its rates go.
    BOOLEAN CompleteInterface(StreamingAltSetting* alts, ULONG count, UCHAR* clockSourceId) override
    {
        *clockSourceId = 0;
        ULONG carried = 0;
        for (ULONG a = 0; a < count; ++a) {
            StreamingAltSetting& alt = alts[a];
            if (alt.dataMaxPacket < ULONG(alt.channels) * alt.subslotBytes) {
                DbgPrint("CStreamingClass10: interface %u setting %u: wMaxPacketSize %u carries no frame\n",
                         alt.interfaceNumber, alt.alternate, alt.dataMaxPacket);
                alt.rateCount = 0;
            }
            carried += alt.rateCount;
        }
        if (!carried)
            KxNotice("streaming interface %u gets no filter: no setting's endpoint carries a frame\n",
                     alts[0].interfaceNumber);
        return carried ? TRUE : FALSE;
    }
    CUSBStream* NewStream(BOOLEAN capture, UCHAR) override
    {
        if (capture)
            return new (NonPagedPool, kFunctionStreamTag) CUSBStream10Capture(nullptr);
        return new (NonPagedPool, kFunctionStreamTag) CUSBStream10Render(nullptr);
    }
};

}  // namespace

NTSTATUS CreateStreamsFromConfiguration(CUSBAudioFunction* function, PCREATE_CLASS_STREAMS createStreams)
{
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = function->GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    PUSB_CONFIGURATION_DESCRIPTOR configuration = nullptr;
    status = io->GetConfigurationDescriptor(&configuration);
    io->Release();
    if (!NT_SUCCESS(status) || !configuration)
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    return createStreams(function, reinterpret_cast<const UCHAR*>(configuration), configuration->wTotalLength);
}

NTSTATUS CStreamingFunction10::StartHardware()
{
    NTSTATUS status = CUSBAudioFunction10::StartHardware();
    return NT_SUCCESS(status) ? CreateStreamsFromConfiguration(this, CreateClass10Streams) : status;
}

NTSTATUS CreateClass10Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length)
{
    CStreamingClass10 streamingClass;
    return CreateStreamsOfClass(function, configuration, length, &streamingClass);
}

NTSTATUS CreateStreamsOfClass(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length,
                              CStreamingClass* streamingClass)
{
    if (!function || !configuration || !streamingClass)
        return STATUS_INVALID_PARAMETER;
    // The parsed settings, then room for one interface's usable ones.
    auto* alts = static_cast<StreamingAltSetting*>(
        ExAllocatePool2(POOL_FLAG_NON_PAGED, 2 * kMaxAlts * sizeof(StreamingAltSetting), kFunctionStreamTag));
    if (!alts)
        return STATUS_INSUFFICIENT_RESOURCES;
    StreamingAltSetting* group = alts + kMaxAlts;
    ULONG count = 0;
    // Only the audio function's own streaming interfaces become streams.
    AUDIO_FUNCTION_LAYOUT layout;
    FindAudioFunction(configuration, length, &layout);
    StreamingAltSetting* current = nullptr;
    for (ULONG offset = 0; offset + 2 <= length;) {
        const UCHAR* d = configuration + offset;
        const ULONG size = d[0];
        if (size < 2 || offset + size > length)
            break;
        offset += size;
        if (d[1] == kInterfaceDescriptor && size >= 9) {
            current = nullptr;
            if (d[5] == kAudioClass && d[6] == kStreamingSubclass && d[3] != 0 &&
                AudioFunctionClaims(layout, d[2])) {
                if (count == kMaxAlts) {
                    DbgPrint("CreateStreamsOfClass: more than %u streaming settings, interface %u setting %u "
                             "left out\n",
                             kMaxAlts, d[2], d[3]);
                    continue;
                }
                current = &alts[count++];
                *current = {};
                current->interfaceNumber = d[2];
                current->alternate = d[3];
            }
        } else if (current && d[1] == kClassInterface && size >= 3) {
            streamingClass->ReadInterfaceDescriptor(d, size, current);
        } else if (current && d[1] == kEndpointDescriptor && size >= 7 && !current->hasEndpoint &&
                   (d[3] & 3) == kIsochronous && (d[3] & kEndpointUsageMask) != kUsageFeedback) {
            current->hasEndpoint = TRUE;
            current->capture = (d[2] & 0x80) ? TRUE : FALSE;
            current->dataAttributes = d[3];
            current->dataMaxPacket = USHORT((d[4] | d[5] << 8) & kMaxPacketSizeMask);
            current->dataInterval = d[6];
        }
    }
    NTSTATUS status = STATUS_SUCCESS;
    for (ULONG i = 0; i < count && NT_SUCCESS(status);) {
        // The usable alternate settings of one interface, together; a
        // setting whose endpoint runs the other way than the first is not,
        // nor a compressed one on a capture endpoint. A stream needs a PCM
        // setting: its wave filter plays and records PCM.
        ULONG end = i;
        ULONG usable = 0;
        BOOLEAN pcm = FALSE;
        while (end < count && alts[end].interfaceNumber == alts[i].interfaceNumber) {
            const StreamingAltSetting& alt = alts[end];
            if (alt.hasFormat && alt.hasEndpoint && !(alt.ac3Bitstream && alt.capture) &&
                (usable == 0 || alt.capture == group[0].capture)) {
                group[usable++] = alt;
                pcm = pcm || !alt.ac3Bitstream;
            }
            ++end;
        }
        UCHAR clockSourceId = 0;
        if (!pcm)
            DbgPrint("CreateStreamsOfClass: interface %u has no PCM setting\n", alts[i].interfaceNumber);
        else if (streamingClass->CompleteInterface(group, usable, &clockSourceId))
            status = AddStreamFor(function, streamingClass, group, usable, clockSourceId);
        i = end;
    }
    ExFreePoolWithTag(alts, kFunctionStreamTag);
    return status;
}
