// The service's socket against clients that misbehave: every malformed
// frame closes its own connection and no other; and two clients changing
// neighbouring fields of one value record never lose each other's writes.
#include "support/ServeHarness.h"

#include "base/wstring.h"
#include "ks/private_sets.h"
#include "orvancfg/ConfigClient.h"
#include "simlink/FrameReader.h"
#include "simlink/Payload.h"
#include "simlink/Records.h"
#include "simlink/SocketPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace kx::simlink;

// Opens a blocking stream connection to the service's socket. A refused connect fails the test,
// but the descriptor still comes back and the caller has to close it.
int Connect()
{
    const std::string path = ServiceSocketPath();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The extra byte copies the terminating null. Path and terminator together have to fit in
    // sun_path, a small fixed array.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    return fd;
}

std::vector<uint8_t> MakeFrame(uint32_t kind, uint32_t id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodeFrame(kind, id, payload, &bytes));
    return bytes;
}

// A valid opening frame with id 1. Its payload is three 32-bit words, 12 bytes, so the malformed
// Hellos below differ from it in length: one carries 4 bytes, the other 16.
std::vector<uint8_t> Hello()
{
    PayloadWriter w;
    w.U32(kProtocolVersion).U32(static_cast<uint32_t>(ClientRole::Command)).U32(0);
    return MakeFrame(static_cast<uint32_t>(MessageKind::Hello), 1, w.Data());
}

// What the service sends back until it closes the connection (or 20 s pass).
struct Answer {
    std::vector<kx::simlink::Frame> frames;
    // Stays false when a wait times out, which tells a service that keeps a bad connection open
    // from one that drops it.
    bool closed = false;
};

// Plays one whole client: connect, write the bytes, end the sending side, then gather reply frames
// until the service hangs up.
Answer Send(const std::vector<uint8_t>& bytes)
{
    const int fd = Connect();
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error return; without it SIGPIPE
        // would end the test process. A short write is normal too, hence the running offset.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;  // the service may close before it has read everything
        sent += static_cast<size_t>(n);
    }
    // Closes the sending half only: the service reads end of stream after the last byte, while its
    // replies can still arrive on this descriptor.
    shutdown(fd, SHUT_WR);
    Answer answer;
    FrameReader reader;
    uint8_t buffer[4096];
    for (;;) {
        pollfd p = {fd, POLLIN, 0};
        // The 20 seconds start anew for each wait, so they limit silence and not the whole
        // exchange.
        if (poll(&p, 1, 20000) <= 0)
            break;
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        // Zero is an orderly close. An error counts as closed as well, since a service that drops
        // a connection with unread input can cause a reset here.
        if (got <= 0) {
            answer.closed = true;
            break;
        }
        // One recv may bring part of a frame or several at once, so the reader keeps the bytes and
        // the inner loop takes out what is complete.
        reader.Append(buffer, static_cast<size_t>(got));
        kx::simlink::Frame f;
        while (reader.Next(&f) == FrameReader::Result::Frame)
            answer.frames.push_back(f);
    }
    close(fd);
    return answer;
}

class ServiceConnections : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("connections");
        ASSERT_TRUE(s_serve->Start({"surround_headset_uac2"}));
        ASSERT_EQ(kx::test::OrvancfgLibrary().ConfLibInitWithGUID(&GUID_TDEnumPrivateInterface), 0);
    }
    static void TearDownTestSuite()
    {
        kx::test::OrvancfgLibrary().ConfLibUnInit();
        EXPECT_EQ(s_serve->Stop(), 0) << "serve did not end cleanly";
        delete s_serve;
    }
    static kx::test::ServeHarness* s_serve;
};

kx::test::ServeHarness* ServiceConnections::s_serve = nullptr;

