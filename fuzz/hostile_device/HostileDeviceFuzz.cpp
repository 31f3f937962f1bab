// Fuzz target: a hostile device. One of the well-formed fixture headsets
// (the first input byte; the broken ones are the descriptor targets') goes through the driver's real path (support/PluggedPc.h),
// but its answers to class-specific GET requests (control values, their
// minimum, maximum and resolution, class 2.0 ranges, memory and status
// reads) are changed where the input says: the input names the answers
// it changes (a count of answers that pass as they are, then the change)
// and each is cut short, stalled, given a boundary or fuzzed value in one
// of its 16-bit fields (a length, a range bound, a resolution, a subrange
// count), or replaced by fuzzed bytes of a fuzzed length. Every other
// answer, and all past the input's end, is the device's own. The driver must start or refuse cleanly, keep every
// answer within the bytes that came, and leave no pool block behind.
#include "support/FuzzHooks.h"
#include "support/FuzzInput.h"
#include "support/PluggedPc.h"

#include "headset/Fixtures.h"
#include "headset/Headset.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using kx::fuzz::FuzzInput;

constexpr UCHAR kClassRequest = 0x20;

// The fixture headset with the input's answers to class GETs.
class HostileDevice final : public kxusb::IVirtualDevice {
public:
    HostileDevice(headset::Headset* inner, FuzzInput* input) : m_inner(inner), m_input(input) { ScheduleNext(0); }
    unsigned long Answered() const { return m_answered; }

    void Connected(kxusb::IUsbHostPort* host) override { m_inner->Connected(host); }
    bool InterruptDataReady(UCHAR endpoint) const override { return m_inner->InterruptDataReady(endpoint); }
    kxusb::UsbSpeed Speed() const override { return m_inner->Speed(); }
    bool ControlTransfer(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred) override
    {
        const bool classGet = (setup.bmRequestType & kxusb::USB_REQUEST_DIRECTION_IN) != 0 &&
                              (setup.bmRequestType & kxusb::USB_REQUEST_TYPE_MASK) == kClassRequest;
        if (!classGet)
            return m_inner->ControlTransfer(setup, data, transferred);
        std::lock_guard guard(m_lock);  // the driver may ask from more than one thread
        *transferred = 0;
        const bool answered = m_inner->ControlTransfer(setup, data, transferred);
        return Distort(setup, answered, data, transferred);
    }
    bool SetConfiguration(UCHAR value) override { return m_inner->SetConfiguration(value); }
    bool SetInterface(UCHAR number, UCHAR alternate) override { return m_inner->SetInterface(number, alternate); }
    void StartOfFrame(ULONG frame, ULONG microframe) override { m_inner->StartOfFrame(frame, microframe); }
    void IsochronousOut(UCHAR endpoint, const UCHAR* data, ULONG length) override
    {
        m_inner->IsochronousOut(endpoint, data, length);
    }
    ULONG IsochronousIn(UCHAR endpoint, UCHAR* data, ULONG capacity) override
    {
        return m_inner->IsochronousIn(endpoint, data, capacity);
    }
    bool InterruptIn(UCHAR endpoint, UCHAR* data, ULONG capacity, ULONG* length) override
    {
        return m_inner->InterruptIn(endpoint, data, capacity, length);
    }
    bool EndpointHalted(UCHAR endpoint) const override { return m_inner->EndpointHalted(endpoint); }
    void ClearHalt(UCHAR endpoint) override { m_inner->ClearHalt(endpoint); }
    void BusReset() override { m_inner->BusReset(); }
    void Suspend(bool suspended) override { m_inner->Suspend(suspended); }

private:
    // Boundary values of the 16-bit fields of control answers.
    static constexpr USHORT kBoundaries[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF};

    // The input names the answers it changes: a gap (how many answers
    // pass unchanged), then the change, then the next gap.
    bool Distort(const kxusb::UsbSetupPacket& setup, bool answered, UCHAR* data, ULONG* transferred)
    {
        const unsigned long ordinal = m_answered++;
        if (ordinal != m_next)
            return answered;
        FuzzInput& in = *m_input;
        bool result = answered;
        switch (in.Pick(4)) {
        case 0:  // cut short
            *transferred = ULONG(in.Pick(*transferred + 1));
            break;
        case 1:  // stalled
            result = false;
            break;
        case 2:  // one 16-bit field set to a boundary or fuzzed value
            if (*transferred >= 2) {
                const size_t at = in.Pick(*transferred - 1);
                const USHORT value = in.Pick(4) ? kBoundaries[in.Pick(std::size(kBoundaries))] : in.Word();
                data[at] = UCHAR(value);
                data[at + 1] = UCHAR(value >> 8);
            }
            break;
        default:  // fuzzed bytes of a fuzzed length
            *transferred = ULONG(in.Pick(size_t(setup.wLength) + 1));
            in.Bytes(data, *transferred);
            result = true;
            break;
        }
        ScheduleNext(ordinal + 1);
        return result;
    }

    void ScheduleNext(unsigned long from) { m_next = m_input->Done() ? kNever : from + m_input->Byte(); }

    static constexpr unsigned long kNever = ~0ul;

    headset::Headset* m_inner;
    FuzzInput* m_input;
    std::mutex m_lock;
    unsigned long m_answered = 0;
    unsigned long m_next = kNever;  // the answer changed next
};

std::vector<headset::Fixture> WellFormedFixtures()
{
    std::vector<headset::Fixture> kept;
    for (headset::Fixture& fixture : headset::AllFixtures())
        if (fixture.name.rfind("broken", 0) != 0)
            kept.push_back(std::move(fixture));
    return kept;
}

struct Counts {
    unsigned long plugs = 0;
    unsigned long started = 0;
    unsigned long streamed = 0;
    unsigned long answers = 0;
};
Counts g_counts;

void PrintCounts()
{
    std::fprintf(stderr, "fuzz figures: started on %lu of %lu devices, streamed from %lu, %lu class answers\n",
                 g_counts.started, g_counts.plugs, g_counts.streamed, g_counts.answers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool printing = std::atexit(PrintCounts) == 0;
    (void)printing;
    static const std::vector<headset::Fixture> fixtures = WellFormedFixtures();
    FuzzInput in(data, size);
    const headset::Fixture& fixture = fixtures[in.Pick(fixtures.size())];
    headset::Headset inner(fixture.descriptors, fixture.settings);
    HostileDevice device(&inner, &in);
    const kx::fuzz::PlugOutcome outcome = kx::fuzz::PlugAndUnplug(&device, kx::fuzz::IdentityOf(fixture.descriptors.device));
    g_counts.plugs++;
    g_counts.started += outcome.started;
    g_counts.streamed += outcome.streamed;
    g_counts.answers += device.Answered();
    return 0;
}
