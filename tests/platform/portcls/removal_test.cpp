// A client whose device goes away under it: the port gives every
// queued packet back with STATUS_DEVICE_REMOVED, stops the miniport's
// stream and refuses to run again, so the client's stream ends at once
// and the pin can still be closed. A device that silently stops moving
// ends the client's stream with STATUS_IO_TIMEOUT instead of a hang.
#include "support/pc_fixture.h"

#include "ks/wave_format.h"
#include "nt/sim.h"

namespace kx::pc::test {
namespace {

using namespace kx::ksclient;

constexpr DWORD kRate = 48000;
constexpr ULONG kBlock = 4;

// Streams `seconds` of silence into a render pin, or captures as much
// from a capture pin, on a thread of its own.
struct Client {
    KsPin* pin = nullptr;
    bool capture = false;
    std::vector<BYTE> data;
    NTSTATUS result = STATUS_PENDING;
    ULONGLONG endedAt = 0;
    KEVENT done;

    static VOID Run(PVOID context)
    {
        auto* self = static_cast<Client*>(context);
        self->result = self->capture ? self->pin->Capture(self->data.data(), self->data.size())
                                     : self->pin->Render(self->data.data(), self->data.size());
        self->endedAt = NtSimNow();
        KeSetEvent(&self->done, 0, FALSE);
    }
    bool Start(KsPin* target, double seconds, bool fromDevice = false)
    {
        pin = target;
        capture = fromDevice;
        data.assign(static_cast<size_t>(seconds * kRate) * kBlock, 0);
        KeInitializeEvent(&done, NotificationEvent, FALSE);
        return NtSimStartThread("client", Run, this);
    }
    // Simulated milliseconds.
    bool Wait(ULONGLONG ms)
    {
        LARGE_INTEGER timeout;
        timeout.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
        return KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, &timeout) == STATUS_SUCCESS;
    }
};

class RemovalTest : public PortClsTest {
protected:
    void OpenRender(KsFilter* wave, KsPin* pin)
    {
        OpenFilter(u"Wave", wave);
        KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, 2, 16, 16);
        ASSERT_EQ(wave->CreatePin(0, &format.DataFormat, pin), STATUS_SUCCESS);
    }
    StreamRecord* Stream(size_t i)
    {
        std::lock_guard<std::mutex> lk(m_world->lock);
        return i < m_world->streams.size() ? m_world->streams[i] : nullptr;
    }
};

TEST_F(RemovalTest, SurpriseRemovalEndsARunningStreamAtOnceAndThePinStillCloses)
{
    KsFilter wave;
    OpenFilter(u"Wave", &wave);
    // A render and a capture client, each mid-stream when the device goes.
    const struct {
        ULONG pinId;
        bool capture;
    } pins[] = {{0, false}, {2, true}};
    KsPin pin[2];
    Client client[2];
    for (int i = 0; i < 2; ++i) {
        KSDATAFORMAT_WAVEFORMATEX format = ks::MakeWaveFormat(kRate, 2, 16, 16);
        ASSERT_EQ(wave.CreatePin(pins[i].pinId, &format.DataFormat, &pin[i]), STATUS_SUCCESS);
        ASSERT_TRUE(client[i].Start(&pin[i], 5.0, pins[i].capture));
    }
    Delay(300);
    const ULONGLONG removedAt = NtSimNow();
    ASSERT_EQ(kx::nt::PnpSurpriseRemove(m_device), STATUS_SUCCESS);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(client[i].Wait(100)) << "pin " << pins[i].pinId << ": the stream outlived its device";
        EXPECT_EQ(client[i].result, STATUS_DEVICE_REMOVED) << "pin " << pins[i].pinId;
        EXPECT_LE(client[i].endedAt - removedAt, 10000ull * 10);
        // The miniport's stream went down to STOP with the device.
        StreamRecord* record = Stream(i);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->states, (std::vector<INT>{KSSTATE_ACQUIRE, KSSTATE_PAUSE, KSSTATE_RUN, KSSTATE_PAUSE,
                                                    KSSTATE_ACQUIRE, KSSTATE_STOP}));
        // Nothing runs again; stopping and closing still work.
        EXPECT_EQ(pin[i].SetState(KSSTATE_ACQUIRE), STATUS_DEVICE_REMOVED);
        EXPECT_EQ(pin[i].SetState(KSSTATE_STOP), STATUS_SUCCESS);
        EXPECT_NE(pins[i].capture ? pin[i].Capture(client[i].data.data(), kRate * kBlock / 10)
                                  : pin[i].Render(client[i].data.data(), kRate * kBlock / 10),
                  STATUS_SUCCESS);
        EXPECT_EQ(pin[i].Close(), STATUS_SUCCESS);
    }
    EXPECT_EQ(wave.Close(), STATUS_SUCCESS);
    EXPECT_EQ(kx::nt::PnpGetState(m_device), kx::nt::PnpState::Removed);
}

TEST_F(RemovalTest, ADeviceThatStopsMovingEndsTheStreamWithATimeout)
{
    KsFilter wave;
    KsPin pin;
    OpenRender(&wave, &pin);
    Client client;
    ASSERT_TRUE(client.Start(&pin, 10.0));
    Delay(300);
    m_world->stalled = true;
    const ULONGLONG stalledAt = NtSimNow();
    ASSERT_TRUE(client.Wait(5000)) << "the client hangs on a stalled device";
    EXPECT_EQ(client.result, STATUS_IO_TIMEOUT);
    // Given up after its 2 s grace, not before.
    EXPECT_GE(client.endedAt - stalledAt, 10000ull * 2000);
    KSSTATE state = KSSTATE_RUN;
    ASSERT_EQ(pin.GetState(&state), STATUS_SUCCESS);
    EXPECT_EQ(state, KSSTATE_STOP);
    m_world->stalled = false;
}

}  // namespace
}  // namespace kx::pc::test
