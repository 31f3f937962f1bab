// Audio data format checks and the data ranges of a stream's format list.
#include "DataRanges.h"
#include "StreamFormat.h"
#include "EndpointType.h"
#include "support/StreamDoubles.h"

#include <gtest/gtest.h>

#include <cstring>

using kx::test::CFakeStream;
using kx::test::Extensible;

namespace {

// A kernel-streaming data format blob as the public layouts give it: the
// 64-byte header, then (size 90) an 8-byte buffer description, then the wave
// format, 18 or 40 bytes.
struct Blob {
    // The 8-byte alignment lets the array be viewed as a KSDATAFORMAT, which has 64-bit members.
    // 128 bytes leave room beyond the largest size in the table, 104, and start out zero.
    alignas(8) UCHAR bytes[128] = {};
    KSDATAFORMAT* Header() { return reinterpret_cast<KSDATAFORMAT*>(bytes); }
};

// One departure from an otherwise consistent format, applied by MakeBlob. NotAudio changes the
// header; the others change the wave format behind it.
enum Mutation {
    None,
    NotAudio,
    ZeroChannels,
    NineChannels,
    BadBlockAlign,
    BadByteRate,
    TwelveBits,
    ValidAboveContainer,
    ShortExtra,
    Rate99,
};

// One row: how to build the blob, then both results of the validator, its status and the wave
// pointer it hands back.
struct BlobCase {
    const char* name;
    ULONG formatSize;
    BOOLEAN extensibleTag;
    Mutation mutation;
    // An offset can stand beside a failing status: the wave format is located first and its fields
    // judged afterwards. Only a wrong size or a major type other than audio leaves the pointer
    // null.
    ULONG waveOffset;  // where the wave format starts, 0: none found
    NTSTATUS expect;
};

// The accepted sizes are 82 = 64 + 18, 104 = 64 + 40 and 90 = 64 + 8 + 18. An extensible tag needs
// the 40-byte form, so it is refused in 82 and 90 even though the wave format is found there.
const BlobCase kBlobs[] = {
    {"Pcm82", 82, FALSE, None, 64, STATUS_SUCCESS},
    {"Extensible104", 104, TRUE, None, 64, STATUS_SUCCESS},
    {"DirectSound90", 90, FALSE, None, 72, STATUS_SUCCESS},
    {"TooShort81", 81, FALSE, None, 0, STATUS_INVALID_PARAMETER},
    {"OddSize100", 100, FALSE, None, 0, STATUS_INVALID_PARAMETER},
    {"NotAudio", 82, FALSE, NotAudio, 0, STATUS_INVALID_PARAMETER},
    {"ExtensibleTagIn82", 82, TRUE, None, 64, STATUS_INVALID_PARAMETER},
    {"ExtensibleTagIn90", 90, TRUE, None, 72, STATUS_INVALID_PARAMETER},
    {"ZeroChannels", 82, FALSE, ZeroChannels, 64, STATUS_INVALID_PARAMETER},
    {"NineChannels", 104, TRUE, NineChannels, 64, STATUS_INVALID_PARAMETER},
    {"BlockAlign", 82, FALSE, BadBlockAlign, 64, STATUS_INVALID_PARAMETER},
    {"ByteRate", 104, TRUE, BadByteRate, 64, STATUS_INVALID_PARAMETER},
    {"TwelveBits", 82, FALSE, TwelveBits, 64, STATUS_INVALID_PARAMETER},
    {"ValidAboveContainer", 104, TRUE, ValidAboveContainer, 64, STATUS_INVALID_PARAMETER},
    {"ExtraTooShort", 104, TRUE, ShortExtra, 64, STATUS_INVALID_PARAMETER},
    {"Rate99", 82, FALSE, Rate99, 64, STATUS_INVALID_PARAMETER},
};

// Builds a whole 40-byte format first, then mutates it, then cuts it to the size the row declares.
Blob MakeBlob(const BlobCase& c)
{
    Blob blob;
    KSDATAFORMAT* h = blob.Header();
    h->FormatSize = c.formatSize;
    // The replacement is a well-formed GUID of another kind, so only the major type is wrong.
    h->MajorFormat = c.mutation == NotAudio ? KSDATAFORMAT_SPECIFIER_WAVEFORMATEX : KSDATAFORMAT_TYPE_AUDIO;
    h->SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    h->Specifier = KSDATAFORMAT_SPECIFIER_WAVEFORMATEX;
    const ULONG offset = c.formatSize == 90 ? 72 : 64;
    WAVEFORMATEXTENSIBLE f = Extensible(8, 192000, 24, 24, KSDATAFORMAT_SUBTYPE_PCM);
    // Plain PCM: 2 channels of 2 bytes give a block of 4, and 4 * 48000 gives 192000 bytes per
    // second. cbSize is 0 because nothing follows the 18 bytes.
    if (!c.extensibleTag) {
        f.Format.wFormatTag = WAVE_FORMAT_PCM;
        f.Format.nChannels = 2;
        f.Format.wBitsPerSample = 16;
        f.Format.nSamplesPerSec = 48000;
        f.Format.nBlockAlign = 4;
        f.Format.nAvgBytesPerSec = 192000;
        f.Format.cbSize = 0;
    }
    switch (c.mutation) {
    // Block size and byte rate go to zero too, so they agree with the channel count and cannot be
    // the reason for the refusal.
    case ZeroChannels:
        f.Format.nChannels = 0;
        f.Format.nBlockAlign = 0;
        f.Format.nAvgBytesPerSec = 0;
        break;
    // Again consistent: 9 channels of 3 bytes make 27, which leaves the count above eight as the
    // only fault.
    case NineChannels:
        f.Format.nChannels = 9;
        f.Format.nBlockAlign = 27;
        f.Format.nAvgBytesPerSec = 27 * 192000;
        break;
    case BadBlockAlign:
        f.Format.nBlockAlign = 3;
        break;
    case BadByteRate:
        f.Format.nAvgBytesPerSec += 1;
        break;
    case TwelveBits:
        f.Format.wBitsPerSample = 12;
        break;
    // 32 valid bits cannot fit the 24-bit container set above.
    case ValidAboveContainer:
        f.Samples.wValidBitsPerSample = 32;
        break;
    // One byte less than the 22 that an extensible format carries behind its WAVEFORMATEX.
    case ShortExtra:
        f.Format.cbSize = 21;
        break;
    // The byte rate follows the new rate, 99 * 4 = 396, so the rate itself is what gets refused.
    case Rate99:
        f.Format.nSamplesPerSec = 99;
        f.Format.nAvgBytesPerSec = 99 * 4;
        break;
    default:
        break;
    }
    // Only what the blob's size holds is copied; the rest stays zero.
    const ULONG room = c.formatSize > offset ? c.formatSize - offset : 0;
    // Size 82 copies 18 bytes and 104 copies all 40; the undersized 81 copies 17.
    memcpy(blob.bytes + offset, &f, room < sizeof(f) ? room : sizeof(f));
    return blob;
}

TEST(ValidateAudioDataFormat, MalformedBlobsAreRefused)
{
    for (const BlobCase& c : kBlobs) {
        Blob blob = MakeBlob(c);
        CFakeStream stream;
        const WAVEFORMATEX* wave = nullptr;
        EXPECT_EQ(ValidateAudioDataFormat(&stream, blob.Header(), &wave), c.expect) << c.name;
        // The result points into the caller's blob and is no copy, so it is valid only as long as
        // the blob is.
        const UCHAR* expectWave = c.waveOffset ? blob.bytes + c.waveOffset : nullptr;
        EXPECT_EQ(reinterpret_cast<const UCHAR*>(wave), expectWave) << c.name;
    }
    EXPECT_EQ(ValidateAudioDataFormat(nullptr, nullptr, nullptr), STATUS_INVALID_PARAMETER);
}

// Plain PCM on capture and float on render both go to the stream's own format search. The two
// differ in how a miss is reported.
TEST(ValidateAudioDataFormat, OtherTagsAndCaptureAskTheStreamWithAWholeFormat)
{
    Blob blob = MakeBlob(kBlobs[0]);  // 82-byte PCM
    CFakeStream capture;
    capture.m_Direction = StreamCapture;
    capture.m_FindResult = STATUS_NO_MATCH;
    const WAVEFORMATEX* wave = nullptr;
    // For this capture request the stream's STATUS_NO_MATCH comes back as
    // STATUS_INVALID_PARAMETER; the float request below gets it unchanged.
    EXPECT_EQ(ValidateAudioDataFormat(&capture, blob.Header(), &wave), STATUS_INVALID_PARAMETER);
    // Asserted, since m_Asked says something only after a call.
    ASSERT_EQ(capture.m_FindCalls, 1u);
    // The valid-bits field lies directly behind the 18 bytes the blob holds, so it shows what the
    // stream is given there.
    EXPECT_EQ(capture.m_Asked.Samples.wValidBitsPerSample, 0) << "zero-padded behind the 18 bytes";
    capture.m_FindResult = STATUS_SUCCESS;
    EXPECT_EQ(ValidateAudioDataFormat(&capture, blob.Header(), &wave), STATUS_SUCCESS);

    // The extensible row turned into float: 8 channels of 4 bytes make a block of 32, and the byte
    // rate is kept in step.
    Blob floatBlob = MakeBlob(kBlobs[1]);
    reinterpret_cast<WAVEFORMATEXTENSIBLE*>(floatBlob.bytes + 64)->SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    reinterpret_cast<WAVEFORMATEXTENSIBLE*>(floatBlob.bytes + 64)->Format.wBitsPerSample = 32;
    reinterpret_cast<WAVEFORMATEXTENSIBLE*>(floatBlob.bytes + 64)->Format.nBlockAlign = 32;
    reinterpret_cast<WAVEFORMATEXTENSIBLE*>(floatBlob.bytes + 64)->Format.nAvgBytesPerSec = 32 * 192000;
    CFakeStream render;
    render.m_FindResult = STATUS_NO_MATCH;
    EXPECT_EQ(ValidateAudioDataFormat(&render, floatBlob.Header(), &wave), STATUS_NO_MATCH);
    EXPECT_EQ(render.m_FindCalls, 1u);
}

TEST(StreamFormat, SpeakerConfigurationAndSampleClass)
{
    // Three channels have no value of their own here and share the one for stereo, 4.
    const struct {
        WORD channels;
        ULONG config;
    } configs[] = {{1, 2}, {2, 4}, {4, 3}, {6, 6}, {8, 7}, {3, 4}};
    for (const auto& c : configs) {
        WAVEFORMATEX f = {};
        f.nChannels = c.channels;
        // No row expects 0, so a call that left the output unwritten would fail the comparison.
        ULONG config = 0;
        EXPECT_EQ(SpeakerConfigFromChannels(&f, &config), STATUS_SUCCESS);
        EXPECT_EQ(config, c.config) << c.channels;
    }
    // Stereo on a headphone endpoint renders as headphones; other layouts
    // (a mono headset included) and other endpoints as above.
    const struct {
        ULONG endpoint;
        WORD channels;
        ULONG config;
    } endpoints[] = {{EndpointHeadphones, 2, 1},      {EndpointFrontHeadphones, 2, 1}, {EndpointHeadset, 1, 2},
                     {EndpointHeadphones, 6, 6},      {EndpointSpeaker, 2, 4},         {EndpointSpdif, 2, 4},
                     {EndpointStream, 2, 4}};
    for (const auto& c : endpoints) {
        WAVEFORMATEX f = {};
        f.nChannels = c.channels;
        ULONG config = 0;
        EXPECT_EQ(SpeakerConfigForEndpoint(&f, c.endpoint, &config), STATUS_SUCCESS);
        EXPECT_EQ(config, c.config) << "endpoint " << c.endpoint << ", " << c.channels << " channels";
    }
    // The container decides, not the valid bits: 24 valid bits give class 1 in a 24-bit container
    // but 2 in a 32-bit one, the same as float.
    const struct {
        WAVEFORMATEXTENSIBLE format;
        ULONG sampleClass;
    } classes[] = {{Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM), 0},
                   {Extensible(2, 48000, 24, 24, KSDATAFORMAT_SUBTYPE_PCM), 1},
                   {Extensible(2, 48000, 32, 24, KSDATAFORMAT_SUBTYPE_PCM), 2},
                   {Extensible(2, 48000, 32, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT), 2}};
    for (const auto& c : classes)
        EXPECT_EQ(SampleClassOf(&c.format), c.sampleClass);
}

