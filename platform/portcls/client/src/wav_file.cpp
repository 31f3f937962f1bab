// RIFF/WAVE reading and writing for the client's streaming helpers.
#include "ksclient/wav_file.h"

#include "ks/wave_format.h"
#include "nt/ntdef.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace kx::ksclient {

namespace {

// Lets a unique_ptr own the stream, so WriteWavFile closes it whether the write fails or succeeds.
struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Reads the lowest byte first, so 24 08 00 00 gives 0x0824, or 2084. The top byte is widened to
// ULONG before the shift, since shifting it as an int could reach the sign bit.
ULONG Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<ULONG>(p[3]) << 24); }

void Put32(std::vector<BYTE>& out, ULONG v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// The sub-format of an extensible record, or the format tag's GUID.
GUID SubFormatOf(const WAVEFORMATEXTENSIBLE& format)
{
    if (format.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        return format.SubFormat;
    // Sub-format GUIDs made from format tags differ only in Data1, so putting the tag into the PCM
    // GUID gives the matching one. Tag 3 becomes the IEEE float GUID, and later checks need not
    // tell plain from extensible formats.
    GUID tag = KSDATAFORMAT_SUBTYPE_PCM;
    tag.Data1 = format.Format.wFormatTag;
    return tag;
}

bool IsExtensible(const WAVEFORMATEX& format) { return format.wFormatTag == WAVE_FORMAT_EXTENSIBLE; }

int BitCount(DWORD mask)
{
    int n = 0;
    // Clears the lowest set bit in each round, so a mask of 0x33 takes four rounds and gives 4.
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// Names of the tags a WAV file may carry that this reader does not play.
struct TagName {
    WORD tag;
    const char* name;
};
constexpr TagName kTagNames[] = {
    {0x0002, "Microsoft ADPCM"}, {0x0006, "A-law"},         {0x0007, "mu-law"},
    {0x0011, "IMA ADPCM"},       {0x0031, "GSM 6.10"},      {0x0050, "MPEG"},
    {0x0055, "MPEG layer 3"},    {0x0092, "AC-3 over S/PDIF"}, {0x00FF, "AAC"},
};

}  // namespace

// An extensible record that lacks its extra bytes is turned down first, because its SubFormat
// field would hold nothing from the file. PCM passes at any sample size here, float only at 32 or
// 64 bits.
bool IsPcmOrFloat(const WAVEFORMATEXTENSIBLE& format)
{
    if (IsExtensible(format.Format) && format.Format.cbSize < kWaveFormatExtensibleExtra)
        return false;
    const GUID sub = SubFormatOf(format);
    if (sub == KSDATAFORMAT_SUBTYPE_PCM)
        return true;
    return sub == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT &&
           (format.Format.wBitsPerSample == 32 || format.Format.wBitsPerSample == 64);
}

// Gives the text for the refusal in ReadChunks. It checks for the missing sub-format in the same
// way as IsPcmOrFloat, so that case is named instead of being shown as a zero GUID.
std::string SampleFormatName(const WAVEFORMATEXTENSIBLE& format)
{
    char text[96];
    if (IsExtensible(format.Format) && format.Format.cbSize < kWaveFormatExtensibleExtra)
        return "extensible without its sub-format";
    const GUID sub = SubFormatOf(format);
    if (sub == KSDATAFORMAT_SUBTYPE_PCM)
        return "PCM";
    if (sub == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) {
        std::snprintf(text, sizeof(text), "IEEE float of %u bits", static_cast<unsigned>(format.Format.wBitsPerSample));
        return format.Format.wBitsPerSample == 32 || format.Format.wBitsPerSample == 64 ? "IEEE float" : text;
    }
    GUID base = sub;
    base.Data1 = KSDATAFORMAT_SUBTYPE_PCM.Data1;
    // A GUID equal to PCM apart from Data1 stands for a format tag if Data1 fits in 16 bits. An
    // extensible record is then named like the plain tag, and only other GUIDs are printed in
    // full.
    const bool tagged = base == KSDATAFORMAT_SUBTYPE_PCM && sub.Data1 <= 0xFFFF;
    if (tagged) {
        for (const TagName& t : kTagNames)
            if (t.tag == sub.Data1)
                return t.name;
        std::snprintf(text, sizeof(text), "format tag 0x%04X", static_cast<unsigned>(sub.Data1));
        return text;
    }
    std::snprintf(text, sizeof(text), "extensible sub-format {%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(sub.Data1), sub.Data2, sub.Data3, sub.Data4[0], sub.Data4[1], sub.Data4[2],
                  sub.Data4[3], sub.Data4[4], sub.Data4[5], sub.Data4[6], sub.Data4[7]);
    return text;
}

// Returns null for a consistent format, otherwise the first problem found. Texts with numbers live
// in a buffer of the calling thread and last until its next call, so a caller that keeps one must
// copy it, as Refuse does.
const char* WaveFormatProblem(const WAVEFORMATEXTENSIBLE& format)
{
    static thread_local char text[160];
    const WAVEFORMATEX& w = format.Format;
    if (w.nChannels == 0)
        return "the format has no channels";
    if (w.nSamplesPerSec == 0)
        return "the format has a rate of 0 Hz";
    if (w.wBitsPerSample == 0)
        return "the format has 0 bits per sample";
    // A sample takes whole bytes, so 20 bits need 3, and two channels must then have a block align
    // of 6.
    const ULONG container = (w.wBitsPerSample + 7u) / 8u;
    if (w.nBlockAlign != container * w.nChannels) {
        std::snprintf(text, sizeof(text), "block align %u does not fit %u channels of %u bits",
                      static_cast<unsigned>(w.nBlockAlign), static_cast<unsigned>(w.nChannels),
                      static_cast<unsigned>(w.wBitsPerSample));
        return text;
    }
    // The product is computed in 64 bits, because a large rate times the block align could wrap in
    // 32 and match by accident.
    if (w.nAvgBytesPerSec != static_cast<ULONGLONG>(w.nSamplesPerSec) * w.nBlockAlign) {
        std::snprintf(text, sizeof(text), "byte rate %u is not %u Hz x %u bytes", static_cast<unsigned>(w.nAvgBytesPerSec),
                      static_cast<unsigned>(w.nSamplesPerSec), static_cast<unsigned>(w.nBlockAlign));
        return text;
    }
    if (!IsExtensible(w))
        return nullptr;
    if (w.cbSize < kWaveFormatExtensibleExtra)
        return "an extensible format without its 22 extra bytes";
    if (format.Samples.wValidBitsPerSample > w.wBitsPerSample) {
        std::snprintf(text, sizeof(text), "%u valid bits in a %u-bit container",
                      static_cast<unsigned>(format.Samples.wValidBitsPerSample), static_cast<unsigned>(w.wBitsPerSample));
        return text;
    }
    // A mask may name fewer channels than the format has, but not more.
    if (BitCount(format.dwChannelMask) > w.nChannels) {
        std::snprintf(text, sizeof(text), "channel mask 0x%X names more than %u channels",
                      static_cast<unsigned>(format.dwChannelMask), static_cast<unsigned>(w.nChannels));
        return text;
    }
    return nullptr;
}

WavFileReader::~WavFileReader()
{
    if (m_file)
        std::fclose(m_file);
}

// Notes the reason, closes the file and passes the status through, so a failing step can end in
// one return. With m_file null, Read gives nothing afterwards.
NTSTATUS WavFileReader::Refuse(NTSTATUS status, const std::string& problem)
{
    m_problem = problem;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    return status;
}

// Starts from a clean state, so a reader can be used for one file after another. The path is
// examined before it is opened, which lets a directory or a special file be refused with a status
// of its own.
NTSTATUS WavFileReader::Open(const std::string& path)
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    m_format = {};
    m_dataOffset = m_dataBytes = m_position = 0;
    m_failed = false;
    m_problem.clear();
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == EACCES)
            return Refuse(STATUS_ACCESS_DENIED, "permission denied");
        return Refuse(STATUS_OBJECT_NAME_NOT_FOUND, "no such file");
    }
    if (!S_ISREG(info.st_mode))
        return Refuse(STATUS_OBJECT_TYPE_MISMATCH, S_ISDIR(info.st_mode) ? "a directory, not a file" : "not a regular file");
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file)
        return Refuse(errno == EACCES ? STATUS_ACCESS_DENIED : STATUS_UNEXPECTED_IO_ERROR,
                      errno == EACCES ? "permission denied" : std::strerror(errno));
    return ReadChunks();
}

