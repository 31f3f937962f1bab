/*
 * Plays the port's cyclic buffer through an engine voice that pulls its data from this stream.
 * Init validates the format and allocates the buffer, while the voice is made later by
 * CreateVoice, on the first RUN or on the first request that needs one. The voice reads through
 * ReadData, which moves m_ReadOffset, and GetPosition reports that offset to the port. Two sets of
 * levels are combined into one gain per channel and pushed to the voice whenever they change or a
 * voice appears. The DirectSound 3D, environment and support requests are translated and forwarded
 * to the voice's property set.
 */
#include "MiniportWaveStreamRender.h"

#include "PositionScale.h"
#include "UsbStreamInterface.h"

namespace {

constexpr ULONG kBufferTag = KX_POOL_TAG("CCST");
constexpr ULONG kNotificationMs = 10;
// Levels are in 1/65536 dB, so -6 dB is -0x60000.
constexpr LONG kOneDb = 0x10000;
// At this attenuation or beyond, the gain is exactly zero.
constexpr LONG kSilenceDb = 100;

// 24-bit gain per 1 dB of attenuation, 0 dB first.
struct GainTable {
    // One entry per whole dB from 0 to 100; the last is the lower neighbour when a level between
    // 99 and 100 dB is interpolated.
    ULONG step[kSilenceDb + 1];
};
// Evaluated at compile time, so the driver does no floating-point work for it at run time. Adding
// 0.5 rounds to nearest: the 1 dB entry is 14952709.
constexpr GainTable MakeGainTable()
{
    GainTable table = {};
    double gain = 16777215.0;
    for (LONG i = 0; i <= kSilenceDb; ++i) {
        table.step[i] = static_cast<ULONG>(gain + 0.5);
        gain *= 0.89125093813374556;  // 10^(-1/20)
    }
    return table;
}
constexpr GainTable kGainTable = MakeGainTable();

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

// The bytes of a validated format's wave record that may be copied: what
// the record claims, at most 40, at most what the data format holds.
ULONG WaveBytesIn(const KSDATAFORMAT* format, const WAVEFORMATEX* wave)
{
    // Distance of the wave record from the start of the data format, which FormatSize has to cover
    // as well.
    const ULONG offset = static_cast<ULONG>(reinterpret_cast<const UCHAR*>(wave) -
                                            reinterpret_cast<const UCHAR*>(format));
    const ULONG available = format->FormatSize > offset ? format->FormatSize - offset : 0;
    return Min(WaveFormatBytes(*wave), available);
}

BOOLEAN IsGetVerb(ULONG verb) { return (verb & KSPROPERTY_TYPE_GET) != 0; }
BOOLEAN IsSetVerb(ULONG verb) { return (verb & KSPROPERTY_TYPE_SET) != 0; }
BOOLEAN IsSupportVerb(ULONG verb) { return (verb & KSPROPERTY_TYPE_BASICSUPPORT) != 0; }

// The instance id that names the DirectSound object: the first ULONG of the
// instance data.
NTSTATUS InstanceIdOf(PPCPROPERTY_REQUEST request, ULONG* id)
{
    if (!request->Instance || request->InstanceSize < sizeof(ULONG))
        return STATUS_BUFFER_TOO_SMALL;
    // Copied bytewise, so the instance data needs no particular alignment.
    RtlCopyMemory(id, request->Instance, sizeof(ULONG));
    return STATUS_SUCCESS;
}

// A value the caller must hand over: present and at least `bytes` long.
NTSTATUS NeedValue(PPCPROPERTY_REQUEST request, ULONG bytes)
{
    // The needed size goes back in ValueSize, so the caller can learn it from the failure and ask
    // again.
    if (!request->Value || request->ValueSize < bytes) {
        request->ValueSize = bytes;
        return STATUS_BUFFER_TOO_SMALL;
    }
    return STATUS_SUCCESS;
}

}  // namespace

// Every success code becomes STATUS_SUCCESS, so informational HRESULTs such as S_FALSE are not
// passed on.
NTSTATUS StatusOfVoiceResult(HRESULT result)
{
    if (SUCCEEDED(result))
        return STATUS_SUCCESS;
    switch (result) {
    case E_INVALIDARG:
        return STATUS_INVALID_PARAMETER;
    case E_NOTIMPL:
        return STATUS_NOT_SUPPORTED;
    case E_OUTOFMEMORY:
        return STATUS_INSUFFICIENT_RESOURCES;
    // The two top bits tell them apart: 0xC000000D has both set and is returned as it is, while
    // 0x80004005 has only the first and becomes STATUS_UNSUCCESSFUL.
    default:
        // NT codes pass unchanged; other HRESULTs are a plain refusal.
        return (static_cast<ULONG>(result) & 0xC0000000u) == 0xC0000000u ? static_cast<NTSTATUS>(result)
                                                                          : STATUS_UNSUCCESSFUL;
    }
}

