// A render thread loops periods while the main thread rebuilds the graph
// (speaker configuration and rate changes). Run under ThreadSanitizer: the
// render gate and event 0 must order every graph change after the period
// that was running, with no data race reported.
#include "DriverContext.h"
#include "Voice.h"
#include "support/EngineTestDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// A mono 16-bit tone that never ends.
class CToneStream : public IVoiceDataSource, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    STDMETHODIMP ReadFrames(PVOID buffer, ULONG frames, ULONG* copied) override
    {
        auto* out = static_cast<SHORT*>(buffer);
        for (ULONG i = 0; i < frames; ++i, ++m_Next)
            out[i] = static_cast<SHORT>(8000.0 * std::sin(0.05 * static_cast<double>(m_Next)));
        *copied = frames;
        return S_OK;
    }
    STDMETHODIMP_(ULONG) RemainingFrames() override { return kOpenEnded; }
    ULONG64 m_Next = 0;
};

NTSTATUS CToneStream::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IVoiceDataSource)) {
        *object = static_cast<IVoiceDataSource*>(this);
        AddRef();
        return S_OK;
    }
    return CEngineUnknown::NonDelegatingQueryInterface(iid, object);
}

TEST(RenderRace, PeriodsWhileTheGraphIsRebuilt)
{
    NtSimReset();
    EngineSetNeighbourServices(TestNeighbourServices());
    CTestWaveHost host;
    host.m_Drain = 64;  // the device plays between state reads: each period renders a few frames
    IStreamManager* manager = nullptr;
    ASSERT_EQ(CreateDriverContext(&manager, &host, nullptr), S_OK);
    ASSERT_EQ(manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 192000, 192000, 30), S_OK);
    ASSERT_EQ(manager->OpenStreamManager(48000, 4, 0), S_OK);

    std::atomic<bool> stop{false};
    std::atomic<unsigned> periods{0};
    std::thread render([&] {
        NtSimRegisterThread("render");
        while (!stop.load()) {
            manager->Render();
            periods.fetch_add(1);
        }
        NtSimUnregisterThread();
    });
    const ULONG configs[] = {7, 4, 6, 1, 3, 20};
    for (int round = 0; round < 60; ++round) {
        const ULONG config = configs[round % 6];
        if (round % 5 == 4)
            EXPECT_EQ(manager->SetOutputRate(config, round % 2 ? 96000 : 44100), S_OK);
        else
            EXPECT_EQ(manager->SetSpeakerConfig(config), S_OK);
    }
    stop.store(true);
    render.join();
    EXPECT_GT(periods.load(), 0u);
    EXPECT_EQ(manager->CloseStreamManager(), S_OK);
    EXPECT_EQ(manager->Release(), 0u);
    EngineSetNeighbourServices(nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

// 3D property calls (positions, listener, environments that switch the
// reverb model and rebuild its branch) while periods run: the property lock
// and the render gate order them against the frame's 3D update.
TEST(RenderRace, PeriodsWhileThreeDPropertiesChange)
{
    NtSimReset();
    EngineSetNeighbourServices(TestNeighbourServices());
    CTestWaveHost host;
    host.m_Drain = 64;
    IStreamManager* manager = nullptr;
    ASSERT_EQ(CreateDriverContext(&manager, &host, nullptr), S_OK);
    ASSERT_EQ(manager->SetEngineConfig(65, 65, FALSE, FALSE, -1, TRUE, FALSE, 48000, 48000, 30), S_OK);
    ASSERT_EQ(manager->OpenStreamManager(48000, 4, 0), S_OK);
    auto* stream = new CToneStream();
    stream->AddRef();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 88200;
    IUnknown* voice = nullptr;
    ASSERT_EQ(manager->CreateVoice(&voice, static_cast<IVoiceDataSource*>(stream), &format, TRUE, 0, nullptr), S_OK);
    IDsDriverPropertySet* props = nullptr;
    ASSERT_EQ(voice->QueryInterface(IID_IDsDriverPropertySet, reinterpret_cast<void**>(&props)), S_OK);
    ASSERT_EQ(static_cast<IVoiceBuffer*>(voice)->Start(), S_OK);

    std::atomic<bool> stop{false};
    std::atomic<unsigned> periods{0};
    std::thread render([&] {
        NtSimRegisterThread("render");
        while (!stop.load()) {
            manager->Render();
            periods.fetch_add(1);
        }
        NtSimUnregisterThread();
    });
    for (int round = 0; round < 200; ++round) {
        DSPROPERTY p{};
        p.Set = DSPROPSETID_DirectSound3DBuffer;
        p.Id = 1;
        float position[3] = {std::sin(0.1f * round) * 5, 0, std::cos(0.1f * round) * 5};
        EXPECT_EQ(props->Set(&p, nullptr, 0, position, sizeof(position)), S_OK);
        p.Set = DSPROPSETID_DirectSound3DListener;
        EXPECT_EQ(props->Set(&p, nullptr, 0, position, sizeof(position)), S_OK);
        if (round % 20 == 0) {
            ULONG environment = static_cast<ULONG>(round / 20);
            p.Set = DSPROPSETID_EAX2_ListenerProperties;
            p.Id = 11;
            EXPECT_EQ(props->Set(&p, nullptr, 0, &environment, sizeof(environment)), S_OK);
        }
        if (round % 50 == 25) {
            float mix = 0.5f;
            p.Set = DSPROPSETID_EAX1_BufferReverbProperties;
            p.Id = 1;
            EXPECT_EQ(props->Set(&p, nullptr, 0, &mix, sizeof(mix)), S_OK);
        }
    }
    stop.store(true);
    render.join();
    EXPECT_GT(periods.load(), 0u);
    props->Release();
    voice->Release();
    stream->Release();
    EXPECT_EQ(manager->CloseStreamManager(), S_OK);
    EXPECT_EQ(manager->Release(), 0u);
    EngineSetNeighbourServices(nullptr);
    EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u);
}

}  // namespace
