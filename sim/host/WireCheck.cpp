#include "WireCheck.h"

#include "InputWav.h"

#include "ks/wave_format.h"
#include "ksclient/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kx::sim {

namespace {

constexpr ULONG kChunkFrames = 4096;
// Onsets: the first frame with a sample above -50 dBFS.
constexpr double kOnsetLevel = 0.00316;
// The reference resampler: zero crossings of the sinc on each side.
constexpr int kSincZeroCrossings = 32;
constexpr int kKernelSteps = 1024;
// Delay search around the onsets' estimate, in wire frames, and the
// stretch of the wire it is judged on.
constexpr int kDelaySearch = 16;
constexpr ULONG kJudgedFrames = 1024;

bool IsFloat(const WAVEFORMATEXTENSIBLE& f) { return ks::EffectiveFormatTag(f.Format) == WAVE_FORMAT_IEEE_FLOAT; }

ULONG ValidBits(const WAVEFORMATEXTENSIBLE& f)
{
    if (f.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && f.Samples.wValidBitsPerSample)
        return f.Samples.wValidBitsPerSample;
    return f.Format.wBitsPerSample;
}

// A file read frame by frame in pieces.
class FrameReader {
public:
    bool Open(const std::string& path, std::string* error) { return OpenInputWav(path, &m_reader, error); }
    const WAVEFORMATEXTENSIBLE& Format() const { return m_reader.Format(); }
    ULONG Channels() const { return Format().Format.nChannels; }
    ULONG Block() const { return Format().Format.nBlockAlign; }
    ULONGLONG Frames() const { return m_reader.Frames(); }
    bool Seek(ULONGLONG frame)
    {
        m_have = m_at = 0;
        return m_reader.SeekFrame(frame);
    }
    // The next frame's bytes; null at the end.
    const BYTE* Next()
    {
        if (m_at == m_have) {
            m_buffer.resize(static_cast<size_t>(kChunkFrames) * Block());
            m_have = m_reader.Read(m_buffer.data(), m_buffer.size()) / Block();
            m_at = 0;
            if (m_have == 0)
                return nullptr;
        }
        return m_buffer.data() + static_cast<size_t>(m_at++) * Block();
    }
    // Index of the first frame from the start with a sample whose
    // magnitude exceeds `level` (0: any non-zero byte), within `limit`.
    bool FirstAbove(double level, ULONGLONG limit, ULONGLONG* frame)
    {
        Seek(0);
        for (ULONGLONG n = 0; n < limit; ++n) {
            const BYTE* p = Next();
            if (!p)
                return false;
            for (ULONG c = 0; c < Channels(); ++c) {
                const BYTE* s = p + c * (Block() / Channels());
                const bool above = level == 0 ? std::any_of(s, s + Block() / Channels(), [](BYTE b) { return b != 0; })
                                              : std::fabs(SampleValue(s, Format())) > level;
                if (above) {
                    *frame = n;
                    return true;
                }
            }
        }
        return false;
    }
    double Sample(const BYTE* frame, ULONG channel) const
    {
        return SampleValue(frame + channel * (Block() / Channels()), Format());
    }

private:
    kx::ksclient::WavFileReader m_reader;
    std::vector<BYTE> m_buffer;
    SIZE_T m_have = 0;
    SIZE_T m_at = 0;
};

bool SameSamples(const WAVEFORMATEXTENSIBLE& a, const WAVEFORMATEXTENSIBLE& b)
{
    return a.Format.nSamplesPerSec == b.Format.nSamplesPerSec && a.Format.nChannels == b.Format.nChannels &&
           a.Format.wBitsPerSample == b.Format.wBitsPerSample && ValidBits(a) == ValidBits(b) && !IsFloat(a) &&
           !IsFloat(b);
}

void CompareBitExact(FrameReader& input, ULONGLONG frames, FrameReader& wire, WireVerdict* v)
{
    ULONGLONG inputOnset = 0, wireOnset = 0;
    const bool inputSounds = input.FirstAbove(0, frames, &inputOnset);
    const bool wireSounds = wire.FirstAbove(0, wire.Frames(), &wireOnset);
    v->comparedFrames = frames;
    v->kind = WireVerdict::Kind::BitExact;
    if (!inputSounds || !wireSounds || wireOnset < inputOnset) {
        if (inputSounds || wireSounds) {
            v->kind = WireVerdict::Kind::Differs;
            v->firstDifferent = inputSounds ? inputOnset : 0;
            v->differentSamples = static_cast<ULONGLONG>(frames) * input.Channels();
        }
        return;
    }
    v->offset = wireOnset - inputOnset;
    input.Seek(0);
    wire.Seek(v->offset);
    const ULONG sampleBytes = input.Block() / input.Channels();
    for (ULONGLONG n = 0; n < frames; ++n) {
        const BYTE* in = input.Next();
        const BYTE* out = wire.Next();
        if (!in)
            break;
        ULONG different = 0;
        for (ULONG c = 0; c < input.Channels(); ++c)
            if (!out || std::memcmp(in + c * sampleBytes, out + c * sampleBytes, sampleBytes) != 0)
                ++different;
        if (different && v->kind == WireVerdict::Kind::BitExact) {
            v->kind = WireVerdict::Kind::Differs;
            v->firstDifferent = n;
        }
        v->differentSamples += different;
    }
}

// A Blackman-windowed sinc low-pass at `cutoff` (of the input's Nyquist
// frequency), kSincZeroCrossings on each side, tabulated at kKernelSteps
// values per input frame and interpolated.
class SincKernel {
public:
    explicit SincKernel(double ratio)
        : m_cutoff(std::min(1.0, 1.0 / ratio)), m_half(static_cast<int>(std::ceil(kSincZeroCrossings / m_cutoff)))
    {
        const double span = m_half;
        m_table.resize(static_cast<size_t>(span * kKernelSteps) + 2);
        for (size_t i = 0; i < m_table.size(); ++i) {
            const double x = double(i) / kKernelSteps;
            if (x >= span)
                continue;
            const double a = M_PI * m_cutoff * x;
            const double sinc = x == 0 ? 1.0 : std::sin(a) / a;
            const double p = M_PI * (x / span + 1.0);
            m_table[i] = m_cutoff * sinc * (0.42 - 0.5 * std::cos(p) + 0.08 * std::cos(2 * p));
        }
    }
    // Half the kernel's width, in input frames.
    int Half() const { return m_half; }
    double At(double x) const
    {
        const double at = std::fabs(x) * kKernelSteps;
        const size_t i = static_cast<size_t>(at);
        if (i + 1 >= m_table.size())
            return 0;
        return m_table[i] + (at - double(i)) * (m_table[i + 1] - m_table[i]);
    }

private:
    double m_cutoff;
    int m_half;
    std::vector<double> m_table;
};

// The input resampled to the wire's rate: frame n of the wire holds input
// time (n - delay) * ratio, the kernel over the input frames around it
// (read as they are needed, kept only as long as they are).
class Resampled {
public:
    // Times from input frame `from` on.
    Resampled(FrameReader& input, ULONGLONG frames, const SincKernel& kernel, ULONGLONG from = 0)
        : m_input(input), m_frames(frames), m_kernel(kernel), m_channels(input.Channels()),
          m_base(static_cast<LONGLONG>(from))
    {
        m_input.Seek(from);
    }
    // The reference at input time t (t - Half() at or after the first frame
    // and t + Half() before the last), times never going back by more than
    // the kernel.
    void At(double t, double* out)
    {
        const int half = m_kernel.Half();
        const LONGLONG first = static_cast<LONGLONG>(std::floor(t)) - half + 1;
        const LONGLONG last = static_cast<LONGLONG>(std::floor(t)) + half;
        Fill(first, last);
        std::fill(out, out + m_channels, 0.0);
        for (LONGLONG k = first; k <= last; ++k) {
            const double w = m_kernel.At(t - static_cast<double>(k));
            const double* s = &m_window[static_cast<size_t>(k - m_base) * m_channels];
            for (ULONG c = 0; c < m_channels; ++c)
                out[c] += w * s[c];
        }
    }

private:
    void Fill(LONGLONG first, LONGLONG last)
    {
        // Drop frames no kernel needs any more.
        if (first > m_base + 2 * m_kernel.Half() + static_cast<LONGLONG>(kChunkFrames)) {
            const size_t drop = static_cast<size_t>(first - m_base) * m_channels;
            m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(drop));
            m_base = first;
        }
        while (m_base + static_cast<LONGLONG>(m_window.size() / m_channels) <= last) {
            const LONGLONG n = m_base + static_cast<LONGLONG>(m_window.size() / m_channels);
            const BYTE* p = n < static_cast<LONGLONG>(m_frames) ? m_input.Next() : nullptr;
            for (ULONG c = 0; c < m_channels; ++c)
                m_window.push_back(p ? m_input.Sample(p, c) : 0.0);
        }
    }

