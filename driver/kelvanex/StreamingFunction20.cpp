#include "StreamingFunction20.h"

#include "AudioControlDescriptors.h"
#include "AudioFunctionLayout.h"
#include "DriverNotice.h"
#include "UsbStream20Capture.h"
#include "UsbStream20Render.h"
#include "usb/usbaudio.h"

namespace {

constexpr ULONG kStreamTag = KX_POOL_TAG("USBS");
constexpr UCHAR kInterfaceDescriptor = 4;
constexpr UCHAR kAudioClass = 1;
constexpr UCHAR kControlSubclass = 1;
constexpr ULONG kMaxClocks = 8;
constexpr ULONG kMaxChannels = 8;
constexpr UCHAR kSyncTypeMask = 0x0C;
constexpr UCHAR kSyncAsynchronous = 0x04;
// The speaker positions bmChannelConfig and the wave format's channel mask
// number alike (front left up to top back right).
constexpr ULONG kSharedPositionBits = 0x3FFFF;

// AS interface descriptor (class 2.0).
constexpr ULONG kAsGeneralLength = 16;
constexpr ULONG kAsTerminalLink = 3;
constexpr ULONG kAsFormatType = 5;
constexpr ULONG kAsFormats = 6;
constexpr ULONG kAsChannels = 10;
constexpr ULONG kAsChannelConfig = 11;
// Type I format type descriptor (class 2.0).
constexpr ULONG kFormatTypeLength = 6;
constexpr ULONG kFtFormatType = 3;
constexpr ULONG kFtSubslot = 4;
constexpr ULONG kFtResolution = 5;
// Clock source id of a class 2.0 terminal.
constexpr ULONG kInputTerminalClock = 7;
constexpr ULONG kOutputTerminalClock = 8;

ULONG Word32(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16 | ULONG(p[3]) << 24; }

ULONG BitCount(ULONG v)
{
    ULONG n = 0;
    for (; v; v &= v - 1)
        ++n;
    return n;
}

class CStreamingClass20 final : public CStreamingClass {
public:
    CStreamingClass20(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length, BOOLEAN highSpeed)
        : m_Function(function), m_Configuration(configuration), m_Length(length), m_HighSpeed(highSpeed)
    {
    }
    ~CStreamingClass20()
    {
        for (ULONG i = 0; i < m_LeaseCount; ++i)
            m_Leases[i]->Release();
    }

    VOID ReadInterfaceDescriptor(const UCHAR* d, ULONG size, StreamingAltSetting* alt) override
    {
        if (d[2] == uac::AS_GENERAL && size >= kAsGeneralLength) {
            alt->terminalLink = d[kAsTerminalLink];
            alt->pcmGeneral = d[kAsFormatType] == uac::FORMAT_TYPE_I && (Word32(d + kAsFormats) & uac::FORMAT_PCM);
            alt->channels = d[kAsChannels];
            ULONG config = Word32(d + kAsChannelConfig) & kSharedPositionBits;
            alt->channelMask = BitCount(config) == alt->channels ? config : 0;
        } else if (d[2] == uac::AS_FORMAT_TYPE && size >= kFormatTypeLength && d[kFtFormatType] == uac::FORMAT_TYPE_I) {
            alt->subslotBytes = d[kFtSubslot];
            alt->resolution = d[kFtResolution];
            // Signed PCM in 2-, 3- or 4-byte subslots: 8-bit wave data is
            // unsigned, so a one-byte subslot has no wave format here.
            alt->hasFormat = alt->pcmGeneral && alt->channels >= 1 && alt->channels <= kMaxChannels &&
                             alt->subslotBytes >= 2 && alt->subslotBytes <= 4 && alt->resolution >= 1 &&
                             alt->resolution <= alt->subslotBytes * 8;
            if (!alt->hasFormat)
                DbgPrint("CreateClass20Streams: interface %u setting %u: %u channels of %u bits in %u bytes not "
                         "streamed\n",
                         alt->interfaceNumber, alt->alternate, alt->channels, alt->resolution, alt->subslotBytes);
        }
    }

    BOOLEAN CompleteInterface(StreamingAltSetting* alts, ULONG count, UCHAR* clockSourceId) override
    {
        *clockSourceId = 0;
        const UCHAR interfaceNumber = alts[0].interfaceNumber;
        UCHAR clockId = ClockOfTerminal(alts[0].terminalLink);
        ULONG rates[kMaxStreamingRates] = {};
        ULONG rateCount = 0;
        if (!clockId || !NT_SUCCESS(ReadClockRates(clockId, rates, &rateCount)) || !rateCount) {
            KxNotice("streaming interface %u gets no filter: its terminal %u has no clock source with rates\n",
                     interfaceNumber, alts[0].terminalLink);
            return FALSE;
        }
        ULONG offered = 0;
        for (ULONG a = 0; a < count; ++a)
            offered += KeepCarriedRates(&alts[a], rates, rateCount);
        if (!offered) {
            KxNotice("streaming interface %u gets no filter: no rate of clock %u fits its endpoints' packets at "
                     "%s speed\n",
                     interfaceNumber, clockId, m_HighSpeed ? "high" : "full");
            return FALSE;
        }
        *clockSourceId = clockId;
        return TRUE;
    }

