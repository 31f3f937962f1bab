// The headset's audio clock and its isochronous endpoints: the OUT sink
// that plays packets from a small FIFO and records them to a WAV file, the
// feedback value it reports, and the IN source that fills packets from a
// tone or a WAV file at the device's own rate.
#pragma once

#include "headset/WavFile.h"

#include <string>
#include <vector>

namespace headset {

// Counts samples at a rate that runs ppm off nominal: each Tick is one
// (micro)frame of host time and yields the whole samples that fell in it.
class DeviceClock {
public:
    void Configure(ULONG rate, double ppm, ULONG ticksPerSecond);
    ULONG Tick();
    ULONG Rate() const { return m_rate; }
    // Samples per tick in fixed point with fractionBits below the point.
    ULONG FixedPointRate(int fractionBits) const;

private:
    ULONG m_rate = 0;
    LONGLONG m_partsPerBillion = 0;
    ULONG m_ticksPerSecond = 1000;
    ULONGLONG m_accumulator = 0;
};

struct SinkCounters {
    ULONGLONG packets = 0;
    ULONGLONG bytes = 0;
    ULONGLONG frames = 0;        // sample frames received
    ULONGLONG framesPlayed = 0;
    ULONG underruns = 0;          // (micro)frames the FIFO could not supply
    ULONG overruns = 0;           // packets that did not fit in the FIFO
    ULONG discontinuities = 0;    // packets that followed a (micro)frame without one
    ULONG malformedPackets = 0;   // not whole frames, or longer than wMaxPacketSize
    ULONG fifoLevel = 0;          // frames now in the FIFO
};

class IsochronousSink {
public:
    // Starts a streaming session (an alternate setting with this format).
    void Start(const PcmFormat& format, double ppm, ULONG fifoMs, ULONG ticksPerSecond, ULONG ticksPerPacket,
               USHORT maxPacket);
    void Stop();
    bool Running() const { return m_running; }
    void SetRecordPath(const std::string& path) { m_recordPath = path; }
    // Records from now on into `path` (a running session opens the file at
    // once in its format; otherwise the next session does); an empty path
    // ends the recording and closes its file.
    void RecordFromNow(const std::string& path);
    const std::string& RecordPath() const { return m_recordPath; }

    void Packet(const UCHAR* data, ULONG length, ULONGLONG tick);
    void Tick();
    void FlushRecording();

    // Explicit feedback: 10.14 in 3 bytes at full speed, 16.16 in 4 bytes
    // at high speed (samples per microframe). Returns the bytes written.
    ULONG Feedback(UCHAR* data, ULONG capacity, bool highSpeed) const;
    const SinkCounters& Counters() const { return m_counters; }
    const PcmFormat& Format() const { return m_format; }

private:
    PcmFormat m_format;
    DeviceClock m_clock;
    SinkCounters m_counters;
    ULONG m_capacity = 0;
    ULONG m_ticksPerPacket = 1;
    USHORT m_maxPacket = 0;
    bool m_running = false;
    bool m_primed = false;
    bool m_havePacket = false;
    ULONGLONG m_lastTick = 0;
    std::string m_recordPath;
    WavWriter m_wav;
};

struct SourceCounters {
    ULONGLONG packets = 0;
    ULONGLONG frames = 0;       // frames sent to the host
    ULONGLONG framesLost = 0;   // produced but never asked for
};

class IsochronousSource {
public:
    // A sine of this frequency at half scale on every channel (default), or
    // the frames of a WAV file, repeated, converted to the stream's width.
    void SetTone(double frequency) { m_tone = frequency, m_wav.bytes.clear(); }
    bool SetWavFile(const std::string& path, std::string* error);
    // The factor on each channel's samples before they go on the wire (the
    // microphone's feature unit, applied in the converter): rounded to the
    // stream's valid bits and clamped at full scale; 0 gives exact silence.
    // Empty, or 1.0 on a channel, leaves the samples exactly as produced.
    void SetGain(std::vector<double> perChannel) { m_gain = std::move(perChannel); }

    void Start(const PcmFormat& format, double ppm, ULONG ticksPerSecond, USHORT maxPacket);
    void Stop();
    bool Running() const { return m_running; }
    void Tick();
    ULONG Packet(UCHAR* data, ULONG capacity);
    const SourceCounters& Counters() const { return m_counters; }
    // The 32-bit left-justified value of frame n, channel c, as produced.
    LONG Generate(ULONGLONG frame, USHORT channel) const;
    // That value as it goes on the wire: at the channel's gain, in the
    // stream's container width.
    LONG WireSample(ULONGLONG frame, USHORT channel) const;
    const PcmFormat& Format() const { return m_format; }

private:
    PcmFormat m_format;
    DeviceClock m_clock;
    SourceCounters m_counters;
    double m_tone = 1000.0;
    WavData m_wav;
    std::vector<double> m_gain;
    ULONGLONG m_produced = 0;  // frames generated since start
    ULONGLONG m_pending = 0;   // generated and not yet sent
    USHORT m_maxPacket = 0;
    bool m_running = false;
};

}  // namespace headset