    FrameReader& m_input;
    ULONGLONG m_frames;
    const SincKernel& m_kernel;
    ULONG m_channels;
    LONGLONG m_base;
    std::vector<double> m_window;
};

// The wire's frames [first, first + count) in memory.
std::vector<double> WireWindow(FrameReader& wire, ULONGLONG first, ULONG count)
{
    std::vector<double> window;
    wire.Seek(first);
    for (ULONG i = 0; i < count; ++i) {
        const BYTE* p = wire.Next();
        for (ULONG c = 0; c < wire.Channels(); ++c)
            window.push_back(p ? wire.Sample(p, c) : 0.0);
    }
    return window;
}

// Energy of the wire window (from wire frame `first`) less the input
// resampled at `delay`.
double ErrorEnergy(FrameReader& input, ULONGLONG frames, double ratio, const SincKernel& kernel,
                   const std::vector<double>& window, ULONGLONG first, double delay)
{
    const ULONG channels = input.Channels();
    const ULONG count = static_cast<ULONG>(window.size() / channels);
    const double t0 = (double(first) - delay) * ratio;
    Resampled r(input, frames, kernel, static_cast<ULONGLONG>(std::max(0.0, std::floor(t0) - kernel.Half())));
    std::vector<double> frame(channels);
    double error = 0;
    for (ULONG i = 0; i < count; ++i) {
        r.At((double(first + i) - delay) * ratio, frame.data());
        for (ULONG c = 0; c < channels; ++c) {
            const double e = window[i * channels + c] - frame[c];
            error += e * e;
        }
    }
    return error;
}

