/*
 * Writes a WAV file in one pass: Open lays down a header with zero sizes, Append adds data and
 * counts it, and Close goes back to fill in the two sizes. A failed write is remembered in
 * m_failed, which stops later appends and makes Close delete the file.
 */
#include "WavWriter.h"

#include <cstring>
#include <vector>

namespace kx::sim {

bool WavWriter::Open(const std::string& path, const WAVEFORMATEX& format)
{
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        return false;
    m_path = path;
    m_dataBytes = 0;
    m_failed = false;
    WAVEFORMATEXTENSIBLE record = {};
    // Only an extensible format is sure to have the longer record behind it; for the others the
    // tail stays zero.
    std::memcpy(&record, &format, format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(record) : sizeof(format));
    if (record.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && IsEqualGUID(record.SubFormat, KSDATAFORMAT_SUBTYPE_PCM) &&
        record.Format.nChannels <= 2 && record.Samples.wValidBitsPerSample == record.Format.wBitsPerSample) {
        record.Format.wFormatTag = WAVE_FORMAT_PCM;
        record.Format.cbSize = 0;
    }
    const ULONG formatBytes = record.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? 40
                              : record.Format.wFormatTag == WAVE_FORMAT_PCM       ? 16
                                                                                  : 18;
    // The 18-byte form ends at cbSize, so it must not announce extra bytes that are not written.
    if (formatBytes == 18)
        record.Format.cbSize = 0;
    // RIFF header, fmt chunk header, format and data chunk header: 44 bytes for plain PCM, 68 for
    // extensible.
    m_headerBytes = 12 + 8 + formatBytes + 8;
    std::vector<UCHAR> header(m_headerBytes);
    std::memcpy(&header[0], "RIFF", 4);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    std::memcpy(&header[16], &formatBytes, 4);
    std::memcpy(&header[20], &record, formatBytes);
    std::memcpy(&header[20 + formatBytes], "data", 4);
    m_failed = std::fwrite(header.data(), 1, header.size(), m_file) != header.size();
    return !m_failed;
}

bool WavWriter::Append(const BYTE* data, SIZE_T bytes)
{
    if (!m_file || m_failed || m_dataBytes + bytes > kMaxWavDataBytes)
        return false;
    m_dataBytes += bytes;
    m_failed = std::fwrite(data, 1, bytes, m_file) != bytes;
    return !m_failed;
}

bool WavWriter::Close(bool keep)
{
    if (!m_file)
        return false;
    const ULONG data = static_cast<ULONG>(m_dataBytes);
    // The RIFF size leaves out the file's first 8 bytes: 44 header bytes and 1000 of data give
    // 1036.
    const ULONG riff = static_cast<ULONG>(m_headerBytes - 8 + m_dataBytes);
    bool good = keep && !m_failed && std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(&riff, 4, 1, m_file) == 1 &&
                std::fseek(m_file, long(m_headerBytes - 4), SEEK_SET) == 0 && std::fwrite(&data, 4, 1, m_file) == 1;
    // fclose stands first so that it runs even when the patching failed.
    good = std::fclose(m_file) == 0 && good;
    m_file = nullptr;
    if (!good)
        std::remove(m_path.c_str());
    return good;
}

}  // namespace kx::sim
