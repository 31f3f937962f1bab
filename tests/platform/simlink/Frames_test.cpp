// Frames of the service's socket, split however the bytes arrive, and the
// bounded reading of their payloads.
#include "simlink/ChannelLayout.h"
#include "simlink/FrameReader.h"
#include "simlink/Records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kx::simlink;

std::vector<uint8_t> Bytes(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(EncodeFrame(kind, id, payload, &out));
    return out;
}

// Three frames (empty, small, the largest allowed) fed in pieces of every
// size from 1 to 40 bytes come out whole, in order, and nothing is left.
TEST(FrameReader, GivesWholeFramesWhateverPiecesTheBytesComeIn)
{
    const std::vector<uint8_t> big(kMaxPayloadBytes, 0x5A);
    std::vector<uint8_t> stream;
    for (const auto& f : {Bytes(1, 7, {}), Bytes(2, 8, {1, 2, 3}), Bytes(3 | kReplyFlag, 9, big)})
        stream.insert(stream.end(), f.begin(), f.end());
    for (size_t piece = 1; piece <= 40; ++piece) {
        FrameReader reader;
        std::vector<Frame> frames;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
            Frame f;
            while (reader.Next(&f) == FrameReader::Result::Frame)
                frames.push_back(f);
        }
        ASSERT_EQ(frames.size(), 3u) << "pieces of " << piece;
        EXPECT_EQ(frames[0].kind, 1u);
        EXPECT_EQ(frames[0].id, 7u);
        EXPECT_TRUE(frames[0].payload.empty());
        EXPECT_EQ(frames[1].payload, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(frames[2].kind, 3u | kReplyFlag);
        EXPECT_EQ(frames[2].payload, big);
        EXPECT_EQ(reader.Buffered(), 0u);
    }
}

TEST(FrameReader, ALengthOverTheLimitMakesTheStreamBadForGood)
{
    std::vector<uint8_t> stream = Bytes(1, 1, {9});
    const uint8_t oversized[12] = {0x01, 0x00, 0x01, 0x00, 2, 0, 0, 0, 0, 0, 0, 0};  // 65537 bytes
    stream.insert(stream.end(), oversized, oversized + 12);
    const std::vector<uint8_t> after = Bytes(3, 3, {});
    stream.insert(stream.end(), after.begin(), after.end());
    FrameReader reader;
    reader.Append(stream.data(), stream.size());
    Frame f;
    EXPECT_EQ(reader.Next(&f), FrameReader::Result::Frame);
    EXPECT_EQ(reader.Next(&f), FrameReader::Result::Bad);
    reader.Append(after.data(), after.size());
    EXPECT_EQ(reader.Next(&f), FrameReader::Result::Bad);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(EncodeFrame(1, 1, std::vector<uint8_t>(kMaxPayloadBytes + 1), &bytes));
}

TEST(Payload, ReadsStopAtTheEndAndAtEveryCountsLimit)
{
    PayloadWriter w;
    w.U32(7).Text(u"ab").Path("x/y").Blob({1, 2});
    PayloadReader ok(w.Data());
    uint32_t v = 0;
    std::u16string text;
    std::string path;
    std::vector<uint8_t> blob;
    EXPECT_TRUE(ok.U32(&v) && ok.Text(&text, 2) && ok.Path(&path, 3) && ok.Blob(&blob, 2));
    EXPECT_TRUE(ok.Done());
    EXPECT_EQ(text, u"ab");
    EXPECT_EQ(path, "x/y");

    struct Case {
        const char* what;
        uint32_t textLimit, pathLimit, blobLimit;
        size_t cut;  // bytes of the payload kept
    };
    const Case cases[] = {
        {"text over its limit", 1, 3, 2, w.Data().size()},
        {"path over its limit", 2, 2, 2, w.Data().size()},
        {"blob over its limit", 2, 3, 1, w.Data().size()},
        {"blob cut short", 2, 3, 2, w.Data().size() - 1},
        {"count cut short", 2, 3, 2, 6},
    };
    for (const Case& c : cases) {
        PayloadReader in(w.Data().data(), c.cut);
        in.U32(&v);
        in.Text(&text, c.textLimit);
        in.Path(&path, c.pathLimit);
        in.Blob(&blob, c.blobLimit);
        EXPECT_FALSE(in.Ok()) << c.what;
        EXPECT_FALSE(in.Done()) << c.what;
    }
}

TEST(Records, AnEndpointRecordTravelsWholeAndABadRoleIsRefused)
{
    EndpointRecord r;
    r.key = {12, 7, 0, 1};
    for (uint32_t i = 0; i < 8; ++i)
        r.capabilities[i] = 0x80000000u + i;
    r.bcdDevice = 0x0123;
    r.instanceId = u"USB\\VID_3A11&PID_1001\\KX0001";
    r.product = u"KX Stereo Headset";
    r.friendlyName = u"Headphones (KX Stereo Headset)";
    r.driverVersion = u"1.0";
    r.channels = 2;
    r.nodes = {{3, NodeRole::Volume, NodePath::Main}, {4, NodeRole::Mute, NodePath::Monitor}};
    PayloadWriter w;
    EncodeEndpoint(w, r);
    PayloadReader in(w.Data());
    EndpointRecord back;
    ASSERT_TRUE(DecodeEndpoint(in, &back));
    EXPECT_TRUE(in.Done());
    EXPECT_EQ(back.key.id, 12);
    EXPECT_EQ(back.capabilities[7], 0x80000007u);
    EXPECT_EQ(back.instanceId, r.instanceId);
    ASSERT_EQ(back.nodes.size(), 2u);
    EXPECT_EQ(back.nodes[1].role, NodeRole::Mute);
    EXPECT_EQ(back.nodes[1].path, NodePath::Monitor);

    std::vector<uint8_t> bad = w.Data();
    bad[bad.size() - 8] = 0xEE;  // the last node's role
    PayloadReader badIn(bad);
    EXPECT_FALSE(DecodeEndpoint(badIn, &back));
}

TEST(ChannelLayout, SpeakerPositionsFindTheirChannelInEveryLayout)
{
    struct Case {
        uint32_t channels;
        int expected[kSpeakerPositionCount];  // channel of positions FL FR BL BR C LFE SL SR
    };
    const Case cases[] = {
        {1, {0, -1, -1, -1, -1, -1, -1, -1}},
        {2, {0, 1, -1, -1, -1, -1, -1, -1}},
        {4, {0, 1, 2, 3, -1, -1, -1, -1}},
        {6, {0, 1, 4, 5, 2, 3, -1, -1}},
        {8, {0, 1, 4, 5, 2, 3, 6, 7}},
    };
    for (const Case& c : cases)
        for (uint32_t p = 0; p < kSpeakerPositionCount; ++p)
            EXPECT_EQ(ChannelIndexOfSpeaker(ChannelLayoutMask(c.channels), kSpeakerMaskOfPosition[p]), c.expected[p])
                << c.channels << " channels, position " << p;
    EXPECT_EQ(ChannelIndexOfSpeaker(0x3, 0x3), -1);  // two speakers at once
    EXPECT_EQ(ChannelLayoutMask(3), 0x7u);
}

}  // namespace