// Maps a level to a gain of 0 to 0xFFFF by linear interpolation between whole-dB table entries.
// For -0.5 dB (-0x8000), db is 0 and fraction 128, so the result lies halfway between 16777215 and
// 14952709: 15864962, or 61972 after the shift.
ULONG LinearGainOfLevel(LONG level)
{
    if (level >= 0)
        return 0xFFFF;
    if (level <= -kSilenceDb * kOneDb)
        return 0;
    // The two returns above leave less than 100 dB here, so the negation cannot overflow and db +
    // 1 stays inside the table.
    const ULONG attenuation = static_cast<ULONG>(-level);
    const ULONG db = attenuation >> 16;
    const ULONG fraction = (attenuation >> 8) & 0xFF;  // 1/256 dB
    const ULONG upper = kGainTable.step[db];
    const ULONG lower = kGainTable.step[db + 1];
    // The product is widened to 64 bits because the step between two entries times 255 can exceed
    // 32 bits near 0 dB on paper; the shift by 8 takes the 1/256 scale out again.
    const ULONG gain24 = upper - static_cast<ULONG>((static_cast<ULONGLONG>(upper - lower) * fraction) >> 8);
    return gain24 >> 8;
}

CMiniportWaveStreamRender::CMiniportWaveStreamRender(PUNKNOWN outerUnknown, CKernelLibWaveCyclic* miniport,
                                                     ULONG pin)
    : CSystemDmaChannel(kBufferTag, kMaximumDmaBufferBytes), CUnknown(outerUnknown), m_Miniport(miniport), m_Pin(pin)
{
    // Every channel starts at full gain, the same 0xFFFF that LinearGainOfLevel gives for level 0,
    // so a voice made before any level is set plays unattenuated.
    for (ULONG i = 0; i < kLevelChannels; ++i) {
        m_Gain16_16[i] = kUnityGain16_16;
        m_ChannelGain[i] = 0xFFFF;
    }
    m_Miniport->AddRef();
}

CMiniportWaveStreamRender::~CMiniportWaveStreamRender()
{
    // The voice reads from the buffer, so it is stopped and released before the buffer is freed.
    if (m_Voice) {
        m_Voice->Stop();
        m_Voice->Release();
    }
    FreeBuffer();
    if (m_Sink)
        m_Sink->Release();
    // Balances the two calls at the end of Init; a stream that never got that far has nothing to
    // close.
    if (m_Opened) {
        m_Miniport->CloseRenderStream();
        m_Miniport->StreamClosed();
    }
    m_Miniport->Release();
}

NTSTATUS CMiniportWaveStreamRender::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    // An unknown id leaves the caller's pointer null. Each known id returns the matching base of
    // this object, with a reference that the caller must release.
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IMiniportWaveCyclicStream))
        *object = static_cast<IMiniportWaveCyclicStream*>(this);
    else if (IsEqualGUID(iid, IID_IDmaChannel))
        *object = static_cast<IDmaChannel*>(this);
    else if (IsEqualGUID(iid, IID_IDrmAudioStream))
        *object = static_cast<IDrmAudioStream*>(this);
    else if (IsEqualGUID(iid, IID_IWaveVoiceControl))
        *object = static_cast<IWaveVoiceControl*>(this);
    else if (IsEqualGUID(iid, IID_IWaveStreamLevels))
        *object = static_cast<IWaveStreamLevels*>(this);
    else if (IsEqualGUID(iid, IID_IWaveDataSource))
        *object = static_cast<IWaveDataSource*>(this);
    else if (IsEqualGUID(iid, IID_IVoiceDataSource))
        *object = static_cast<IVoiceDataSource*>(this);
    else
        return STATUS_INVALID_PARAMETER;
    AddRef();
    return STATUS_SUCCESS;
}

// Each failure returns at once and leaves what was already allocated to the destructor.
NTSTATUS CMiniportWaveStreamRender::Init(const KSDATAFORMAT* format)
{
    const WAVEFORMATEX* wave = nullptr;
    NTSTATUS status = format ? ValidateAudioDataFormat(m_Miniport->Stream(), format, &wave) : STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status))
        return status;
    RtlCopyMemory(&m_Format, wave, WaveBytesIn(format, wave));
    m_Frequency = m_Format.Format.nSamplesPerSec;
    // A twentieth of a second: 192000 bytes per second give 9600 bytes.
    status = AllocateBuffer(m_Format.Format.nAvgBytesPerSec / 20, nullptr);
    if (!NT_SUCCESS(status))
        return status;
    status = m_Miniport->OpenRenderStream();
    if (!NT_SUCCESS(status))
        return status;
    // Set only after OpenRenderStream succeeded, because it makes the destructor close the stream
    // again.
    m_Opened = TRUE;
    m_Miniport->StreamOpened();
    return STATUS_SUCCESS;
}

