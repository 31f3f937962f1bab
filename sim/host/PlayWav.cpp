/*
 * Streams a WAV file into a filter's render pin and gathers the counters of the whole path.
 * RenderWavFile opens the file and the pin, falls back to integer PCM when the pin refuses the
 * file's format, and feeds the pin through a callback that reads and, if needed, converts. PlayWav
 * wraps it, reading the port's counters through beforeClose while the pin is still open and the
 * driver, bus and headset counters after it has closed. Positions and lengths are kept in file
 * bytes and turned into pin bytes only at the pin.
 */
#include "PlayWav.h"

#include "FilterAccess.h"
#include "InputWav.h"
#include "ProgressLine.h"

#include "ks/wave_format.h"
#include "portcls/pcsim.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace kx::sim {

namespace {

// The pin's format for the file's samples: the file's own extensible record,
// or a plain one widened with the standard channel mask.
KSDATAFORMAT_WAVEFORMATEX PinFormatOf(const WAVEFORMATEXTENSIBLE& file)
{
    const WAVEFORMATEX& w = file.Format;
    const bool extensible = w.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    const GUID& sub = extensible ? file.SubFormat
                      : w.wFormatTag == WAVE_FORMAT_IEEE_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT
                                                               : KSDATAFORMAT_SUBTYPE_PCM;
    KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(w.nSamplesPerSec, w.nChannels, w.wBitsPerSample,
                                                          w.wBitsPerSample, sub);
    // A valid-bits field of zero falls back to the container width; 24 valid bits in a 32-bit
    // container are passed on as 24. The file's channel mask replaces the standard one.
    if (extensible) {
        format.WaveFormatExt.Samples.wValidBitsPerSample =
            file.Samples.wValidBitsPerSample ? file.Samples.wValidBitsPerSample : w.wBitsPerSample;
        format.WaveFormatExt.dwChannelMask = file.dwChannelMask;
    }
    return format;
}

// "PCM up to 8 channels, 8..24 bits, 100..192000 Hz; ..." of the pin's ranges.
std::string RangesText(const kx::ksclient::KsFilter& filter)
{
    kx::ksclient::PinInfo info;
    if (!NT_SUCCESS(filter.GetPin(0, &info)))
        return "";
    std::string text;
    for (const std::vector<BYTE>& bytes : info.dataRanges) {
        // An entry too short for an audio range cannot be copied into one, so it is passed over
        // here and in PcmFormatFor.
        if (bytes.size() < sizeof(KSDATARANGE_AUDIO))
            continue;
        KSDATARANGE_AUDIO range;
        std::memcpy(&range, bytes.data(), sizeof(range));
        // This format serves only to have SampleFormatName name the range's subtype; no pin is
        // opened with it.
        WAVEFORMATEXTENSIBLE kind = {};
        kind.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
        kind.Format.cbSize = kWaveFormatExtensibleExtra;
        kind.Format.wBitsPerSample = 32;
        kind.SubFormat = range.DataRange.SubFormat;
        char line[120];
        std::snprintf(line, sizeof(line), "%s up to %u channels, %u..%u bits, %u..%u Hz",
                      kx::ksclient::SampleFormatName(kind).c_str(), static_cast<unsigned>(range.MaximumChannels),
                      static_cast<unsigned>(range.MinimumBitsPerSample), static_cast<unsigned>(range.MaximumBitsPerSample),
                      static_cast<unsigned>(range.MinimumSampleFrequency),
                      static_cast<unsigned>(range.MaximumSampleFrequency));
        text += (text.empty() ? "" : "; ") + std::string(line);
    }
    return text;
}

// The widest integer PCM a PCM range of the pin takes for a file of this
// rate and channel count (at most 24 bits, as the engine mixes them);
// false when no range takes it.
bool PcmFormatFor(const kx::ksclient::KsFilter& filter, const WAVEFORMATEXTENSIBLE& file, KSDATAFORMAT_WAVEFORMATEX* format)
{
    kx::ksclient::PinInfo info;
    if (!NT_SUCCESS(filter.GetPin(0, &info)))
        return false;
    const WAVEFORMATEX& w = file.Format;
    for (const std::vector<BYTE>& bytes : info.dataRanges) {
        if (bytes.size() < sizeof(KSDATARANGE_AUDIO))
            continue;
        KSDATARANGE_AUDIO range;
        std::memcpy(&range, bytes.data(), sizeof(range));
        // Rounds the range's maximum down to whole bytes and caps it at 24: 20 gives 16, 32 gives
        // 24. If that falls below the range's minimum, or below 8, the range is skipped. Ranges
        // are tried in the pin's order and the first that fits is used.
        const ULONG bits = range.MaximumBitsPerSample < 24 ? range.MaximumBitsPerSample / 8 * 8 : 24;
        if (!IsEqualGUID(range.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) || bits < 8 ||
            bits < range.MinimumBitsPerSample || w.nChannels > range.MaximumChannels ||
            w.nSamplesPerSec < range.MinimumSampleFrequency || w.nSamplesPerSec > range.MaximumSampleFrequency)
            continue;
        WAVEFORMATEXTENSIBLE played = PinFormatOf(file).WaveFormatExt;
        *format = ks::MakeWaveFormat(w.nSamplesPerSec, w.nChannels, static_cast<WORD>(bits), static_cast<WORD>(bits));
        // A plain file has no mask of its own and keeps the one MakeWaveFormat chose.
        if (file.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
            format->WaveFormatExt.dwChannelMask = played.dwChannelMask;
        return true;
    }
    return false;
}

// Samples of `from` as integer PCM of `to`'s width: rounded, clipped.
void ConvertSamples(const BYTE* in, const WAVEFORMATEXTENSIBLE& from, size_t samples, BYTE* out, ULONG toBits)
{
    const ULONG inBytes = from.Format.wBitsPerSample / 8, outBytes = toBits / 8;
    // Full scale for the target width, 32768 for 16 bits. A sample of 0.5 becomes 16384, written
    // as bytes 00 40.
    const double scale = double(1u << (toBits - 1));
    for (size_t i = 0; i < samples; ++i) {
        double v = std::round(SampleValue(in + i * inBytes, from) * scale);
        // The positive side ends one step below full scale, so at 16 bits a sample of 1.0 becomes
        // 32767 while -1.0 stays -32768. The clip comes before the cast, which must not see a
        // value outside LONG.
        v = v < -scale ? -scale : v > scale - 1 ? scale - 1 : v;
        const LONG value = static_cast<LONG>(v);
        BYTE* o = out + i * outBytes;
        // 8-bit PCM is unsigned with silence at 128, so -128..127 is shifted to 0..255.
        if (outBytes == 1) {
            o[0] = static_cast<BYTE>(value + 128);
            continue;
        }
        // Little-endian, low byte first. The cast to ULONG makes the shift of a negative value
        // well defined.
        for (ULONG b = 0; b < outBytes; ++b)
            o[b] = static_cast<BYTE>(static_cast<ULONG>(value) >> (8 * b));
    }
}

struct CounterName {
    const char* name;
    ULONG PlayCounters::*field;
};
// The counters that make a glitch, in the order they are printed. One left out of this table would
// not show in GlitchText, nor make RunPlay exit with its glitch code.
constexpr CounterName kCounterNames[] = {
    {"port underruns", &PlayCounters::portUnderruns},
    {"ring underruns", &PlayCounters::ringUnderruns},
    {"transfer errors", &PlayCounters::transferErrors},
    {"recoveries", &PlayCounters::recoveries},
    {"slot misses", &PlayCounters::slotMisses},
    {"late packets", &PlayCounters::latePackets},
    {"lost packets", &PlayCounters::lostPackets},
    {"headset underruns", &PlayCounters::underruns},
    {"headset overruns", &PlayCounters::overruns},
    {"discontinuities", &PlayCounters::discontinuities},
    {"malformed packets", &PlayCounters::malformed},
};

}  // namespace

// Empty when every listed counter is zero, which RunPlay takes as no glitch. One port underrun and
// two late packets give "port underruns 1, late packets 2".
std::string GlitchText(const PlayCounters& counters)
{
    std::string text;
    for (const CounterName& c : kCounterNames)
        if (counters.*c.field)
            text += (text.empty() ? "" : ", ") + std::string(c.name) + " " + std::to_string(counters.*c.field);
    return text;
}

bool CheckWritable(const std::string& path, std::string* error)
{
    struct stat info = {};
    const bool existed = ::stat(path.c_str(), &info) == 0;
    if (existed && S_ISDIR(info.st_mode)) {
        *error = "cannot write " + path + ": it is a directory";
        return false;
    }
    // Tests by opening. Mode r+b leaves an existing file's contents alone, where wb would empty
    // it; a new file is created by the test and removed again below.
    FILE* file = std::fopen(path.c_str(), existed ? "r+b" : "wb");
    if (!file) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(file);
    if (!existed)
        std::remove(path.c_str());
    return true;
}

// Plays the file, or its first options.seconds, and returns once the pin is closed. *frames is set
// only on success and counts file frames read.
bool RenderWavFile(const std::string& filterName, const std::string& wavPath, const RenderOptions& options,
                   ULONGLONG* frames, std::string* error)
{
    kx::ksclient::WavFileReader wav;
    if (!OpenInputWav(wavPath, &wav, error))
        return false;
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(filterName, &filter, error))
        return false;
    const WAVEFORMATEXTENSIBLE& file = wav.Format();
    KSDATAFORMAT_WAVEFORMATEX format = PinFormatOf(file);
    kx::ksclient::KsPin pin;
    NTSTATUS status = filter.CreatePin(0, &format.DataFormat, &pin);
    // A pin that does not take the file's samples (float, or wider than
    // its ranges) gets them as the widest PCM it takes.
    bool converted = false;
    // Only a refused format leads to a second try; other failures are reported as they are.
    // PcmFormatFor overwrites format, so the sizes taken from it below describe the pin that was
    // really opened.
    if (status == STATUS_NO_MATCH && PcmFormatFor(filter, file, &format)) {
        status = filter.CreatePin(0, &format.DataFormat, &pin);
        converted = NT_SUCCESS(status);
    }
    if (!NT_SUCCESS(status)) {
        *error = "unsupported format: " + WaveFormatText(file) + " (" + StatusText(status) + "); " + filterName +
                 " plays " + RangesText(filter);
        return false;
    }
    if (converted && options.conversion)
        *options.conversion = WaveFormatText(file) + " played as " + WaveFormatText(format.WaveFormatExt);
    const ULONG block = file.Format.nBlockAlign;
    const ULONG pinBlock = format.WaveFormatExt.Format.nBlockAlign;
    ULONGLONG bytes = wav.DataBytes();
    // Zero means the whole file, and a length past its end changes nothing. The cut falls on a
    // whole frame: 0.3333 s of 16-bit stereo at 44100 Hz is 58794 bytes, cut to 58792.
    if (options.seconds > 0) {
        const double wanted = options.seconds * file.Format.nAvgBytesPerSec;
        if (wanted < static_cast<double>(bytes))
            bytes = static_cast<ULONGLONG>(wanted) / block * block;
    }
    ULONGLONG read = 0;
    std::vector<BYTE> fileFrames;
    // Called for each buffer the pin wants filled. The frame count is the smaller of what is left
    // in the file and what fits the buffer, each divided by its own frame size. With 32-bit float
    // stereo played as 24-bit, a 6000-byte buffer takes 1000 frames: 8000 bytes are read from the
    // file and 6000 returned.
    const kx::ksclient::KsPin::RenderSource source = [&](BYTE* buffer, SIZE_T capacity) -> SIZE_T {
        // Runs before the read, so it sees the frames already read and not those of this buffer.
        // PlayFaultScript counts its times from this value.
        if (options.beforeRead)
            options.beforeRead(pin, read / block);
        const ULONGLONG frames = std::min<ULONGLONG>((bytes - read) / block, capacity / pinBlock);
        BYTE* target = buffer;
        // Converted samples differ in size from the file's, so they are read into a side buffer;
        // otherwise the file is read straight into the pin's buffer.
        if (converted) {
            fileFrames.resize(static_cast<size_t>(frames * block));
            target = fileFrames.data();
        }
        const SIZE_T got = wav.Read(target, static_cast<SIZE_T>(frames * block));
        read += got;
        if (converted)
            ConvertSamples(target, file, got / (file.Format.wBitsPerSample / 8), buffer,
                           format.WaveFormatExt.Format.wBitsPerSample);
        // The pin expects its own byte count, not the file's.
        return got / block * pinBlock;
    };
    {
        // The scope ends the progress line before a failure is reported or the pin is closed. Its
        // total and rate are both in pin bytes.
        ProgressLine line(options.progress, "play", pin, bytes / block * pinBlock,
                          format.WaveFormatExt.Format.nAvgBytesPerSec);
        status = pin.Render(source);
    }
    if (!NT_SUCCESS(status)) {
        *error = "streaming into the pin failed (" + StatusText(status) + ")";
        return false;
    }
    // The callback can return only a byte count, so a failed file read has to be asked for here.
    // Without this check a broken file could pass for a short one.
    if (wav.Failed()) {
        *error = "reading " + wavPath + " failed: " + wav.Problem();
        return false;
    }
    SleepMs(200);  // the engine's latency reaches the wire
    // Must run before Close, as the callback is handed the open pin.
    if (options.beforeClose)
        options.beforeClose(pin);
    pin.Close();
    *frames = read / block;
    return true;
}