void MeasureConverted(FrameReader& input, ULONGLONG frames, FrameReader& wire, WireVerdict* v)
{
    const double ratio = double(input.Format().Format.nSamplesPerSec) / wire.Format().Format.nSamplesPerSec;
    const ULONG channels = input.Channels();
    v->kind = WireVerdict::Kind::Converted;
    ULONGLONG inputOnset = 0, wireOnset = 0;
    if (!input.FirstAbove(kOnsetLevel, frames, &inputOnset) || !wire.FirstAbove(kOnsetLevel, wire.Frames(), &wireOnset)) {
        v->kind = WireVerdict::Kind::NotCompared;
        v->why = "the input or the wire is silent";
        return;
    }
    // The onsets give the delay to a few frames; the whole frames around it
    // and then the fraction between them that leave the least error over a
    // window past the onset, where the reference has its whole kernel.
    const double guess = double(wireOnset) - double(inputOnset) / ratio;
    const SincKernel kernel(ratio);
    const int half = kernel.Half();
    const ULONGLONG first = wireOnset + static_cast<ULONGLONG>(std::ceil(half / ratio)) + kDelaySearch;
    const std::vector<double> window = WireWindow(wire, first, kJudgedFrames);
    auto error = [&](double delay) { return ErrorEnergy(input, frames, ratio, kernel, window, first, delay); };
    double best = std::round(guess), least = error(best);
    for (int j = -kDelaySearch; j <= kDelaySearch; ++j) {
        const double e = error(std::round(guess) + j);
        if (e < least)
            least = e, best = std::round(guess) + j;
    }
    // Golden-section search of the fraction in [best - 1, best + 1].
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double lo = best - 1, hi = best + 1;
    double a = hi - golden * (hi - lo), b = lo + golden * (hi - lo);
    double ea = error(a), eb = error(b);
    for (int i = 0; i < 28; ++i) {
        if (ea < eb) {
            hi = b, b = a, eb = ea;
            a = hi - golden * (hi - lo), ea = error(a);
        } else {
            lo = a, a = b, ea = eb;
            b = lo + golden * (hi - lo), eb = error(b);
        }
    }
    v->delayFrames = (lo + hi) / 2;
    // The SNR over every wire frame whose input time has the whole kernel
    // inside the input.
    Resampled r(input, frames, kernel);
    const double firstFrame = std::max(0.0, std::ceil(v->delayFrames + half / ratio));
    wire.Seek(static_cast<ULONGLONG>(firstFrame));
    double signal = 0, noise = 0;
    std::vector<double> frame(channels);
    for (ULONGLONG n = static_cast<ULONGLONG>(firstFrame);; ++n) {
        const double t = (double(n) - v->delayFrames) * ratio;
        if (t + half >= double(frames))
            break;
        const BYTE* p = wire.Next();
        r.At(t, frame.data());
        for (ULONG c = 0; c < channels; ++c) {
            const double heard = p ? wire.Sample(p, c) : 0.0;
            signal += frame[c] * frame[c];
            noise += (heard - frame[c]) * (heard - frame[c]);
        }
        ++v->comparedFrames;
    }
    v->snrDb = noise > 0 ? 10 * std::log10(signal / noise) : 999.0;
}

}  // namespace