// Refused while running. An existing voice is switched first, so a format it does not take leaves
// the buffer and m_Format unchanged.
NTSTATUS CMiniportWaveStreamRender::SetFormat(PKSDATAFORMAT dataFormat)
{
    if (m_State == KSSTATE_RUN)
        return STATUS_UNSUCCESSFUL;
    const WAVEFORMATEX* wave = nullptr;
    NTSTATUS status =
        dataFormat ? ValidateAudioDataFormat(m_Miniport->Stream(), dataFormat, &wave) : STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status))
        return status;
    if (HasSameFrames(*wave))
        return STATUS_SUCCESS;
    WAVEFORMATEXTENSIBLE next = {};
    RtlCopyMemory(&next, wave, WaveBytesIn(dataFormat, wave));
    if (m_Voice) {
        IVoiceFormat* format = nullptr;
        HRESULT result = m_Voice->QueryInterface(IID_IVoiceFormat, reinterpret_cast<void**>(&format));
        if (SUCCEEDED(result) && format) {
            result = format->SetFormat(&next.Format);
            format->Release();
        }
        if (FAILED(result) || !format)
            return STATUS_UNSUCCESSFUL;
        // The voice now works in the new format, so the samples left over from the old one are
        // blanked.
        if (m_Buffer)
            Silence(m_Buffer, m_AllocatedSize);
    }
    status = AllocateBuffer(next.Format.nAvgBytesPerSec / 20, nullptr);
    if (NT_SUCCESS(status))
        AdoptFormat(next);
    return status;
}

// The requested interval is ignored and the fixed one returned. For 16-bit stereo at 44100 Hz the
// framing is 2 * 441 * 2 = 1764 bytes.
ULONG CMiniportWaveStreamRender::SetNotificationFreq(ULONG, PULONG framingSize)
{
    if (framingSize)
        *framingSize = (m_Format.Format.wBitsPerSample / 8) * (m_Format.Format.nSamplesPerSec * kNotificationMs / 1000) *
                       m_Format.Format.nChannels;
    return kNotificationMs;
}

// Makes the voice on first use and does nothing when one exists, so callers may call it freely.
// The creation flags and format count only at the moment of creation; changing m_CreationFlags
// later does not rebuild the voice.
NTSTATUS CMiniportWaveStreamRender::CreateVoice()
{
    if (m_Voice)
        return STATUS_SUCCESS;
    IStreamManager* manager = m_Miniport->StreamManager();
    if (!manager)
        return STATUS_UNSUCCESSFUL;
    IUnknown* voice = nullptr;
    const BOOLEAN positional = (m_CreationFlags & kVoiceCreation3D) ? TRUE : FALSE;
    HRESULT result = manager->CreateVoice(&voice, static_cast<IVoiceDataSource*>(this), &m_Format.Format, positional,
                                          m_CreationFlags, nullptr);
    if (FAILED(result) || !voice)
        return STATUS_UNSUCCESSFUL;
    // The query takes a reference of its own, which m_Voice keeps; the one from creation is
    // released whether or not the query succeeds.
    result = voice->QueryInterface(IID_IVoiceBuffer, reinterpret_cast<void**>(&m_Voice));
    voice->Release();
    if (FAILED(result) || !m_Voice) {
        m_Voice = nullptr;
        return STATUS_UNSUCCESSFUL;
    }
    // Levels may have been set before there was a voice, so the stored gains are applied now.
    PushGains();
    return STATUS_SUCCESS;
}

