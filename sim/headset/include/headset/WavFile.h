// RIFF/WAVE reading and writing of integer PCM: the sink's recording and the
// capture source's input. Formats with more than two channels or with fewer
// valid bits than container bits are written as WAVE_FORMAT_EXTENSIBLE.
#pragma once

#include "base/wintypes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace headset {

struct PcmFormat {
    ULONG rate = 48000;
    USHORT channels = 2;
    USHORT bytesPerSample = 2;  // container size: 2, 3 or 4
    USHORT validBits = 16;

    ULONG BlockAlign() const { return ULONG(channels) * bytesPerSample; }
    bool operator==(const PcmFormat&) const = default;
};

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool Open(const std::string& path, const PcmFormat& format);
    // Appends whole or partial frames as they came off the wire.
    bool Write(const UCHAR* bytes, size_t length);
    // Patches the chunk sizes so the file is valid at every flush.
    bool Flush();
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    ULONGLONG DataBytes() const { return m_dataBytes; }
    const PcmFormat& Format() const { return m_format; }

private:
    std::FILE* m_file = nullptr;
    PcmFormat m_format;
    ULONGLONG m_dataBytes = 0;
    long m_dataSizeOffset = 0;
    long m_riffSizeOffset = 4;
};

struct WavData {
    PcmFormat format;
    std::vector<UCHAR> bytes;  // interleaved frames, little-endian

    ULONGLONG Frames() const { return format.BlockAlign() ? bytes.size() / format.BlockAlign() : 0; }
    // Sample of one channel sign-extended to 32 bits, left-justified as stored.
    LONG Sample(ULONGLONG frame, USHORT channel) const;
};

// Reads a PCM or extensible-PCM file. Every chunk size is checked against the
// file; false with a reason in *error on anything malformed.
bool ReadWav(const std::string& path, WavData* out, std::string* error);

// Sign-extends one little-endian sample of 2, 3 or 4 bytes.
LONG DecodeSample(const UCHAR* p, USHORT bytesPerSample);
void EncodeSample(UCHAR* p, USHORT bytesPerSample, LONG value);

}  // namespace headset