bool CheckWire(const std::string& inputPath, ULONGLONG inputFrames, const std::string& wirePath, WireVerdict* verdict,
               std::string* error)
{
    *verdict = WireVerdict{};
    FrameReader input, wire;
    if (!input.Open(inputPath, error))
        return false;
    if (!wire.Open(wirePath, error)) {
        *error = "the wire: " + *error;
        return false;
    }
    const ULONGLONG frames = std::min(inputFrames, input.Frames());
    if (input.Channels() != wire.Channels()) {
        verdict->why = std::to_string(wire.Channels()) + " channels from " + std::to_string(input.Channels()) +
                       " of the input, not compared";
        return true;
    }
    if (SameSamples(input.Format(), wire.Format()))
        CompareBitExact(input, frames, wire, verdict);
    else
        MeasureConverted(input, frames, wire, verdict);
    return true;
}

std::string WireVerdictText(const WireVerdict& v)
{
    char text[160];
    switch (v.kind) {
    case WireVerdict::Kind::BitExact:
        std::snprintf(text, sizeof(text), "bit-exact (the input's %llu frames from wire frame %llu)",
                      static_cast<unsigned long long>(v.comparedFrames), static_cast<unsigned long long>(v.offset));
        return text;
    case WireVerdict::Kind::Differs:
        std::snprintf(text, sizeof(text), "differs from input frame %llu on (%llu samples differ)",
                      static_cast<unsigned long long>(v.firstDifferent),
                      static_cast<unsigned long long>(v.differentSamples));
        return text;
    case WireVerdict::Kind::Converted:
        std::snprintf(text, sizeof(text), "converted, SNR %.1f dB against the input resampled (%.2f frames late)",
                      v.snrDb, v.delayFrames);
        return text;
    case WireVerdict::Kind::NotCompared:
        break;
    }
    return v.why;
}

}  // namespace kx::sim
