#include "headset/Streaming.h"

#include <algorithm>
#include <cmath>

namespace headset {

void DeviceClock::Configure(ULONG rate, double ppm, ULONG ticksPerSecond)
{
    m_rate = rate;
    m_partsPerBillion = LONGLONG(std::llround(ppm * 1000.0));
    m_ticksPerSecond = ticksPerSecond == 0 ? 1000 : ticksPerSecond;
    m_accumulator = 0;
}

ULONG DeviceClock::Tick()
{
    // Samples of one tick, scaled by 1e9 * ticks per second.
    constexpr ULONGLONG kBillion = 1000000000ull;
    ULONGLONG scale = kBillion * m_ticksPerSecond;
    m_accumulator += ULONGLONG(m_rate) * ULONGLONG(LONGLONG(kBillion) + m_partsPerBillion);
    ULONG samples = ULONG(m_accumulator / scale);
    m_accumulator %= scale;
    return samples;
}

ULONG DeviceClock::FixedPointRate(int fractionBits) const
{
    constexpr __int128 kBillion = 1000000000;
    __int128 numerator = __int128(m_rate) * (kBillion + m_partsPerBillion) * (__int128(1) << fractionBits);
    __int128 denominator = kBillion * m_ticksPerSecond;
    return ULONG((numerator + denominator / 2) / denominator);
}

void IsochronousSink::Start(const PcmFormat& format, double ppm, ULONG fifoMs, ULONG ticksPerSecond,
                            ULONG ticksPerPacket, USHORT maxPacket)
{
    Stop();
    m_format = format;
    m_clock.Configure(format.rate, ppm, ticksPerSecond);
    ULONGLONG capacity = ULONGLONG(format.rate) * fifoMs / 1000;
    m_capacity = ULONG(std::max<ULONGLONG>(capacity, 2));
    m_ticksPerPacket = ticksPerPacket == 0 ? 1 : ticksPerPacket;
    m_maxPacket = maxPacket;
    m_counters.fifoLevel = 0;
    m_primed = false;
    m_havePacket = false;
    m_running = true;
    if (!m_recordPath.empty() && (!m_wav.IsOpen() || !(m_wav.Format() == format)))
        m_wav.Open(m_recordPath, format);
}

void IsochronousSink::Stop()
{
    m_running = false;
    m_counters.fifoLevel = 0;
    m_wav.Flush();
}

void IsochronousSink::FlushRecording() { m_wav.Flush(); }

void IsochronousSink::RecordFromNow(const std::string& path)
{
    m_wav.Close();
    m_recordPath = path;
    if (m_running && !path.empty())
        m_wav.Open(path, m_format);
}

void IsochronousSink::Packet(const UCHAR* data, ULONG length, ULONGLONG tick)
{
    if (!m_running)
        return;
    ++m_counters.packets;
    m_counters.bytes += length;
    if (m_havePacket && tick != m_lastTick + m_ticksPerPacket)
        ++m_counters.discontinuities;
    m_havePacket = true;
    m_lastTick = tick;
    ULONG block = m_format.BlockAlign();
    if (length > m_maxPacket || block == 0 || length % block != 0) {
        ++m_counters.malformedPackets;
        length = std::min<ULONG>(length, m_maxPacket);
        length -= length % (block ? block : 1);
    }
    ULONG frames = block ? length / block : 0;
    m_counters.frames += frames;
    m_wav.Write(data, length);
    if (m_counters.fifoLevel + frames > m_capacity) {
        ++m_counters.overruns;
        m_counters.fifoLevel = m_capacity;
    } else {
        m_counters.fifoLevel += frames;
    }
}

void IsochronousSink::Tick()
{
    if (!m_running)
        return;
    // The converter starts once the FIFO is half full and then drains at
    // the device clock whether or not the host keeps up.
    if (!m_primed) {
        if (m_counters.fifoLevel < m_capacity / 2)
            return;
        m_primed = true;
    }
    ULONG need = m_clock.Tick();
    if (m_counters.fifoLevel < need) {
        ++m_counters.underruns;
        m_counters.framesPlayed += m_counters.fifoLevel;
        m_counters.fifoLevel = 0;
    } else {
        m_counters.fifoLevel -= need;
        m_counters.framesPlayed += need;
    }
}

ULONG IsochronousSink::Feedback(UCHAR* data, ULONG capacity, bool highSpeed) const
{
    ULONG bytes = highSpeed ? 4 : 3;
    if (capacity < bytes)
        return 0;
    ULONG value = m_clock.FixedPointRate(highSpeed ? 16 : 14);
    for (ULONG i = 0; i < bytes; ++i)
        data[i] = UCHAR(value >> (8 * i));
    return bytes;
}

bool IsochronousSource::SetWavFile(const std::string& path, std::string* error)
{
    WavData wav;
    if (!ReadWav(path, &wav, error))
        return false;
    if (wav.Frames() == 0) {
        if (error)
            *error = "no frames";
        return false;
    }
    m_wav = std::move(wav);
    return true;
}

void IsochronousSource::Start(const PcmFormat& format, double ppm, ULONG ticksPerSecond, USHORT maxPacket)
{
    m_format = format;
    m_clock.Configure(format.rate, ppm, ticksPerSecond);
    m_produced = 0;
    m_pending = 0;
    m_maxPacket = maxPacket;
    m_running = true;
}

void IsochronousSource::Stop() { m_running = false; }

void IsochronousSource::Tick()
{
    if (!m_running)
        return;
    ULONG frames = m_clock.Tick();
    m_produced += frames;
    m_pending += frames;
    // The device keeps about two packets; older samples are overwritten.
    ULONG block = m_format.BlockAlign();
    ULONGLONG keep = block ? 2ull * (m_maxPacket / block) : 0;
    if (m_pending > keep) {
        m_counters.framesLost += m_pending - keep;
        m_pending = keep;
    }
}

LONG IsochronousSource::Generate(ULONGLONG frame, USHORT channel) const
{
    if (!m_wav.bytes.empty()) {
        ULONGLONG n = frame % m_wav.Frames();
        USHORT c = USHORT(channel % m_wav.format.channels);
        LONG v = m_wav.Sample(n, c);
        return LONG(ULONG(v) << (32 - 8 * m_wav.format.bytesPerSample));
    }
    double phase = 2.0 * 3.14159265358979323846 * m_tone * double(frame) / double(m_format.rate ? m_format.rate : 1);
    return LONG(std::lround(std::sin(phase) * 1073741823.0));
}

LONG IsochronousSource::WireSample(ULONGLONG frame, USHORT channel) const
{
    const int container = 8 * m_format.bytesPerSample;
    const LONG produced = Generate(frame, channel);
    const double gain = channel < m_gain.size() ? m_gain[channel] : 1.0;
    if (gain == 1.0)
        return produced >> (32 - container);
    // The converter's resolution: its valid bits, left-justified in the container.
    const int bits = m_format.validBits > 0 && m_format.validBits < container ? m_format.validBits : container;
    const double top = std::ldexp(1.0, bits - 1);
    const double scaled = std::nearbyint(std::ldexp(double(produced), bits - 32) * gain);
    const LONGLONG value = LONGLONG(std::clamp(scaled, -top, top - 1.0));
    return LONG(ULONG(ULONGLONG(value) << (container - bits)));
}

ULONG IsochronousSource::Packet(UCHAR* data, ULONG capacity)
{
    if (!m_running)
        return 0;
    ULONG block = m_format.BlockAlign();
    if (block == 0)
        return 0;
    ULONG limit = std::min<ULONG>(capacity, m_maxPacket) / block;
    ULONG frames = ULONG(std::min<ULONGLONG>(m_pending, limit));
    ULONGLONG first = m_produced - m_pending;
    for (ULONG f = 0; f < frames; ++f)
        for (USHORT c = 0; c < m_format.channels; ++c) {
            EncodeSample(data + f * block + c * m_format.bytesPerSample, m_format.bytesPerSample,
                         WireSample(first + f, c));
        }
    m_pending -= frames;
    ++m_counters.packets;
    m_counters.frames += frames;
    return frames * block;
}

}  // namespace headset