NTSTATUS WavFileReader::ReadChunks()
{
    if (std::fseek(m_file, 0, SEEK_END) != 0)
        return Refuse(STATUS_UNEXPECTED_IO_ERROR, "cannot seek");
    const long end = std::ftell(m_file);
    std::rewind(m_file);
    const ULONGLONG fileBytes = end < 0 ? 0 : static_cast<ULONGLONG>(end);
    BYTE riff[12];
    if (fileBytes < sizeof(riff) || std::fread(riff, 1, sizeof(riff), m_file) != sizeof(riff) ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return Refuse(STATUS_DATA_ERROR, "not a RIFF/WAVE file");
    bool haveFormat = false, haveData = false;
    ULONGLONG offset = sizeof(riff);
    // Stops as soon as both chunks are known, in whichever order they come, and passes over
    // unknown chunks. If fmt appears twice before that, the later one counts.
    while (fileBytes - offset >= 8 && !(haveFormat && haveData)) {
        BYTE head[8];
        if (std::fseek(m_file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(head, 1, 8, m_file) != 8)
            return Refuse(STATUS_DATA_ERROR, "a chunk header cannot be read");
        const ULONG size = Le32(head + 4);
        // The header just read proves that 8 bytes exist at offset, so the subtraction cannot
        // wrap, and no sum with the file's own size value is needed.
        if (size > fileBytes - offset - 8) {
            char text[80];
            std::snprintf(text, sizeof(text), "a '%.4s' chunk of %u bytes runs past the end of the file",
                          reinterpret_cast<const char*>(head), static_cast<unsigned>(size));
            return Refuse(STATUS_DATA_ERROR, text);
        }
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16)
                return Refuse(STATUS_DATA_ERROR, "the fmt chunk is shorter than 16 bytes");
            // A longer fmt chunk is read only as far as the record reaches. The next chunk is
            // still found, because offset moves by the full size.
            const ULONG kept = size < sizeof(m_format) ? size : static_cast<ULONG>(sizeof(m_format));
            m_format = {};
            if (std::fread(&m_format, 1, kept, m_file) != kept)
                return Refuse(STATUS_DATA_ERROR, "the fmt chunk cannot be read");
            // The 16-byte form ends before cbSize, and a 17-byte one holds half of it, so the
            // field is set to zero.
            if (kept < sizeof(WAVEFORMATEX))
                m_format.Format.cbSize = 0;
            if (IsExtensible(m_format.Format) && kept < sizeof(WAVEFORMATEXTENSIBLE))
                m_format.Format.cbSize = 0;  // no room for the sub-format: named so below
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            m_dataOffset = offset + 8;
            m_dataBytes = size;
            haveData = true;
        }
        // Chunks start at even offsets, so one of 5 bytes takes 8 + 5 + 1 = 14.
        offset += 8ull + size + (size & 1);
    }
    if (!haveFormat)
        return Refuse(STATUS_DATA_ERROR, "no fmt chunk");
    if (!haveData)
        return Refuse(STATUS_DATA_ERROR, "no data chunk");
    // The kind of samples is checked before the numbers. A compressed format often has 0 bits per
    // sample and would otherwise be refused for that instead of by its name.
    if (!IsPcmOrFloat(m_format))
        return Refuse(STATUS_NOT_SUPPORTED, "samples in " + SampleFormatName(m_format) + ", not PCM or IEEE float");
    if (const char* problem = WaveFormatProblem(m_format))
        return Refuse(STATUS_DATA_ERROR, problem);
    // Drops an incomplete last frame: 1001 bytes with a block align of 4 become 1000. The divisor
    // is not zero, because WaveFormatProblem refuses a format without channels or bits.
    m_dataBytes -= m_dataBytes % m_format.Format.nBlockAlign;
    return Rewind() ? STATUS_SUCCESS : Refuse(STATUS_UNEXPECTED_IO_ERROR, "cannot seek");
}

