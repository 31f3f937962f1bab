#include "headset/WavFile.h"

#include <cstring>

namespace headset {

namespace {

constexpr USHORT kFormatPcm = 1;
constexpr USHORT kFormatExtensible = 0xFFFE;
// KSDATAFORMAT_SUBTYPE_PCM as stored in a file.
constexpr UCHAR kSubtypePcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                   0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

void Put16(std::vector<UCHAR>& v, ULONG x)
{
    v.push_back(UCHAR(x));
    v.push_back(UCHAR(x >> 8));
}
void Put32(std::vector<UCHAR>& v, ULONG x)
{
    Put16(v, x & 0xFFFF);
    Put16(v, x >> 16);
}
ULONG Get16(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8; }
ULONG Get32(const UCHAR* p) { return Get16(p) | Get16(p + 2) << 16; }

ULONG ChannelMask(USHORT channels)
{
    // Front L/R, centre, LFE, back L/R, side L/R: the usual 5.1 / 7.1 order.
    static const ULONG masks[9] = {0, 0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};
    return channels <= 8 ? masks[channels] : 0;
}

}  // namespace

LONG DecodeSample(const UCHAR* p, USHORT bytesPerSample)
{
    switch (bytesPerSample) {
    case 2:
        return LONG(int16_t(Get16(p)));
    case 3: {
        ULONG v = ULONG(p[0]) | ULONG(p[1]) << 8 | ULONG(p[2]) << 16;
        return LONG(v << 8) >> 8;
    }
    case 4:
        return LONG(Get32(p));
    default:
        return 0;
    }
}

void EncodeSample(UCHAR* p, USHORT bytesPerSample, LONG value)
{
    for (USHORT i = 0; i < bytesPerSample; ++i)
        p[i] = UCHAR(ULONG(value) >> (8 * i));
}

LONG WavData::Sample(ULONGLONG frame, USHORT channel) const
{
    ULONGLONG at = frame * format.BlockAlign() + ULONGLONG(channel) * format.bytesPerSample;
    if (channel >= format.channels || at + format.bytesPerSample > bytes.size())
        return 0;
    return DecodeSample(bytes.data() + at, format.bytesPerSample);
}

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, const PcmFormat& format)
{
    Close();
    if (format.channels == 0 || format.channels > 8 || format.bytesPerSample < 2 || format.bytesPerSample > 4 ||
        format.validBits == 0 || format.validBits > format.bytesPerSample * 8 || format.rate == 0)
        return false;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
        return false;
    m_format = format;
    m_dataBytes = 0;
    bool extensible = format.channels > 2 || format.validBits != format.bytesPerSample * 8;
    std::vector<UCHAR> h;
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    Put32(h, 0);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(h, extensible ? 40 : 16);
    Put16(h, extensible ? kFormatExtensible : kFormatPcm);
    Put16(h, format.channels);
    Put32(h, format.rate);
    Put32(h, format.rate * format.BlockAlign());
    Put16(h, format.BlockAlign());
    Put16(h, format.bytesPerSample * 8);
    if (extensible) {
        Put16(h, 22);
        Put16(h, format.validBits);
        Put32(h, ChannelMask(format.channels));
        h.insert(h.end(), kSubtypePcm, kSubtypePcm + 16);
    }
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    m_dataSizeOffset = long(h.size());
    Put32(h, 0);
    if (std::fwrite(h.data(), 1, h.size(), m_file) != h.size()) {
        Close();
        return false;
    }
    return true;
}

bool WavWriter::Write(const UCHAR* bytes, size_t length)
{
    if (m_file == nullptr)
        return false;
    if (length == 0)
        return true;
    if (std::fwrite(bytes, 1, length, m_file) != length)
        return false;
    m_dataBytes += length;
    return true;
}

bool WavWriter::Flush()
{
    if (m_file == nullptr)
        return false;
    long end = std::ftell(m_file);
    ULONG data = ULONG(m_dataBytes);
    ULONG riff = ULONG(m_dataSizeOffset + 4 - 8 + m_dataBytes);
    UCHAR b[4];
    bool ok = true;
    for (auto [offset, value] : {std::pair{m_riffSizeOffset, riff}, std::pair{m_dataSizeOffset, data}}) {
        for (int i = 0; i < 4; ++i)
            b[i] = UCHAR(value >> (8 * i));
        ok = ok && std::fseek(m_file, offset, SEEK_SET) == 0 && std::fwrite(b, 1, 4, m_file) == 4;
    }
    ok = ok && std::fseek(m_file, end, SEEK_SET) == 0 && std::fflush(m_file) == 0;
    return ok;
}

void WavWriter::Close()
{
    if (m_file == nullptr)
        return;
    Flush();
    std::fclose(m_file);
    m_file = nullptr;
}

bool ReadWav(const std::string& path, WavData* out, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error)
            *error = why;
        return false;
    };
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return fail("cannot open");
    std::vector<UCHAR> file;
    UCHAR chunk[65536];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        file.insert(file.end(), chunk, chunk + n);
    std::fclose(f);
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return fail("not a RIFF/WAVE file");
    bool haveFormat = false;
    size_t at = 12;
    WavData result;
    while (at <= file.size() && file.size() - at >= 8) {
        const UCHAR* c = file.data() + at;
        ULONG size = Get32(c + 4);
        if (size > file.size() - at - 8)
            return fail("chunk runs past the end of the file");
        const UCHAR* body = c + 8;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (size < 16)
                return fail("format chunk too short");
            USHORT tag = USHORT(Get16(body));
            result.format.channels = USHORT(Get16(body + 2));
            result.format.rate = Get32(body + 4);
            USHORT bits = USHORT(Get16(body + 14));
            result.format.bytesPerSample = USHORT(bits / 8);
            result.format.validBits = bits;
            if (tag == kFormatExtensible) {
                if (size < 40 || std::memcmp(body + 24, kSubtypePcm, 16) != 0)
                    return fail("extensible format is not PCM");
                result.format.validBits = USHORT(Get16(body + 18));
            } else if (tag != kFormatPcm) {
                return fail("not PCM");
            }
            if (bits % 8 != 0 || result.format.bytesPerSample < 2 || result.format.bytesPerSample > 4 ||
                result.format.channels == 0 || result.format.channels > 8 || result.format.rate == 0 ||
                result.format.validBits == 0 || result.format.validBits > bits ||
                Get16(body + 12) != result.format.BlockAlign())
                return fail("unsupported PCM layout");
            haveFormat = true;
        } else if (std::memcmp(c, "data", 4) == 0) {
            if (!haveFormat)
                return fail("data before format");
            size_t whole = size - size % result.format.BlockAlign();
            result.bytes.assign(body, body + whole);
            *out = std::move(result);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return fail("no data chunk");
}

}  // namespace headset