TEST_F(ServiceConnections, AMalformedFrameClosesOnlyItsOwnConnection)
{
    // A client of the library stays connected through all of it.
    ASSERT_EQ(kx::test::OrvancfgLibrary().CreateDeviceList(), 0);
    const std::vector<uint8_t> hello = Hello();
    auto then = [&](const std::vector<uint8_t>& more) {
        std::vector<uint8_t> bytes = hello;
        bytes.insert(bytes.end(), more.begin(), more.end());
        return bytes;
    };
    PayloadWriter oversizedBlob;
    // The last word announces one byte more than kMaxInstanceBytes, and the payload ends right
    // there.
    oversizedBlob.U32(1).U32(0).U32(kNoNode).U32(kNoPin).Guid(GUID{}).U32(1).U32(1).U32(kMaxInstanceBytes + 1);
    PayloadWriter trailing;
    trailing.U32(1).U32(0).U32(0).U32(99);
    // The length is little-endian: 01 00 01 00 is 0x00010001, or 65537, one more than 64 KiB. Only
    // these 12 header bytes are sent, with no payload behind them.
    const uint8_t over[12] = {0x01, 0x00, 0x01, 0x00, 1, 0, 0, 0, 1, 0, 0, 0};  // a 65537-byte payload
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"a length over 64 KiB", std::vector<uint8_t>(over, over + 12)},
        {"a request before Hello", MakeFrame(static_cast<uint32_t>(MessageKind::EndpointList), 2, {})},
        {"a Hello cut short", MakeFrame(static_cast<uint32_t>(MessageKind::Hello), 1, {1, 0, 0, 0})},
        {"a Hello with bytes left over", MakeFrame(static_cast<uint32_t>(MessageKind::Hello), 1, trailing.Data())},
        {"an unknown kind", then(MakeFrame(0x777, 2, {}))},
        {"a reply sent to the service", then(MakeFrame(2 | kReplyFlag, 2, {}))},
        {"an instance over its limit", then(MakeFrame(static_cast<uint32_t>(MessageKind::KsProperty), 2,
                                                  oversizedBlob.Data()))},
        {"an endpoint list with a payload", then(MakeFrame(static_cast<uint32_t>(MessageKind::EndpointList), 2, {7}))},
    };
    for (const Case& c : cases) {
        const Answer answer = Send(c.bytes);
        EXPECT_TRUE(answer.closed) << c.what;
        // Only the Hello (when there was one) is answered.
        EXPECT_LE(answer.frames.size(), 1u) << c.what;
        for (const kx::simlink::Frame& f : answer.frames)
            EXPECT_EQ(f.kind, static_cast<uint32_t>(MessageKind::Hello) | kReplyFlag) << c.what;
        // This goes through the library's own connection, so it shows after each case that another
        // client is still served.
        EXPECT_EQ(kx::test::OrvancfgLibrary().CreateDeviceList(), 0) << "after " << c.what;
    }
    // A well-formed conversation is answered in full.
    const Answer good = Send(then(MakeFrame(static_cast<uint32_t>(MessageKind::EndpointList), 2, {})));
    // The Hello's reply comes first and the list second. The size is asserted because frames[1] is
    // read next.
    ASSERT_EQ(good.frames.size(), 2u);
    EXPECT_EQ(good.frames[1].id, 2u);
}

// Two clients, each switching its own byte of the environment record on
// and off and reading it back at once. Every read-modify-write holds the
// endpoint, so neither ever finds its byte undone by the other's write of
// the record.
TEST_F(ServiceConnections, ReadModifyWritesOfTwoClientsDoNotLoseEachOther)
{
    kx::orvancfg::ConfigClient first(false), second(false);
    ASSERT_EQ(first.CreateDeviceList(), 0u);
    ASSERT_EQ(second.CreateDeviceList(), 0u);
    DeviceKey speaker{};
    ASSERT_EQ(first.GetDeviceById(0, 0, &speaker), 0u);
    constexpr int kRounds = 100;
    struct Tally {
        int failed = 0, undone = 0;
    };
    auto run = [&](kx::orvancfg::ConfigClient& client, const char16_t* name, Tally* tally) {
        for (int i = 0; i < kRounds; ++i) {
            uint8_t value[1024] = {};
            // The byte flips between 0 and 1 from round to round, so a stale value put back by the
            // other client differs from the one just written.
            value[0] = static_cast<uint8_t>(i % 2);
            void* v = value;
            if (client.PropertyControl(speaker, name, &v, nullptr, true) != 0)
                ++tally->failed;
            uint8_t back[1024] = {};
            void* b = back;
            // The write takes a binary byte but the read answers in text: round 3 writes 1 and
            // expects the character '1', u'0' + 3 % 2, in the first byte.
            if (client.PropertyControl(speaker, name, &b, nullptr, false) != 0)
                ++tally->failed;
            else if (back[0] != u'0' + i % 2)
                ++tally->undone;
        }
    };
    // One tally per thread, so the counters need no lock; they are read after both joins.
    Tally tallies[2];
    std::thread a([&] { run(first, u"Enable_SwapLfeCn_LFX", &tallies[0]); });
    std::thread b([&] { run(second, u"Enable_SwapSrBk_LFX", &tallies[1]); });
    a.join();
    b.join();
    for (const Tally& t : tallies) {
        EXPECT_EQ(t.failed, 0);
        EXPECT_EQ(t.undone, 0) << "a write of the other client undid this client's byte";
    }
}

TEST_F(ServiceConnections, WithoutAServiceEveryCallSaysSo)
{
    // The suite shares this service, so the test has to start it again before it ends:
    // TearDownTestSuite expects a Stop that returns 0.
    ASSERT_EQ(s_serve->Stop(), 0);
    const int noServer = static_cast<int>(kResultNoServer);
    EXPECT_EQ(kx::test::OrvancfgLibrary().CreateDeviceList(), noServer);
    std::string text;
    EXPECT_EQ(kx::test::GetText(DeviceKey{1, 1, 0, 1}, u"VolumeControl", &text, {0}), noServer);
    const kx::test::CommandRun command = s_serve->Command("endpoints");
    EXPECT_EQ(command.exitCode, 1);
    EXPECT_NE(command.err.find("0x800706BA"), std::string::npos) << command.err;
    ASSERT_TRUE(s_serve->Start({"surround_headset_uac2"}));
    // Works without another ConfLibInitWithGUID: the library reaches the restarted service by
    // itself.
    EXPECT_EQ(kx::test::OrvancfgLibrary().CreateDeviceList(), 0);
}

}  // namespace