// ACQUIRE is treated as PAUSE, and a repeated state does nothing. m_State changes only at the end,
// so a RUN that fails leaves the old state in force.
NTSTATUS CMiniportWaveStreamRender::SetState(KSSTATE state)
{
    if (state == KSSTATE_ACQUIRE)
        state = KSSTATE_PAUSE;
    if (state == m_State)
        return STATUS_SUCCESS;
    if (state == KSSTATE_RUN) {
        if (!m_Buffer)
            return STATUS_UNSUCCESSFUL;
        NTSTATUS status = CreateVoice();
        if (NT_SUCCESS(status) && FAILED(m_Voice->Start()))
            status = STATUS_UNSUCCESSFUL;
        if (!NT_SUCCESS(status))
            return status;
        LARGE_INTEGER now;
        KeQuerySystemTime(&now);
        m_StartTime = now.QuadPart;
    } else if (state == KSSTATE_STOP) {
        // The voice holds this stream as its data source: letting it go at
        // STOP is what lets the port's last release destroy the stream.
        if (m_Voice) {
            m_Voice->Stop();
            m_Voice->Release();
            m_Voice = nullptr;
        }
    } else if (state == KSSTATE_PAUSE && m_State == KSSTATE_RUN) {
        // The voice is stopped before the offset is reset, so that its reads do not move the
        // offset on again.
        if (m_Voice)
            m_Voice->Stop();
        KIRQL irql;
        KeAcquireSpinLock(&m_Lock, &irql);
        m_ReadOffset = 0;
        KeReleaseSpinLock(&m_Lock, irql);
    }
    m_State = state;
    return STATUS_SUCCESS;
}

