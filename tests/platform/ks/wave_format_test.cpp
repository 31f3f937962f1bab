#include "ks/wave_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(WaveFormat, MakeWaveFormatDescribesInterleavedExtensiblePcm)
{
    KSDATAFORMAT_WAVEFORMATEX f = ks::MakeWaveFormat(48000, 2, 32, 24);
    const WAVEFORMATEXTENSIBLE& w = f.WaveFormatExt;
    EXPECT_EQ(f.DataFormat.FormatSize, 104u);
    EXPECT_EQ(f.DataFormat.MajorFormat, KSDATAFORMAT_TYPE_AUDIO);
    EXPECT_EQ(f.DataFormat.Specifier, KSDATAFORMAT_SPECIFIER_WAVEFORMATEX);
    EXPECT_EQ(w.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(w.Format.nBlockAlign, 8);
    EXPECT_EQ(w.Format.nAvgBytesPerSec, 384000u);
    EXPECT_EQ(w.Format.cbSize, 22);
    EXPECT_EQ(w.Samples.wValidBitsPerSample, 24);
    EXPECT_EQ(w.dwChannelMask, KSAUDIO_SPEAKER_STEREO);
    EXPECT_EQ(ks::EffectiveFormatTag(w.Format), WAVE_FORMAT_PCM);
}

TEST(WaveFormat, ChannelMasksOfTheStandardLayouts)
{
    const struct { WORD channels; DWORD mask; } cases[] = {
        {1, 0x4}, {2, 0x3}, {3, 0}, {4, 0x33}, {6, 0x3F}, {8, 0x63F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ks::DefaultChannelMask(c.channels), c.mask) << c.channels;
}

TEST(WaveFormat, EffectiveTagComesFromTheSubFormatOfExtensibleFormats)
{
    KSDATAFORMAT_WAVEFORMATEX f = ks::MakeWaveFormat(44100, 2, 32, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    EXPECT_EQ(ks::EffectiveFormatTag(f.WaveFormatExt.Format), WAVE_FORMAT_IEEE_FLOAT);
    f.WaveFormatExt.Format.cbSize = 10;  // too short to carry a sub-format
    EXPECT_EQ(ks::EffectiveFormatTag(f.WaveFormatExt.Format), WAVE_FORMAT_UNKNOWN);
    WAVEFORMATEX plain{WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    EXPECT_EQ(ks::EffectiveFormatTag(plain), WAVE_FORMAT_PCM);
}

// A buffer holding a data format with its wave format at `offset`.
std::vector<BYTE> FormatBuffer(const GUID& specifier, ULONG formatSize, ULONG offset, WORD cbSize, ULONG total)
{
    std::vector<BYTE> b(total, 0);
    KSDATAFORMAT h{};
    h.FormatSize = formatSize;
    h.MajorFormat = KSDATAFORMAT_TYPE_AUDIO;
    h.Specifier = specifier;
    std::memcpy(b.data(), &h, sizeof(h));
    WAVEFORMATEX w{WAVE_FORMAT_PCM, 2, 48000, 192000, 4, 16, cbSize};
    if (offset + sizeof(w) <= total)
        std::memcpy(b.data() + offset, &w, sizeof(w));
    return b;
}

TEST(WaveFormat, FindWaveFormatChecksEverySizeBeforeAnsweringIt)
{
    const struct {
        const char* name;
        const GUID* specifier;
        ULONG formatSize, offset;
        WORD cbSize;
        ULONG available;
        bool found;
    } cases[] = {
        {"plain 82", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 82, 64, 0, 82, true},
        {"extensible 104", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 104, 64, 22, 104, true},
        {"dsound 90", &KSDATAFORMAT_SPECIFIER_DSOUND, 90, 72, 0, 90, true},
        {"dsound 112", &KSDATAFORMAT_SPECIFIER_DSOUND, 112, 72, 22, 112, true},
        {"header only", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 64, 64, 0, 64, false},
        {"format size beyond buffer", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 104, 64, 22, 90, false},
        {"cbSize beyond format", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 82, 64, 22, 104, false},
        {"unknown specifier", &KSDATAFORMAT_SPECIFIER_NONE, 104, 64, 22, 104, false},
        {"shorter than a header", &KSDATAFORMAT_SPECIFIER_WAVEFORMATEX, 82, 64, 0, 40, false},
    };
    for (const auto& c : cases) {
        std::vector<BYTE> b = FormatBuffer(*c.specifier, c.formatSize, c.offset, c.cbSize,
                                           std::max<ULONG>(c.available, 64));
        const WAVEFORMATEX* w = ks::FindWaveFormat(reinterpret_cast<const KSDATAFORMAT*>(b.data()), c.available);
        EXPECT_EQ(w != nullptr, c.found) << c.name;
        if (w != nullptr && c.found) {
            EXPECT_EQ(reinterpret_cast<const BYTE*>(w) - b.data(), static_cast<ptrdiff_t>(c.offset)) << c.name;
        }
    }
    EXPECT_EQ(ks::FindWaveFormat(nullptr, 104), nullptr);
}

TEST(KsGuids, WaveSubFormatsCarryTheirTagAndShareTheBase)
{
    EXPECT_EQ(KSDATAFORMAT_SUBTYPE_PCM.Data1 & 0xFFFF, WAVE_FORMAT_PCM);
    EXPECT_EQ(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT.Data1 & 0xFFFF, WAVE_FORMAT_IEEE_FLOAT);
    GUID base = KSDATAFORMAT_SUBTYPE_PCM;
    base.Data1 = WAVE_FORMAT_IEEE_FLOAT;
    EXPECT_EQ(base, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    EXPECT_NE(KSDATAFORMAT_SUBTYPE_PCM, KSDATAFORMAT_SUBTYPE_ANALOG);
    EXPECT_TRUE(ks::GuidMatches(GUID_NULL, KSDATAFORMAT_SUBTYPE_PCM));
    EXPECT_FALSE(ks::GuidMatches(KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, KSDATAFORMAT_SUBTYPE_PCM));
}

}  // namespace
