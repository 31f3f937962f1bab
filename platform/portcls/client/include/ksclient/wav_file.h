// WAV files (RIFF): the streaming reader of the client's inputs, the
// whole-file helpers built on it, and the writer.
//
// Accepted sample formats: integer PCM and IEEE float (32 or 64 bits), in a
// plain or an extensible fmt chunk. A format whose fields do not add up
// (block align, byte rate, valid bits, channel mask) is refused with its
// reason, as is every chunk size that runs past the file.
#pragma once

#include "ks/ksmedia.h"
#include "nt/ntdef.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kx::ksclient {

// Why a wave format's fields do not fit together (one line), or null when
// they do: channels and rate present, a container of whole bytes holding
// the bits, block align = channels x container, byte rate = rate x block
// align, an extensible record's valid bits within the container and its
// channel mask naming no more channels than there are.
const char* WaveFormatProblem(const WAVEFORMATEXTENSIBLE& format);

// The sample format's name ("PCM", "IEEE float", "A-law", "MPEG", or
// "format tag 0x1234" / "extensible sub-format {...}" for others).
std::string SampleFormatName(const WAVEFORMATEXTENSIBLE& format);
// TRUE for integer PCM or IEEE float of 32 or 64 bits (plain or extensible).
bool IsPcmOrFloat(const WAVEFORMATEXTENSIBLE& format);

// A WAV file opened for reading in pieces: Open checks the header chunks
// and the format, Read hands out whole frames of the data chunk. Memory
// use does not grow with the file.
class WavFileReader {
public:
    WavFileReader() = default;
    ~WavFileReader();
    WavFileReader(const WavFileReader&) = delete;
    WavFileReader& operator=(const WavFileReader&) = delete;

    // STATUS_OBJECT_NAME_NOT_FOUND: no such file; STATUS_ACCESS_DENIED: no
    // permission to read it; STATUS_OBJECT_TYPE_MISMATCH: not a regular
    // file (a directory, a FIFO, a device); STATUS_DATA_ERROR: not a WAV
    // file, or a format that does not add up; STATUS_NOT_SUPPORTED: samples
    // that are neither PCM nor float. Problem() says which, in one line.
    NTSTATUS Open(const std::string& path);
    const char* Problem() const { return m_problem.c_str(); }

    // The fmt chunk, a plain record widened (cbSize kept).
    const WAVEFORMATEXTENSIBLE& Format() const { return m_format; }
    // Whole frames of the data chunk, in bytes.
    ULONGLONG DataBytes() const { return m_dataBytes; }
    ULONGLONG Frames() const { return m_format.Format.nBlockAlign ? m_dataBytes / m_format.Format.nBlockAlign : 0; }
    // Copies up to `bytes` (rounded down to whole frames) from the read
    // position; the bytes copied, 0 at the end of the data or on a read
    // error (Failed()).
    SIZE_T Read(BYTE* data, SIZE_T bytes);
    bool Failed() const { return m_failed; }
    // Back to the first frame.
    bool Rewind() { return SeekFrame(0); }
    // To frame `frame` (at most the end of the data).
    bool SeekFrame(ULONGLONG frame);

private:
    NTSTATUS Refuse(NTSTATUS status, const std::string& problem);
    NTSTATUS ReadChunks();

    std::FILE* m_file = nullptr;
    std::string m_problem;
    WAVEFORMATEXTENSIBLE m_format{};
    ULONGLONG m_dataOffset = 0;
    ULONGLONG m_dataBytes = 0;
    ULONGLONG m_position = 0;
    bool m_failed = false;
};

// A whole WAV file in memory (small files: fixtures, test sounds).
struct WavData {
    WAVEFORMATEXTENSIBLE format{};  // a plain format is widened, cbSize kept
    std::vector<BYTE> samples;
};
// WavFileReader's checks and statuses, then every frame.
NTSTATUS ReadWavFile(const std::string& path, WavData* wav);
// `format` is followed in memory by its cbSize extra bytes (an extensible
// format is passed as its Format member).
NTSTATUS WriteWavFile(const std::string& path, const WAVEFORMATEX& format, const BYTE* samples, SIZE_T bytes);

}  // namespace kx::ksclient