// The offset is one aligned 32-bit value, so it is read without taking m_Lock.
NTSTATUS CMiniportWaveStreamRender::GetPosition(PULONG position)
{
    if (!position)
        return STATUS_INVALID_PARAMETER;
    *position = ReadULongNoFence(&m_ReadOffset);
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamRender::NormalizePhysicalPosition(PLONGLONG physicalPosition)
{
    if (!physicalPosition)
        return STATUS_INVALID_PARAMETER;
    // Validation admits only whole-byte frames, so the divisor is not 0.
    const ULONG frameBytes = (m_Format.Format.wBitsPerSample / 8) * m_Format.Format.nChannels;
    const ULONG rate = m_Format.Format.nSamplesPerSec;
    if (frameBytes == 0 || rate == 0)
        return STATUS_INVALID_DEVICE_STATE;
    // A second has 10000000 units of 100 ns. For 4-byte frames this gives 2500000, still to be
    // divided by the frame rate; the order keeps the rate out of the first division.
    const ULONG ticksPerByte = 10000000u / frameBytes;
    *physicalPosition = ScalePosition(*physicalPosition, ticksPerByte, rate);
    return STATUS_SUCCESS;
}

void CMiniportWaveStreamRender::Silence(PVOID buffer, ULONG byteCount)
{
    FillInBuffer(buffer, byteCount, m_AllocatedSize, SilenceByte());
}

// The engine's read holds the lock: a new or freed buffer is read from
// its start.
VOID CMiniportWaveStreamRender::BufferChangedLocked(DmaBufferChange)
{
    m_ReadOffset = 0;
}

// Can only shrink the reported size; a value equal to or above the allocation is ignored.
void CMiniportWaveStreamRender::SetBufferSize(ULONG bufferSize)
{
    if (bufferSize < m_AllocatedSize)
        m_BufferSize = bufferSize;
}

// Called at DISPATCH_LEVEL, since the lock is taken without raising the IRQL. On success the
// destination is filled completely, with silence where there is no data.
NTSTATUS CMiniportWaveStreamRender::ReadData(PVOID destination, ULONG frames)
{
    if (!destination)
        return STATUS_INVALID_PARAMETER;
    auto* out = static_cast<PUCHAR>(destination);
    KeAcquireSpinLockAtDpcLevel(&m_Lock);
    const ULONG size = m_AllocatedSize;
    ULONG bytes = frames * m_Format.Format.nBlockAlign;
    if (m_Buffer && size) {
        // A read longer than the buffer takes the whole buffer once and
        // leaves the rest of the destination silent.
        const ULONG taken = Min(bytes, size);
        // The part up to the end of the buffer; the rest comes from its start. With 9600 bytes,
        // offset 9000 and a read of 1920, 600 bytes are copied, then 1320, and the offset becomes
        // 1320.
        const ULONG first = Min(taken, size - m_ReadOffset);
        RtlCopyMemory(out, m_Buffer + m_ReadOffset, first);
        RtlCopyMemory(out + first, m_Buffer, taken - first);
        if (taken < bytes)
            RtlFillMemory(out + taken, bytes - taken, SilenceByte());
        // Kept below size, which the subtraction for the next read depends on.
        m_ReadOffset = (m_ReadOffset + taken) % size;
        m_ReadTotal += taken;
    } else {
        RtlFillMemory(out, bytes, SilenceByte());
    }
    m_LastRead = KeQueryInterruptTime();
    KeReleaseSpinLockFromDpcLevel(&m_Lock);
    return STATUS_SUCCESS;
}

// The same read for callers that expect an HRESULT. Frames filled with silence count as copied
// too.
NTSTATUS CMiniportWaveStreamRender::ReadFrames(PVOID buffer, ULONG frames, ULONG* copied)
{
    NTSTATUS status = ReadData(buffer, frames);
    if (copied)
        *copied = NT_SUCCESS(status) ? frames : 0;
    return NT_SUCCESS(status) ? S_OK : E_INVALIDARG;
}

// Without a voice nothing is lost: the gains stay in m_ChannelGain, and CreateVoice or AdoptVoice
// pushes them later.
VOID CMiniportWaveStreamRender::PushGains()
{
    if (!m_Voice)
        return;
    const ULONG channels = LevelChannelCount();
    for (ULONG i = 0; i < channels; ++i)
        m_Voice->SetChannelVolume(static_cast<LONG>(i), m_ChannelGain[i]);
}

NTSTATUS CMiniportWaveStreamRender::SetSink(IUnknown* sink)
{
    // The new sink is referenced before the old one is released, so setting the same sink again
    // cannot destroy it in between. Null just clears it.
    if (sink)
        sink->AddRef();
    IUnknown* old = m_Sink;
    m_Sink = sink;
    if (old)
        old->Release();
    return STATUS_SUCCESS;
}

// Mono counts as two channels, and formats with more than kLevelChannels are cut to that number,
// which bounds the indexes into the level arrays.
ULONG CMiniportWaveStreamRender::LevelChannelCount() const
{
    const ULONG channels = m_Format.Format.nChannels < 2 ? 2 : m_Format.Format.nChannels;
    return Min(channels, kLevelChannels);
}

// Adds both levels in dB, which multiplies their gains: -6 dB and -6 dB play at -12 dB. It must
// run after any change to a level, and it sends the result to the voice.
VOID CMiniportWaveStreamRender::RecomputeGains()
{
    for (ULONG i = 0; i < kLevelChannels; ++i) {
        // Widened to 64 bits because two LONG levels can add up below the LONG range; the sum is
        // cut to -100 dB before it is narrowed again.
        const LONGLONG sum = static_cast<LONGLONG>(m_FirstLevel[i]) + m_SecondLevel[i];
        ULONG gain = LinearGainOfLevel(sum < -kSilenceDb * kOneDb ? -kSilenceDb * kOneDb : static_cast<LONG>(sum));
        // A 16.16 factor on top of the level: 0x8000 halves the gain.
        if (m_Gain16_16[i] != kUnityGain16_16)
            gain = static_cast<ULONG>((static_cast<ULONGLONG>(gain) * m_Gain16_16[i]) >> 16);
        if (gain < m_MinimumGain)
            gain = m_MinimumGain;
        // Applied after the minimum, so the maximum wins if the two limits contradict each other.
        if (gain > m_MaximumGain)
            gain = m_MaximumGain;
        m_ChannelGain[i] = gain;
    }
    PushGains();
}

// Shared by FirstLevel and SecondLevel, which pass their own array. Channel -1 means all channels
// for a set and channel 0 for a get. When keepGain is TRUE, a set puts the 16.16 gain of the
// channels it writes back to unity.
NTSTATUS CMiniportWaveStreamRender::AccessLevel(LONG* levels, BOOLEAN keepGain, ULONG verb, LONG channel, LONG* value)
{
    const LONG count = static_cast<LONG>(LevelChannelCount());
    if (!value || channel < -1 || channel >= count)
        return STATUS_INVALID_PARAMETER;
    if (verb == kLevelVerbGet) {
        *value = levels[channel < 0 ? 0 : channel];
        return STATUS_SUCCESS;
    }
    if (verb != kLevelVerbSet)
        return STATUS_INVALID_PARAMETER;
    const LONG level = *value > 0 ? 0 : *value;  // no gain above unity
    const ULONG first = channel < 0 ? 0 : static_cast<ULONG>(channel);
    const ULONG last = channel < 0 ? static_cast<ULONG>(count) : first + 1;
    for (ULONG i = first; i < last; ++i) {
        levels[i] = level;
        if (keepGain)
            m_Gain16_16[i] = kUnityGain16_16;
    }
    // The front pair's values go to the other pairs.
    const ULONG channels = m_Format.Format.nChannels;
    // This runs after every set, so the other pairs follow the front pair even when the caller
    // named one of their channels. With 6 channels, fronts of -3 dB and -5 dB give 4 and 5 the
    // same values, and 2 and 3 both the louder -3 dB.
    if (channels == 4 || channels == 6 || channels == 8) {
        const ULONG rear = channels == 4 ? 2 : 4;
        levels[rear] = levels[0];
        levels[rear + 1] = levels[1];
        if (channels >= 6) {
            const LONG louder = levels[0] > levels[1] ? levels[0] : levels[1];
            levels[2] = levels[3] = louder;
        }
        if (channels == 8) {
            levels[6] = levels[0];
            levels[7] = levels[1];
        }
    }
    // One set can change several channels, so all gains are worked out again.
    RecomputeGains();
    return STATUS_SUCCESS;
}

NTSTATUS CMiniportWaveStreamRender::FirstLevel(ULONG verb, LONG channel, LONG* value)
{
    return AccessLevel(m_FirstLevel, TRUE, verb, channel, value);
}

NTSTATUS CMiniportWaveStreamRender::SecondLevel(ULONG verb, LONG channel, LONG* value)
{
    return AccessLevel(m_SecondLevel, FALSE, verb, channel, value);
}

// A get returns the stored value, which starts as the sample rate of the format. A set accepts 100
// to 192000 and creates the voice if there is none yet.
NTSTATUS CMiniportWaveStreamRender::Frequency(ULONG verb, ULONG* frequency)
{
    if (!frequency)
        return STATUS_INVALID_PARAMETER;
    if (verb == kLevelVerbGet) {
        *frequency = m_Frequency;
        return STATUS_SUCCESS;
    }
    if (verb != kLevelVerbSet || *frequency < 100 || *frequency > 192000)
        return STATUS_INVALID_PARAMETER;
    NTSTATUS status = CreateVoice();
    if (!NT_SUCCESS(status))
        return status;
    m_Frequency = *frequency;
    return StatusOfVoiceResult(m_Voice->SetFrequency(m_Frequency));
}

// Takes a voice made elsewhere, with a reference of its own. It refuses when a voice is already
// there, so the current one is never replaced.
BOOLEAN CMiniportWaveStreamRender::AdoptVoice(IVoiceBuffer* voice)
{
    if (m_Voice || !voice)
        return FALSE;
    voice->AddRef();
    m_Voice = voice;
    PushGains();
    return TRUE;
}

NTSTATUS CMiniportWaveStreamRender::SetContentId(ULONG contentId, PCDRMRIGHTS)
{
    IUSBStreamDrm* drm = nullptr;
    NTSTATUS status = m_Miniport->Stream()->QueryInterface(IID_IUSBStreamDrm, reinterpret_cast<PVOID*>(&drm));
    // A success code without an interface is turned into a failure, so that the caller does not
    // take the content id as forwarded.
    if (!NT_SUCCESS(status) || !drm)
        return NT_SUCCESS(status) ? STATUS_UNSUCCESSFUL : status;
    status = drm->ForwardContentId(contentId);
    drm->Release();
    return status;
}

NTSTATUS CMiniportWaveStreamRender::CreationFlags(ULONG verb, ULONG* value)
{
    if (!value)
        return STATUS_INVALID_PARAMETER;
    if (verb == kLevelVerbGet) {
        *value = m_CreationFlags;
        return STATUS_SUCCESS;
    }
    if (verb != kLevelVerbSet)
        return STATUS_INVALID_PARAMETER;
    const ULONG previous = m_CreationFlags;
    // Stored before the voice is made, because CreateVoice reads the flags from here; a failure
    // puts the old value back. With flags of 0 no voice is created.
    m_CreationFlags = *value;
    const NTSTATUS status = m_CreationFlags ? CreateVoice() : STATUS_SUCCESS;
    if (!NT_SUCCESS(status))
        m_CreationFlags = previous;
    return status;
}

// Creates the voice if needed. On success the caller owns a reference to the set and must release
// it; on failure the output is null.
NTSTATUS CMiniportWaveStreamRender::VoicePropertySet(IDsDriverPropertySet** set)
{
    *set = nullptr;
    if (!NT_SUCCESS(CreateVoice()) || !m_Voice)
        return STATUS_UNSUCCESSFUL;
    PVOID found = nullptr;
    if (FAILED(m_Voice->QueryInterface(IID_IDsDriverPropertySet, &found)) || !found)
        return STATUS_UNSUCCESSFUL;
    *set = static_cast<IDsDriverPropertySet*>(found);
    return STATUS_SUCCESS;
}

// DirectSound 3D buffer and listener: id 0 moves the 60-byte KS record into
// and out of the voice's 64-byte record; ids 1 to 8 pass the caller's value.
NTSTATUS CMiniportWaveStreamRender::Forward3D(PPCPROPERTY_REQUEST request, const GUID& voiceSet)
{
    if (!request || !request->PropertyItem)
        return STATUS_INVALID_PARAMETER;
    const ULONG verb = request->Verb;
    // Support queries leave here, before the checks on instance data and value, which they do not
    // need.
    if (IsSupportVerb(verb))
        return BasicSupport(request);
    if (!IsGetVerb(verb) && !IsSetVerb(verb))
        return STATUS_UNSUCCESSFUL;
    const ULONG id = request->PropertyItem->Id;
    if (id > 8)
        return STATUS_UNSUCCESSFUL;
    DSPROPERTY property = {voiceSet, id, request->PropertyItem->Flags, 0};
    NTSTATUS status = InstanceIdOf(request, &property.InstanceId);
    if (NT_SUCCESS(status) && id == 0)
        status = NeedValue(request, kDs3DAllKsBytes);
    // A null value with a nonzero size is contradictory and refused. A null value with size 0 is
    // left for the voice to judge.
    if (NT_SUCCESS(status) && id != 0 && !request->Value && request->ValueSize)
        status = STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status))
        return status;
    // A stream the engine cannot play as a 3D voice stays a 2-D one.
    const ULONG previous = m_CreationFlags;
    // Set before VoicePropertySet, because a voice created there takes its kind from this field.
    m_CreationFlags = kVoiceCreation3D;
    IDsDriverPropertySet* set = nullptr;
    status = VoicePropertySet(&set);
    if (!NT_SUCCESS(status)) {
        if (!m_Voice)
            m_CreationFlags = previous;
        return status;
    }
    HRESULT result;
    if (id == 0) {
        UCHAR record[kDs3DAllRecordBytes] = {};
        const ULONG size = kDs3DAllRecordBytes;
        // The voice's record begins with its own size, which the KS record lacks. The other 60
        // bytes therefore start at offset 4 in both directions.
        RtlCopyMemory(record, &size, sizeof(size));
        if (IsGetVerb(verb)) {
            ULONG returned = 0;
            result = set->Get(&property, nullptr, 0, record, sizeof(record), &returned);
            if (SUCCEEDED(result)) {
                RtlCopyMemory(request->Value, record + sizeof(ULONG), kDs3DAllKsBytes);
                // The caller learns the bytes written only on success; a failed get leaves its
                // buffer and size alone.
                request->ValueSize = kDs3DAllKsBytes;
            }
        } else {
            RtlCopyMemory(record + sizeof(ULONG), request->Value, kDs3DAllKsBytes);
            result = set->Set(&property, nullptr, 0, record, sizeof(record));
        }
    } else if (IsGetVerb(verb)) {
        ULONG returned = 0;
        result = set->Get(&property, nullptr, 0, request->Value, request->ValueSize, &returned);
        // What the voice wrote, never more than the caller's buffer.
        if (SUCCEEDED(result) && returned && returned <= request->ValueSize)
            request->ValueSize = returned;
    } else {
        result = set->Set(&property, nullptr, 0, request->Value, request->ValueSize);
    }
    // Gives back the reference from VoicePropertySet, whichever branch was taken.
    set->Release();
    return StatusOfVoiceResult(result);
}

