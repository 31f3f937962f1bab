/*
 * Opens WAV input with its failures worded for the command line, turns raw samples into fractions
 * of full scale and names a format in text.
 */
#include "InputWav.h"

#include "ks/wave_format.h"

#include <cstdio>
#include <cstring>

namespace kx::sim {

bool OpenInputWav(const std::string& path, kx::ksclient::WavFileReader* reader, std::string* error)
{
    const NTSTATUS status = reader->Open(path);
    if (NT_SUCCESS(status))
        return true;
    // Goes into the messages whose status alone doesn't say what was wrong with the file.
    const std::string why = reader->Problem();
    if (status == STATUS_OBJECT_NAME_NOT_FOUND)
        *error = "no such file: " + path;
    else if (status == STATUS_ACCESS_DENIED)
        *error = "cannot read " + path + ": permission denied";
    else if (status == STATUS_OBJECT_TYPE_MISMATCH)
        *error = path + " is " + why;
    else if (status == STATUS_NOT_SUPPORTED)
        *error = "unsupported format: " + path + " holds " + why;
    else
        *error = "cannot read " + path + " as a WAV file: " + why;
    return false;
}

// The pointer must have a whole sample behind it: the width comes from the format, and any float
// that isn't 4 bytes wide is read as 8.
double SampleValue(const BYTE* p, const WAVEFORMATEXTENSIBLE& f)
{
    const ULONG bytes = f.Format.wBitsPerSample / 8;
    if (ks::EffectiveFormatTag(f.Format) == WAVE_FORMAT_IEEE_FLOAT) {
        if (bytes == 4) {
            float v;
            std::memcpy(&v, p, 4);
            return v;
        }
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    // 8-bit PCM is unsigned with its zero at 128, so 192 gives 0.5.
    if (bytes == 1)
        return (static_cast<int>(p[0]) - 128) / 128.0;
    ULONG raw = 0;
    // Little-endian bytes are packed against the top of 32 bits, which puts the sign bit in place
    // at every width. For 16 bits the shifts are 16 and 24: 0x4000 becomes 0x40000000, which is
    // 0.5.
    for (ULONG i = 0; i < bytes; ++i)
        raw |= static_cast<ULONG>(p[i]) << (8 * (4 - bytes + i));
    return static_cast<LONG>(raw) / 2147483648.0;
}

std::string WaveFormatText(const WAVEFORMATEXTENSIBLE& format)
{
    char text[64];
    std::snprintf(text, sizeof(text), " %u Hz, %u channels, %u bits", static_cast<unsigned>(format.Format.nSamplesPerSec),
                  static_cast<unsigned>(format.Format.nChannels), static_cast<unsigned>(format.Format.wBitsPerSample));
    return kx::ksclient::SampleFormatName(format) + text;
}

}  // namespace kx::sim
