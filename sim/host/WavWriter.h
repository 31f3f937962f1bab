// A WAV file written as it goes: the header first, the sizes patched at
// the end, so a long recording never sits in memory. Plain PCM of up to two
// channels is written in the plain form, which every reader takes.
#pragma once

#include "ks/ksmedia.h"

#include <cstdio>
#include <string>

namespace kx::sim {

// RIFF sizes are 32-bit: the header and the data must fit.
inline constexpr ULONGLONG kMaxWavDataBytes = 0xFFFFFFFFull - 128;

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(false); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // `format` is followed in memory by its cbSize extra bytes.
    bool Open(const std::string& path, const WAVEFORMATEX& format);
    bool Append(const BYTE* data, SIZE_T bytes);
    // Patches the sizes and closes; false (and no file) on any failure or
    // when not kept.
    bool Close(bool keep);

private:
    FILE* m_file = nullptr;
    std::string m_path;
    ULONG m_headerBytes = 0;
    ULONGLONG m_dataBytes = 0;
    bool m_failed = false;
};

}  // namespace kx::sim