NTSTATUS CMiniportWaveStreamRender::DirectSound3DBuffer(PPCPROPERTY_REQUEST request)
{
    return Forward3D(request, DSPROPSETID_DirectSound3DBuffer);
}

NTSTATUS CMiniportWaveStreamRender::DirectSound3DListener(PPCPROPERTY_REQUEST request)
{
    return Forward3D(request, DSPROPSETID_DirectSound3DListener);
}

NTSTATUS CMiniportWaveStreamRender::EnvironmentSet(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || !request->PropertyItem->Set)
        return STATUS_INVALID_PARAMETER;
    // Environment properties need a voice made with creation flags, so a plain stream refuses them
    // before any voice is created.
    if (m_CreationFlags == 0)
        return STATUS_UNSUCCESSFUL;
    const GUID& setId = *request->PropertyItem->Set;
    const ULONG id = request->PropertyItem->Id;
    const ULONG verb = request->Verb;
    // The global reverb goes to the miniport's reverb object and not to this stream's voice, so it
    // needs no instance id. It can only be set, and without a reverb object the request still
    // succeeds.
    if (IsEqualGUID(setId, DSPROPSETID_EngineInfo) && id == kEngineInfoGlobalReverbId) {
        if (!IsSetVerb(verb))
            return STATUS_UNSUCCESSFUL;
        NTSTATUS status = NeedValue(request, kEngineInfoGlobalReverbBytes);
        if (!NT_SUCCESS(status))
            return status;
        IGlobalReverb* reverb = m_Miniport->GlobalReverb();
        if (reverb) {
            I3DL2_LISTENER_RECORD environment;
            ULONG locked = 0;
            // Copied into locals, so the fields are read from aligned memory however the caller's
            // buffer lies. The lock word follows directly after the listener record.
            RtlCopyMemory(&environment, request->Value, sizeof(environment));
            RtlCopyMemory(&locked, static_cast<const UCHAR*>(request->Value) + sizeof(environment), sizeof(locked));
            reverb->SetGlobalReverb(&environment, locked ? 3 : 2);
        }
        return STATUS_SUCCESS;
    }
    if (!IsSetVerb(verb) && !IsGetVerb(verb))
        return STATUS_UNSUCCESSFUL;
    // Everything else goes to the voice under the caller's own set and id, with the DirectSound
    // object named by the instance id.
    DSPROPERTY property = {setId, id, request->PropertyItem->Flags, 0};
    NTSTATUS status = InstanceIdOf(request, &property.InstanceId);
    if (NT_SUCCESS(status) && !request->Value && request->ValueSize)
        status = STATUS_INVALID_PARAMETER;
    if (!NT_SUCCESS(status))
        return status;
    IDsDriverPropertySet* set = nullptr;
    status = VoicePropertySet(&set);
    if (!NT_SUCCESS(status))
        return status;
    HRESULT result;
    if (IsSetVerb(verb)) {
        result = set->Set(&property, nullptr, 0, request->Value, request->ValueSize);
    } else {
        ULONG returned = 0;
        result = set->Get(&property, nullptr, 0, request->Value, request->ValueSize, &returned);
        // The size is updated only if the voice reported bytes and they fit; otherwise the
        // caller's value stays.
        if (SUCCEEDED(result) && returned && returned <= request->ValueSize)
            request->ValueSize = returned;
    }
    set->Release();
    return StatusOfVoiceResult(result);
}