// Each PCM format is a range of its own (a merged 44.1..96 kHz, 16..24-bit
// range would offer 96 kHz at 16 bits, which no open takes); a repeated
// format is listed once; other sub-formats merge into one range each.
TEST(DataRanges, EachPcmFormatIsARangeAndOtherSubFormatsMerge)
{
    const GUID floats = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    CFakeStream stream;
    // Six formats become four ranges: three distinct PCM ones, with the second 48 kHz entry
    // dropped, and one for the two float entries.
    stream.m_Formats = {Extensible(2, 44100, 16, 16, KSDATAFORMAT_SUBTYPE_PCM),
                        Extensible(2, 48000, 32, 32, floats),
                        Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM),
                        Extensible(2, 96000, 24, 24, KSDATAFORMAT_SUBTYPE_PCM),
                        Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM),
                        Extensible(2, 96000, 32, 32, floats)};
    STREAM_DATA_RANGES ranges = {};
    ASSERT_EQ(BuildDataRanges(&stream, &ranges), STATUS_SUCCESS);
    // The counts are asserted because the code below indexes the arrays by them.
    ASSERT_EQ(ranges.RangeCount, 4u);
    ASSERT_EQ(ranges.PrimaryCount, 3u);
    ASSERT_EQ(ranges.SecondaryCount, 1u);
    const struct {
        ULONG rate, bits;
    } pcm[] = {{44100, 16}, {48000, 16}, {96000, 24}};
    for (ULONG i = 0; i < 3; ++i) {
        const KSDATARANGE_AUDIO& r = *reinterpret_cast<KSDATARANGE_AUDIO*>(ranges.Primary[i]);
        // The 64-byte range header and five ULONGs make 84, which 8-byte alignment pads to 88.
        EXPECT_EQ(r.DataRange.FormatSize, 88u);
        EXPECT_TRUE(IsEqualGUID(r.DataRange.SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
        EXPECT_EQ(r.MaximumChannels, 2u);
        // Minimum equals maximum for bits and for rate: a PCM range describes exactly one format.
        EXPECT_EQ(r.MinimumBitsPerSample, pcm[i].bits);
        EXPECT_EQ(r.MaximumBitsPerSample, pcm[i].bits);
        EXPECT_EQ(r.MinimumSampleFrequency, pcm[i].rate);
        EXPECT_EQ(r.MaximumSampleFrequency, pcm[i].rate);
    }
    const KSDATARANGE_AUDIO& merged = *reinterpret_cast<KSDATARANGE_AUDIO*>(ranges.Secondary[0]);
    // The merged range spans the two float rates, 48000 and 96000.
    EXPECT_EQ(merged.MinimumSampleFrequency, 48000u);
    EXPECT_EQ(merged.MaximumSampleFrequency, 96000u);
    // The references taken above point into the ranges, so this has to come last.
    FreeDataRanges(&ranges);
}

// The stream lists float first, yet PCM must land in Primary and float in Secondary: the
// sub-format decides, not the list order.
TEST(DataRanges, PcmRangeComesFirst)
{
    CFakeStream stream;
    stream.m_Formats = {Extensible(2, 48000, 32, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT),
                        Extensible(6, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM)};
    STREAM_DATA_RANGES ranges = {};
    ASSERT_EQ(BuildDataRanges(&stream, &ranges), STATUS_SUCCESS);
    ASSERT_EQ(ranges.SecondaryCount, 1u);
    EXPECT_TRUE(IsEqualGUID(ranges.Primary[0]->SubFormat, KSDATAFORMAT_SUBTYPE_PCM));
    EXPECT_TRUE(IsEqualGUID(ranges.Secondary[0]->SubFormat, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT));
    FreeDataRanges(&ranges);
}

// At least one PCM format is required, and a failure part-way must not leave a partial list
// behind.
TEST(DataRanges, NoPcmOrAFailedReadBuildsNothing)
{
    CFakeStream floats;
    floats.m_Formats = {Extensible(2, 48000, 32, 32, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)};
    STREAM_DATA_RANGES ranges = {};
    EXPECT_EQ(BuildDataRanges(&floats, &ranges), STATUS_INSUFFICIENT_RESOURCES);
    // Nothing is left to free, which is why the same structure can go straight into the next call.
    EXPECT_EQ(ranges.Ranges, nullptr);
    CFakeStream failing;
    failing.m_Formats = {Extensible(2, 48000, 16, 16, KSDATAFORMAT_SUBTYPE_PCM),
                         Extensible(2, 44100, 16, 16, KSDATAFORMAT_SUBTYPE_PCM)};
    // Index 0 is a usable PCM format, so a builder that merely skipped the failed read would
    // return one range here instead of an error.
    failing.m_FailIndex = 1;
    EXPECT_EQ(BuildDataRanges(&failing, &ranges), STATUS_INVALID_DEVICE_REQUEST);
    EXPECT_EQ(ranges.Ranges, nullptr);
}

}  // namespace