    CUSBStream* NewStream(BOOLEAN capture, UCHAR clockSourceId) override
    {
        CClockLease* lease = LeaseOf(clockSourceId);
        if (!lease)
            return nullptr;
        if (capture) {
            auto* stream = new (NonPagedPool, kStreamTag) CUSBStream20Capture(nullptr);
            if (stream)
                stream->SetClockLease(lease);
            return stream;
        }
        auto* stream = new (NonPagedPool, kStreamTag) CUSBStream20Render(nullptr);
        if (stream)
            stream->SetClockLease(lease);
        return stream;
    }

private:
    // The clock source id of terminal `terminalId` of the audio function's
    // AudioControl interface; 0 when the terminal or its clock source is
    // not there.
    UCHAR ClockOfTerminal(UCHAR terminalId) const
    {
        AUDIO_FUNCTION_LAYOUT function;
        FindAudioFunction(m_Configuration, m_Length, &function);
        UCHAR clockId = 0;
        BOOLEAN inControl = FALSE;
        for (ULONG offset = 0; offset + 2 <= m_Length;) {
            const UCHAR* d = m_Configuration + offset;
            const ULONG size = d[0];
            if (size < 2 || offset + size > m_Length)
                break;
            offset += size;
            if (d[1] == kInterfaceDescriptor && size >= 9) {
                if (inControl)
                    break;
                inControl = d[5] == kAudioClass && d[6] == kControlSubclass && d[2] == function.ControlInterface;
                continue;
            }
            if (!inControl || d[1] != kCsInterface || size < 4 || d[kAcEntityId] != terminalId ||
                CheckAudioControlDescriptor(kAudioClass20, d, size) != AudioControlValid)
                continue;
            if (d[kAcSubtype] == uac::AC_INPUT_TERMINAL)
                clockId = d[kInputTerminalClock];
            else if (d[kAcSubtype] == uac::AC_OUTPUT_TERMINAL)
                clockId = d[kOutputTerminalClock];
        }
        return clockId;
    }

    // The discrete rates of clock source `clockId` as its unit reads them
    // from the device.
    NTSTATUS ReadClockRates(UCHAR clockId, ULONG* rates, ULONG* count) const
    {
        CUACUnit* unit = nullptr;
        NTSTATUS status = m_Function->FindUnitObject(clockId, &unit);
        if (!NT_SUCCESS(status))
            return status;
        IUACClock* clock = nullptr;
        status = unit->QueryInterface(IID_IUACClock, reinterpret_cast<PVOID*>(&clock));
        if (!NT_SUCCESS(status))
            return status;
        status = clock->GetSupportedRates(kMaxStreamingRates, rates, count);
        clock->Release();
        return status;
    }

    // Keeps in `alt` the rates whose packets its data endpoint carries (one
    // frame more than the nominal size for an asynchronous endpoint, whose
    // clock may run fast); returns how many.
    ULONG KeepCarriedRates(StreamingAltSetting* alt, const ULONG* rates, ULONG rateCount) const
    {
        alt->rateCount = 0;
        ULONG packetsPerMs = PacketsPerMillisecond(m_HighSpeed, alt->dataInterval);
        ULONG frameBytes = ULONG(alt->channels) * alt->subslotBytes;
        if (!packetsPerMs || !frameBytes)
            return 0;
        ULONG packetsPerSecond = packetsPerMs * 1000;
        ULONG maxFrames = alt->dataMaxPacket / frameBytes;
        ULONG slack = (alt->dataAttributes & kSyncTypeMask) == kSyncAsynchronous ? 1 : 0;
        for (ULONG r = 0; r < rateCount; ++r) {
            ULONG frames = (rates[r] + packetsPerSecond - 1) / packetsPerSecond + slack;
            if (rates[r] && frames <= maxFrames)
                alt->rates[alt->rateCount++] = rates[r];
            else
                DbgPrint("CreateClass20Streams: interface %u setting %u cannot carry %u Hz in %u bytes\n",
                         alt->interfaceNumber, alt->alternate, rates[r], alt->dataMaxPacket);
        }
        return alt->rateCount;
    }

    CClockLease* LeaseOf(UCHAR clockId)
    {
        for (ULONG i = 0; i < m_LeaseCount; ++i)
            if (m_Leases[i]->GetClockId() == clockId)
                return m_Leases[i];
        if (m_LeaseCount == kMaxClocks || !NT_SUCCESS(CClockLease::Create(clockId, &m_Leases[m_LeaseCount])))
            return nullptr;
        return m_Leases[m_LeaseCount++];
    }

    CUSBAudioFunction* m_Function;
    const UCHAR* m_Configuration;
    ULONG m_Length;
    BOOLEAN m_HighSpeed;
    CClockLease* m_Leases[kMaxClocks] = {};
    ULONG m_LeaseCount = 0;
};

}  // namespace

NTSTATUS CStreamingFunction20::StartHardware()
{
    NTSTATUS status = CUSBAudioFunction20::StartHardware();
    return NT_SUCCESS(status) ? CreateStreamsFromConfiguration(this, CreateClass20Streams) : status;
}

NTSTATUS CreateClass20Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length)
{
    if (!function || !configuration)
        return STATUS_INVALID_PARAMETER;
    IUSBDeviceIo* io = nullptr;
    NTSTATUS status = function->GetDeviceIo(&io);
    if (!NT_SUCCESS(status))
        return status;
    const BOOLEAN highSpeed = io->IsHighSpeed();
    io->Release();
    CStreamingClass20 streamingClass(function, configuration, length, highSpeed);
    return CreateStreamsOfClass(function, configuration, length, &streamingClass);
}
