#include "RecordWav.h"

#include "FilterAccess.h"
#include "InputWav.h"
#include "ProgressLine.h"
#include "WavWriter.h"

#include "ks/wave_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kx::sim {

namespace {

std::string FormatText(const WAVEFORMATEX& w)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%u Hz, %u channels, %u bits", static_cast<unsigned>(w.nSamplesPerSec),
                  static_cast<unsigned>(w.nChannels), static_cast<unsigned>(w.wBitsPerSample));
    return text;
}

}  // namespace

bool RecordWav(SimulatedPc& pc, const std::string& filterName, const std::string& micPath, const std::string& outPath,
               double seconds, RecordResult* result, std::string* error, bool progress)
{
    kx::ksclient::WavFileReader mic;
    if (!OpenInputWav(micPath, &mic, error))
        return false;
    const WAVEFORMATEX& source = mic.Format().Format;
    NTSTATUS status = STATUS_SUCCESS;
    kx::ksclient::KsFilter filter;
    if (!OpenFilter(filterName, &filter, error))
        return false;
    kx::ksclient::PinInfo info;
    if (!NT_SUCCESS(filter.GetPin(0, &info)) || info.dataFlow != KSPIN_DATAFLOW_OUT ||
        info.communication == KSPIN_COMMUNICATION_NONE || info.dataRanges.empty() ||
        info.dataRanges[0].size() < sizeof(KSDATARANGE_AUDIO)) {
        *error = "filter " + filterName + " has no capture pin";
        return false;
    }
    // The pin lists a range per device format: the message names them all
    // (lowest to highest rate, most channels, widest), and the recording
    // takes the widest range at the source's rate.
    KSDATARANGE_AUDIO range = {}, chosen = {};
    std::memcpy(&range, info.dataRanges[0].data(), sizeof(range));
    for (const std::vector<BYTE>& bytes : info.dataRanges) {
        KSDATARANGE_AUDIO r = {};
        if (bytes.size() < sizeof(r))
            continue;
        std::memcpy(&r, bytes.data(), sizeof(r));
        if (!IsEqualGUID(r.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM))
            continue;
        range.MinimumSampleFrequency = std::min(range.MinimumSampleFrequency, r.MinimumSampleFrequency);
        range.MaximumSampleFrequency = std::max(range.MaximumSampleFrequency, r.MaximumSampleFrequency);
        range.MaximumChannels = std::max(range.MaximumChannels, r.MaximumChannels);
        range.MinimumBitsPerSample = std::min(range.MinimumBitsPerSample, r.MinimumBitsPerSample);
        range.MaximumBitsPerSample = std::max(range.MaximumBitsPerSample, r.MaximumBitsPerSample);
        const ULONG rate = source.nSamplesPerSec;
        if (r.MinimumSampleFrequency <= rate && rate <= r.MaximumSampleFrequency &&
            (r.MaximumBitsPerSample > chosen.MaximumBitsPerSample ||
             (r.MaximumBitsPerSample == chosen.MaximumBitsPerSample && r.MaximumChannels > chosen.MaximumChannels)))
            chosen = r;
    }
    if (chosen.MaximumBitsPerSample == 0)
        chosen = range;
    auto unsupported = [&](NTSTATUS why) {
        char text[200];
        std::snprintf(text, sizeof(text),
                      "unsupported format: the microphone source is %s; %s captures %u..%u Hz, up to %u channels, "
                      "%u..%u bits (%s)",
                      FormatText(source).c_str(), filterName.c_str(), static_cast<unsigned>(range.MinimumSampleFrequency),
                      static_cast<unsigned>(range.MaximumSampleFrequency), static_cast<unsigned>(range.MaximumChannels),
                      static_cast<unsigned>(range.MinimumBitsPerSample), static_cast<unsigned>(range.MaximumBitsPerSample),
                      StatusText(why).c_str());
        *error = text;
        return false;
    };
    // The microphone plays integer samples.
    if (ks::EffectiveFormatTag(source) != WAVE_FORMAT_PCM)
        return unsupported(STATUS_NO_MATCH);
    // The device records at the source's rate in its own channels and
    // width; the microphone plays the source at whatever rate it runs.
    const WORD bits = static_cast<WORD>(chosen.MaximumBitsPerSample);
    const WORD container = static_cast<WORD>((bits + 7) / 8 * 8);
    KSDATARANGE_AUDIO wanted =
        kx::ksclient::RangeFor(source.nSamplesPerSec, static_cast<WORD>(chosen.MaximumChannels), bits);
    std::vector<BYTE> intersection;
    status = filter.Intersect(0, &wanted.DataRange, &intersection);
    if (!NT_SUCCESS(status))
        return unsupported(status);
    kx::ksclient::KsPin pin;
    status = filter.CreatePin(0, reinterpret_cast<const KSDATAFORMAT*>(intersection.data()), &pin);
    if (!NT_SUCCESS(status)) {
        // A device wider than 16 bits: ask for its own container.
        KSDATAFORMAT_WAVEFORMATEX own = ks::MakeWaveFormat(source.nSamplesPerSec,
                                                           static_cast<WORD>(chosen.MaximumChannels), container, bits);
        status = filter.CreatePin(0, &own.DataFormat, &pin);
    }
    if (!NT_SUCCESS(status))
        return unsupported(status);
    WAVEFORMATEXTENSIBLE format = {};
    std::memcpy(&format, pin.WaveFormat(), sizeof(WAVEFORMATEX));
    if (format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        std::memcpy(&format, pin.WaveFormat(), sizeof(format));
    const WAVEFORMATEX& w = format.Format;
    if (!pc.SetMicrophone(micPath, error))
        return false;
    const double length = seconds > 0 ? seconds : double(mic.Frames()) / source.nSamplesPerSec;
    const ULONGLONG frames = static_cast<ULONGLONG>(length * w.nSamplesPerSec);
    const ULONGLONG bytes = frames * w.nBlockAlign;
    if (bytes > kMaxWavDataBytes) {
        char text[120];
        std::snprintf(text, sizeof(text), "%.1f s at %s do not fit in a WAV file", length, FormatText(w).c_str());
        *error = text;
        return false;
    }
    WavWriter out;
    bool written = true;
    if (!out.Open(outPath, w)) {
        *error = "cannot write " + outPath;
        return false;
    }
    {
        // A second at a time: the pin stays in RUN between the reads, and
        // the port's buffer holds what arrives meanwhile.
        ProgressLine line(progress, "record", pin, static_cast<SIZE_T>(bytes), w.nAvgBytesPerSec);
        std::vector<BYTE> chunk(w.nAvgBytesPerSec);
        for (ULONGLONG done = 0; done < bytes && NT_SUCCESS(status) && written;) {
            const SIZE_T piece = static_cast<SIZE_T>(bytes - done < chunk.size() ? bytes - done : chunk.size());
            status = pin.Capture(chunk.data(), piece);
            written = NT_SUCCESS(status) && out.Append(chunk.data(), piece);
            done += piece;
        }
    }
    if (!NT_SUCCESS(status)) {
        out.Close(false);
        *error = "capturing from " + filterName + " failed (" + StatusText(status) + ")";
        return false;
    }
    if (!written || !out.Close(true)) {
        *error = "cannot write " + outPath;
        return false;
    }
    pin.Close();
    const headset::SourceCounters counters = pc.Headset()->Source(pc.CaptureInterface());
    result->format = format;
    result->frames = frames;
    result->sourcePackets = counters.packets;
    result->sourceFramesLost = counters.framesLost;
    const UsbStreamCounters stream = pc.StreamCounters(StreamCapture);
    result->emptyPackets = stream.lateEmptyPackets;
    result->transferErrors = stream.transferErrors;
    result->level = pc.Headset()->Level(pc.CaptureInterface(), w.nChannels);
    return true;
}

}  // namespace kx::sim
