// Fuzz target: bytes as a client would send them to the service.
#include "EndpointDirectory.h"
#include "EndpointStore.h"
#include "ServedPc.h"
#include "ServiceSession.h"
#include "SimService.h"
#include "simlink/FrameReader.h"
#include "simlink/Records.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Members are built in the order declared, so store exists before directory takes a reference to
// it, and all three exist before service does. Reordering them would hand out references to
// objects not yet constructed.
struct Served {
    kx::sim::ServedPc pc;  // no headsets: nothing reaches a driver
    kx::sim::EndpointStore store;
    kx::sim::EndpointDirectory directory{store};
    kx::sim::SimService service{pc, store, directory};
};

// Tries all four decoders on the payload whatever the frame's type. Each block has its own
// PayloadReader so that each decoder starts at the payload's first byte.
void DecodeAsEveryRecord(const kx::simlink::Frame& frame)
{
    using namespace kx::simlink;
    {
        PayloadReader in(frame.payload);
        EndpointRecord r;
        DecodeEndpoint(in, &r);
    }
    {
        PayloadReader in(frame.payload);
        KsPropertyRequest r;
        DecodeKsRequest(in, &r);
    }
    {
        PayloadReader in(frame.payload);
        KsPropertyReply r;
        DecodeKsReply(in, &r);
    }
    {
        PayloadReader in(frame.payload);
        HidButton b;
        DecodeHidButton(in, &b);
    }
}

// MSG_DONTWAIT ends the loop once nothing is pending, so this never blocks the only thread that
// could send more.
void Drain(int fd)
{
    uint8_t buffer[4096];
    while (recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Kept across inputs, so what one input stores is still there for the next. Only the session,
    // the reader and the sockets are new each time.
    static Served* served = new Served;
    if (size == 0)
        return 0;
    // The first byte sets how many bytes reach the reader at once, 1 to 64, so frames arrive split
    // at varying places. 0x41 is 65, 65 % 64 is 1, and the piece is 2 bytes.
    const size_t piece = 1 + data[0] % 64;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return 0;
    {
        kx::sim::ServiceSession session(fds[0]);  // owns fds[0]
        kx::simlink::FrameReader reader;
        bool open = true;
        for (size_t at = 1; open && at < size; at += piece) {
            reader.Append(data + at, at + piece <= size ? piece : size - at);
            kx::simlink::Frame frame;
            kx::simlink::FrameReader::Result result;
            while (open && (result = reader.Next(&frame)) == kx::simlink::FrameReader::Result::Frame) {
                DecodeAsEveryRecord(frame);
                open = served->service.Dispatch(session, frame);
                Drain(fds[1]);
            }
            if (result == kx::simlink::FrameReader::Result::Bad)
                open = false;
        }
    }
    close(fds[1]);
    return 0;
}