// A frame past the end moves to the end of the data, from where Read returns 0.
bool WavFileReader::SeekFrame(ULONGLONG frame)
{
    const ULONGLONG bytes = frame * m_format.Format.nBlockAlign;
    m_position = bytes < m_dataBytes ? bytes : m_dataBytes;
    return m_file && std::fseek(m_file, static_cast<long>(m_dataOffset + m_position), SEEK_SET) == 0;
}

// Hands out whole frames only, so a buffer smaller than one frame gets 0 bytes, just as at the end
// of the data.
SIZE_T WavFileReader::Read(BYTE* data, SIZE_T bytes)
{
    if (!m_file || m_failed)
        return 0;
    const ULONG block = m_format.Format.nBlockAlign;
    ULONGLONG wanted = bytes - bytes % block;
    if (wanted > m_dataBytes - m_position)
        wanted = m_dataBytes - m_position;
    const size_t got = std::fread(data, 1, static_cast<size_t>(wanted), m_file);
    // The end of the data was already taken off wanted, so a short read here is an error. m_failed
    // makes later reads return 0, as the file may now stand inside a frame.
    if (got != wanted) {
        m_failed = true;
        m_problem = "the data cannot be read";
    }
    const SIZE_T whole = got - got % block;
    m_position += whole;
    return whole;
}

