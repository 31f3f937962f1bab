// Fuzz target: the ASIO control codes of a started driver. The stereo or
// the surround headset (first input byte) goes through the driver's real
// path (support/PluggedPc.h); while it is started, two clients open the
// private ASIO file on the device and send control requests of any code
// with input and output lengths of any size (the lengths near the records'
// sizes most often), opens with buffer sizes and formats from the format
// grammar (support/FormatGrammar.h), sample writes and reads of any length,
// starts, stops, position reads and a few milliseconds passing in between;
// a client may close its file with its stream running. No answer claims
// more bytes than the output length, and nothing is left at unload.
#include "support/FormatGrammar.h"
#include "support/FuzzHooks.h"
#include "support/FuzzInput.h"
#include "support/PluggedPc.h"

#include "AsioPrivate.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

using kx::fuzz::FuzzInput;

namespace {

const ULONG kCodes[] = {
    IOCTL_KX_ASIO_GET_VERSION, IOCTL_KX_ASIO_GET_STREAM_COUNT, IOCTL_KX_ASIO_GET_STREAM_INFO,
    IOCTL_KX_ASIO_GET_FORMAT,  IOCTL_KX_ASIO_OPEN,             IOCTL_KX_ASIO_CLOSE,
    IOCTL_KX_ASIO_START,       IOCTL_KX_ASIO_STOP,             IOCTL_KX_ASIO_WRITE,
    IOCTL_KX_ASIO_READ,        IOCTL_KX_ASIO_GET_POSITION,
};
const ULONG kBufferFrames[] = {256, 16, 16384, 15, 16385, 0, 1024, 0xFFFFFFFF};
// The sizes of the records the codes carry, and their neighbours.
const ULONG kLengths[] = {4, 8, 16, 40, 48, 116, 0, 3, 7, 15, 39, 47, 115, 1};

ULONG Length(FuzzInput& in)
{
    switch (in.Pick(4)) {
    case 0: return ULONG(in.Word() % 16384);  // sample data of any length
    case 1: return ULONG(in.Byte());
    default: return kLengths[in.Pick(std::size(kLengths))];
    }
}

struct Counts {
    unsigned long requests = 0;
    unsigned long succeeded = 0;
    unsigned long opened = 0;
};
Counts g_counts;

void PrintCounts()
{
    std::fprintf(stderr, "fuzz figures: %lu of %lu control requests succeeded, %lu streams opened\n",
                 g_counts.succeeded, g_counts.requests, g_counts.opened);
}

void Request(const kx::nt::IoFile& file, FuzzInput& in)
{
    const ULONG code = in.Pick(16) == 15 ? in.Ulong() : kCodes[in.Pick(std::size(kCodes))];
    std::vector<UCHAR> input;
    if (code == IOCTL_KX_ASIO_OPEN && in.Pick(8) != 0) {
        AsioOpenRequest open = {};
        open.stream = in.Pick(3);
        open.bufferFrames = in.Pick(8) == 7 ? in.Ulong() : kBufferFrames[in.Pick(std::size(kBufferFrames))];
        open.format = kx::fuzz::BuildWaveFormat(in, nullptr, 0);
        input.assign(reinterpret_cast<UCHAR*>(&open), reinterpret_cast<UCHAR*>(&open) + sizeof(open));
    } else if (code == IOCTL_KX_ASIO_GET_STREAM_INFO || code == IOCTL_KX_ASIO_GET_FORMAT) {
        const AsioFormatQuery query = {ULONG(in.Pick(4)), ULONG(in.Pick(8) == 7 ? in.Ulong() : in.Pick(8))};
        input.assign(reinterpret_cast<const UCHAR*>(&query), reinterpret_cast<const UCHAR*>(&query) + sizeof(query));
    }
    input.resize(Length(in));
    if (code == IOCTL_KX_ASIO_WRITE)
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = UCHAR(i * 37);  // a ramp, not the input's bytes: lengths matter here
    const ULONG outputLength = Length(in);
    std::vector<UCHAR> output(outputLength ? outputLength : 1);
    ULONG_PTR returned = 0;
    const NTSTATUS status = kx::nt::IoDeviceControlFile(file, code, input.empty() ? nullptr : input.data(),
                                                        ULONG(input.size()), outputLength ? output.data() : nullptr,
                                                        outputLength, &returned);
    g_counts.requests++;
    if (NT_SUCCESS(status))
        g_counts.succeeded++;
    if (NT_SUCCESS(status) && code == IOCTL_KX_ASIO_OPEN)
        g_counts.opened++;
    if (returned > outputLength) {
        std::fprintf(stderr, "asio: code %#x returned %lu bytes into %u\n", code, static_cast<unsigned long>(returned),
                     outputLength);
        std::abort();
    }
}

void Drive(PDEVICE_OBJECT device, FuzzInput& in)
{
    UNICODE_STRING name;
    RtlInitUnicodeString(&name, u"\\TDASIOPrivateInterface");
    kx::nt::IoFile files[2];
    for (kx::nt::IoFile& file : files)
        if (!NT_SUCCESS(kx::nt::IoOpenFileOnDevice(device, &name, nullptr, GENERIC_READ, &file)))
            return;
    for (size_t step = 0, steps = 1 + in.Pick(24); step < steps && !in.Done(); ++step) {
        kx::nt::IoFile& file = files[in.Pick(8) == 7 ? 1 : 0];
        switch (in.Pick(8)) {
        case 6:
            kx::fuzz::WaitMs(1 + ULONG(in.Pick(20)));
            break;
        case 7:  // the client goes away, whatever it had running
            if (file.fileObject) {
                kx::nt::IoCloseFile(&file);
                kx::nt::IoOpenFileOnDevice(device, &name, nullptr, GENERIC_READ, &file);
            }
            break;
        default:
            if (file.fileObject)
                Request(file, in);
            break;
        }
    }
    for (kx::nt::IoFile& file : files)
        if (file.fileObject)
            kx::nt::IoCloseFile(&file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool printing = std::atexit(PrintCounts) == 0;
    (void)printing;
    FuzzInput in(data, size);
    const headset::Fixture fixture = in.Pick(2) ? headset::SurroundHeadset() : headset::StereoHeadset();
    headset::Headset device(fixture.descriptors, fixture.settings);
    kx::fuzz::PlugSteps steps;
    steps.whileStarted = [&in](PDEVICE_OBJECT physical) { Drive(physical, in); };
    kx::fuzz::PlugAndUnplug(&device, kx::fuzz::IdentityOf(fixture.descriptors.device), steps);
    return 0;
}