bool PlayWav(SimulatedPc& pc, const std::string& filterName, const std::string& wavPath, const RenderOptions& options,
             PlayResult* result, std::string* error)
{
    // Works on a copy of the options so that its own beforeClose can read the rate and the port's
    // counters first and then call the caller's.
    RenderOptions counted = options;
    counted.beforeClose = [&](const kx::ksclient::KsPin& pin) {
        result->feedbackRateHz = pc.RenderRateHz();
        PCSIM_PIN_COUNTERS port = {};
        // If the port gives no counters, portUnderruns is left as the caller passed it in.
        if (NT_SUCCESS(PcSimGetPinCounters(pin.FileObject(), &port)))
            result->counters.portUnderruns = port.Underruns;
        if (options.beforeClose)
            options.beforeClose(pin);
    };
    // Opened here only for its format; RenderWavFile opens the file again to stream it.
    kx::ksclient::WavFileReader input;
    if (!OpenInputWav(wavPath, &input, error))
        return false;
    result->input = input.Format();
    if (!RenderWavFile(filterName, wavPath, counted, &result->framesStreamed, error))
        return false;
    // Flushed before returning, since RunPlay opens the wire file while the PC is still up.
    pc.Headset()->FlushRecordings();
    PlayCounters& c = result->counters;
    c.ringUnderruns = pc.RenderEndpointCounters(filterName).underruns;
    const UsbStreamCounters stream = pc.StreamCounters(StreamRender);
    c.transferErrors = stream.transferErrors;
    c.recoveries = stream.recoveries;
    c.slotMisses = stream.slotMisses;
    result->droppedPackets = stream.droppedPackets;
    const kxusb::PortCounters bus = pc.Port()->Counters();
    c.latePackets = bus.latePackets;
    c.lostPackets = bus.lostPackets;
    // The headset's own view of what arrived. RunPlay compares framesSent with the length of the
    // wire file to find a failed write.
    const headset::SinkCounters sink = pc.Headset()->Sink(pc.PlaybackInterface());
    result->packets = sink.packets;
    result->framesSent = sink.frames;
    c.underruns = sink.underruns;
    c.overruns = sink.overruns;
    c.discontinuities = sink.discontinuities;
    c.malformed = sink.malformedPackets;
    return true;
}

}  // namespace kx::sim