// wav is untouched if the file cannot be opened as a valid wav, but a failed read leaves it partly
// filled.
NTSTATUS ReadWavFile(const std::string& path, WavData* wav)
{
    WavFileReader reader;
    NTSTATUS status = reader.Open(path);
    if (!NT_SUCCESS(status))
        return status;
    *wav = WavData{};
    wav->format = reader.Format();
    wav->samples.resize(static_cast<size_t>(reader.DataBytes()));
    if (reader.Read(wav->samples.data(), wav->samples.size()) != wav->samples.size())
        return STATUS_UNEXPECTED_IO_ERROR;
    return STATUS_SUCCESS;
}

// Builds the file in memory and writes it in one piece. The cbSize extra bytes must lie directly
// behind format, since they are read through its address unless the tag is plain PCM.
NTSTATUS WriteWavFile(const std::string& path, const WAVEFORMATEX& format, const BYTE* samples, SIZE_T bytes)
{
    // The limit leaves 255 bytes for the other parts of the 32-bit RIFF size, of which a 40-byte
    // format needs 4 + 8 + 40 + 8 = 60.
    if (bytes > 0xFFFFFF00u || (bytes && samples == nullptr))
        return STATUS_INVALID_PARAMETER;
    ULONG formatSize = sizeof(WAVEFORMATEX) + format.cbSize;
    // Plain PCM uses the short form without cbSize, which ReadChunks accepts as its smallest fmt
    // chunk.
    if (format.wFormatTag == WAVE_FORMAT_PCM)
        formatSize = 16;
    std::vector<BYTE> out;
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field, the pad byte included. For PCM with 1001 bytes of samples
    // that is 4 + 8 + 16 + 8 + 1001 + 1 = 1038.
    Put32(out, static_cast<ULONG>(4 + 8 + formatSize + 8 + bytes + (bytes & 1)));
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(out, formatSize);
    const auto* f = reinterpret_cast<const BYTE*>(&format);
    out.insert(out.end(), f, f + formatSize);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, static_cast<ULONG>(bytes));
    if (bytes)
        out.insert(out.end(), samples, samples + bytes);
    // The pad byte keeps the file length even; the data size written above does not count it.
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
