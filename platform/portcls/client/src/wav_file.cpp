// RIFF/WAVE reading and writing for the client's streaming helpers.
#include "ksclient/audio_client.h"

#include "ks/wave_format.h"
#include "nt/ntdef.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kx::ksclient {

namespace {

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

ULONG Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<ULONG>(p[3]) << 24); }

void Put32(std::vector<BYTE>& out, ULONG v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

}  // namespace

NTSTATUS ReadWavFile(const std::string& path, WavData* wav)
{
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::vector<BYTE> bytes;
    BYTE chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof(chunk), f.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return STATUS_DATA_ERROR;
    *wav = WavData{};
    bool haveFormat = false, haveData = false;
    size_t offset = 12;
    while (bytes.size() - offset >= 8) {
        ULONG size = Le32(bytes.data() + offset + 4);
        const BYTE* body = bytes.data() + offset + 8;
        size_t left = bytes.size() - offset - 8;
        if (size > left)
            return STATUS_DATA_ERROR;
        if (std::memcmp(bytes.data() + offset, "fmt ", 4) == 0) {
            if (size < 16 || size > sizeof(WAVEFORMATEXTENSIBLE))
                return STATUS_DATA_ERROR;
            std::memcpy(&wav->format, body, size);
            if (size < sizeof(WAVEFORMATEX))
                wav->format.Format.cbSize = 0;
            if (wav->format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && size < sizeof(WAVEFORMATEXTENSIBLE))
                return STATUS_DATA_ERROR;
            haveFormat = true;
        } else if (std::memcmp(bytes.data() + offset, "data", 4) == 0) {
            wav->samples.assign(body, body + size);
            haveData = true;
        }
        offset += 8 + size + (size & 1);
        if (offset > bytes.size())
            break;
    }
    if (!haveFormat || !haveData || wav->format.Format.nBlockAlign == 0)
        return STATUS_DATA_ERROR;
    WORD tag = ks::EffectiveFormatTag(wav->format.Format);
    if (tag != WAVE_FORMAT_PCM && tag != WAVE_FORMAT_IEEE_FLOAT)
        return STATUS_NOT_SUPPORTED;
    wav->samples.resize(wav->samples.size() / wav->format.Format.nBlockAlign * wav->format.Format.nBlockAlign);
    return STATUS_SUCCESS;
}

NTSTATUS WriteWavFile(const std::string& path, const WAVEFORMATEX& format, const BYTE* samples, SIZE_T bytes)
{
    if (bytes > 0xFFFFFF00u || (bytes && samples == nullptr))
        return STATUS_INVALID_PARAMETER;
    ULONG formatSize = sizeof(WAVEFORMATEX) + format.cbSize;
    if (format.wFormatTag == WAVE_FORMAT_PCM)
        formatSize = 16;
    std::vector<BYTE> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put32(out, static_cast<ULONG>(4 + 8 + formatSize + 8 + bytes + (bytes & 1)));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, formatSize);
    const auto* f = reinterpret_cast<const BYTE*>(&format);
    out.insert(out.end(), f, f + formatSize);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<ULONG>(bytes));
    if (bytes)
        out.insert(out.end(), samples, samples + bytes);
    if (bytes & 1)
        out.push_back(0);
    File file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return STATUS_ACCESS_DENIED;
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size())
        return STATUS_UNEXPECTED_IO_ERROR;
    return STATUS_SUCCESS;
}

}  // namespace kx::ksclient