// Reports which verbs a property accepts. A stream without creation flags reports no access at all
// and does not create a voice just to answer.
NTSTATUS CMiniportWaveStreamRender::BasicSupport(PPCPROPERTY_REQUEST request)
{
    if (!request || !request->PropertyItem || !request->PropertyItem->Set)
        return STATUS_INVALID_PARAMETER;
    const GUID& setId = *request->PropertyItem->Set;
    const ULONG id = request->PropertyItem->Id;
    ULONG access = 0;
    if (m_CreationFlags == 0) {
        access = 0;
    } else if (IsEqualGUID(setId, DSPROPSETID_EngineInfo) && id == kEngineInfoGlobalReverbId) {
        access = KSPROPERTY_TYPE_BASICSUPPORT | KSPROPERTY_TYPE_SET;
    } else {
        // The KS 3D sets are answered under the voice's DirectSound sets.
        const GUID& asked = IsEqualGUID(setId, KSPROPSETID_DirectSound3DBuffer)     ? DSPROPSETID_DirectSound3DBuffer
                            : IsEqualGUID(setId, KSPROPSETID_DirectSound3DListener) ? DSPROPSETID_DirectSound3DListener
                                                                                    : setId;
        IDsDriverPropertySet* set = nullptr;
        NTSTATUS status = VoicePropertySet(&set);
        if (!NT_SUCCESS(status))
            return status;
        ULONG support = 0;
        // The voice answers in its own support bits, which are translated one by one into KS
        // access flags below.
        const HRESULT result = set->QuerySupport(asked, id, &support);
        set->Release();
        if (FAILED(result))
            return StatusOfVoiceResult(result);
        access = KSPROPERTY_TYPE_BASICSUPPORT;
        if (support & KSPROPERTY_SUPPORT_GET)
            access |= KSPROPERTY_TYPE_GET;
        if (support & KSPROPERTY_SUPPORT_SET)
            access |= KSPROPERTY_TYPE_SET;
    }
    if (!request->Value || request->ValueSize < sizeof(ULONG))
        return STATUS_UNSUCCESSFUL;
    // A buffer too small for the whole description but able to hold a ULONG gets the access flags
    // alone.
    if (request->ValueSize < sizeof(KSPROPERTY_DESCRIPTION)) {
        RtlCopyMemory(request->Value, &access, sizeof(access));
        request->ValueSize = sizeof(ULONG);
        return STATUS_SUCCESS;
    }
    // Zeroed first, so the fields not set below, the members list among them, reach the caller as
    // zero and not as stack contents.
    KSPROPERTY_DESCRIPTION description = {};
    description.AccessFlags = access;
    description.DescriptionSize = sizeof(KSPROPERTY_DESCRIPTION);
    description.PropTypeSet.Set = KSPROPSETID_Audio;
    description.PropTypeSet.Id = 11;
    description.PropTypeSet.Flags = 0;
    RtlCopyMemory(request->Value, &description, sizeof(description));
    request->ValueSize = sizeof(KSPROPERTY_DESCRIPTION);
    return STATUS_SUCCESS;
}
