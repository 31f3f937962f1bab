// The device access against the simulated PC as a service, through the
// real configuration and HID libraries loaded by their Windows paths, as
// the panel uses them: the device list, values read and written, the
// start-up defaults, a headset button and a test sound.
#include "support/AppTestSupport.h"

#include "app/DefaultWriterTable.h"
#include "app/EndpointNames.h"
#include "mfc/WinApp.h"
#include "support/ServeHarness.h"
#include "win32/sim.h"

#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace kx::apptest;

namespace {

// Keeps every event reported so far. The waiter scans the whole list, so an event that arrives
// before the wait begins still counts.
struct Events {
    std::mutex lock;
    std::condition_variable added;
    std::vector<std::pair<ULONG, ULONG>> seen;  // {type, kind}
    // Returns false once the timeout has passed without the type, 20 seconds by default. Entries
    // are not consumed: a second wait for the same type succeeds at once unless the list is
    // cleared between.
    bool WaitFor(ULONG type, int timeoutMs = 20000)
    {
        std::unique_lock guard(lock);
        return added.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& e : seen)
                if (e.first == type)
                    return true;
            return false;
        });
    }
};
// A global, because OnEvent is a plain function and ignores its context argument. It outlives each
// test, so a test clears the list before it listens.
Events g_events;

void OnEvent(void*, const DeviceKey*, ULONG type, ULONG kind)
{
    std::lock_guard guard(g_events.lock);
    g_events.seen.emplace_back(type, kind);
    g_events.added.notify_all();
}

// Guards g_notify. The button test holds it across StartHidDevice, so a button reported during
// that call waits in OnButton until the call has returned.
std::mutex g_notifyLock;
HidNotifyFunction g_notify = nullptr;
void OnButton(HidButtonRecord* record)
{
    // Copied under the lock and used after its release, so the toggle does not run with
    // g_notifyLock held.
    HidNotifyFunction notify;
    {
        std::lock_guard guard(g_notifyLock);
        notify = g_notify;
    }
    ToggleButtonLikeTheApplication(record, notify);
}

// One service serves the whole suite, while each test starts and stops its own device access.
// Values written to the headset therefore outlast a test, and a test that changes them for good
// would affect the next.
class Served : public DeviceAccessTest {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("panel-app");
        ASSERT_TRUE(s_serve->Start({"stereo_headset_uac1"}));
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_serve->Stop(), 0);
        delete s_serve;
    }
    void SetUp() override
    {
        DeviceAccessTest::SetUp();
        // The service runs in real time.
        kx::win32::SetClockMode(kx::win32::ClockMode::Real);
        // The base SetUp has put config and hid in place. They come out before the mappings below,
        // so that the Windows paths lead to the built libraries instead.
        config.Uninstall();
        hid.Uninstall();
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll", KX_ORVANCFG_LIBRARY);
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\TDHID\\TDHID_X64.dll", KX_TDHID_LIBRARY);
    }
    void TearDown() override
    {
        // Device access ends first, while the libraries it loaded by path are still mapped.
        Stop();
        kx::win32::ClearModuleMappings();
        DeviceAccessTest::TearDown();
    }
    // Asks the service itself through its command line rather than the panel's device access, so a
    // write is checked from the far side. With extra "0" the command ends in "VolumeControl
    // --extra 0", which picks channel 0. A failed command fails the test but still returns its
    // output.
    std::string ServerGet(LONG id, const char* name, const char* extra = nullptr)
    {
        std::string args = "get --server --endpoint " + std::to_string(id) + " " + name;
        if (extra != nullptr)
            args += std::string(" --extra ") + extra;
        const kx::test::CommandRun run = s_serve->Command(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }
    static kx::test::ServeHarness* s_serve;
};

kx::test::ServeHarness* Served::s_serve = nullptr;

TEST_F(Served, TheHeadsetIsListedAndItsValuesGoBothWays)
{
    IDriverInstance& d = Start();
    ASSERT_EQ(d.IsReady(), 1);
    d.RefreshDeviceList();
    EXPECT_EQ(Narrow(d.GetCurrentDeviceName()), "HeadPhone");
    EXPECT_EQ(Narrow(d.GetDefaultCaptureName()), "MicIn");
    EXPECT_EQ(d.GetEndpointState(u"HeadPhone"), kStateActive);
    EXPECT_FALSE(services.audioDevice.empty()) << "the friendly name became the AudioDevice setting";
    EXPECT_EQ(d.IsFeatureSupported(u"HeadPhoneVol"), 1);
    EXPECT_EQ(d.GetMaxChannelCount(1), 2);

    DeviceKey headphone{};
    d.GetDeviceKeyByType(&headphone, kEndpointHeadPhone);
    // The channel goes in as the extra value on both the write and the read, so the two address
    // the same side.
    const LONG left = 0;
    const float level = -10.0f;
    ASSERT_EQ(d.SetProperty(u"VolumeControl", &level, kValueFloat, 0, &left, kValueInteger, 0), 0);
    float read = 0.0f;
    LONG channel = 0;
    ASSERT_EQ(d.GetProperty(u"VolumeControl", &read, kValueFloat, 0, &channel, kValueInteger, 0, 1, 0), 0);
    EXPECT_FLOAT_EQ(read, -10.0f);
    EXPECT_NE(ServerGet(headphone.id, "VolumeControl", "0").find("-10"), std::string::npos);
    LONG unknown = 0;
    // 0x80070057 is E_INVALIDARG. The cast is needed because the call returns a signed int and the
    // literal is unsigned.
    EXPECT_EQ(d.GetProperty(u"NoSuchName", &unknown, kValueInteger, 0, nullptr, 0, 0, 0, 0),
              static_cast<int>(0x80070057u));
}

TEST_F(Served, StartUpDefaultsLeaveWhatTheDeviceHoldsAndTheDirectXVersionIsRead)
{
    IDriverInstance& d = Start();
    d.RefreshDeviceList();
    DeviceKey headphone{};
    d.GetDeviceKeyByType(&headphone, kEndpointHeadPhone);
    ASSERT_EQ(d.IsFeatureSupported(u"HeadPhoneEQ"), 4);
    // Written before the worker runs, so that the reads after it show whether these values were
    // kept.
    const LONG on = 1, band = 5;
    ASSERT_EQ(d.SetProperty(u"Enable_EQ_GFX", &on, kValueInteger1, 0, nullptr, 0, 0), 0);
    ASSERT_EQ(d.SetProperty(u"EQ_Slider3", &band, kValueInteger, 0, nullptr, 0, 0), 0);
    CWinThread* worker = d.ReapplyEffects();
    ASSERT_NE(worker, nullptr);
    // The version and the values below are the worker's results, so they are read only after it
    // has ended.
    WaitForSingleObject(worker->m_hThread, INFINITE);
    EXPECT_EQ(Narrow(d.GetDirectXVersion()), "4.09.00.0904");
    // The equaliser's switch reads, so its family's defaults are not written.
    EXPECT_NE(ServerGet(headphone.id, "Enable_EQ_GFX").find('1'), std::string::npos);
    EXPECT_NE(ServerGet(headphone.id, "EQ_Slider3").find('5'), std::string::npos);
    // The service is shared by the suite, so the equaliser is put back to zero for the tests that
    // follow.
    const LONG off = 0, flat = 0;
    d.SetProperty(u"Enable_EQ_GFX", &off, kValueInteger1, 0, nullptr, 0, 0);
    d.SetProperty(u"EQ_Slider3", &flat, kValueInteger, 0, nullptr, 0, 0);
}

TEST_F(Served, AVendorButtonTogglesItsPropertyAndTheStateReachesTheHeadset)
{
    IDriverInstance& d = Start();
    d.RefreshDeviceList();
    {
        std::lock_guard guard(g_notifyLock);
        d.StartHidDevice(OnButton, &g_notify);
    }
    LONG before = 0;
    d.GetPropertyByType(kEndpointHeadPhone, u"Enable_TERVIK_HPSPK_LFX", &before, kValueInteger1, 0, nullptr, 0, 0, 0,
                        0);
    ASSERT_EQ(s_serve->Command("button 0 vendor1").exitCode, 0);
    LONG after = before;
    // The button travels through the service and the HID library, so the change is polled for: at
    // most 200 rounds of 50 ms, about 10 seconds, ending at the first differing value.
    for (int i = 0; i < 200 && after == before; ++i) {
        Sleep(50);
        d.GetPropertyByType(kEndpointHeadPhone, u"Enable_TERVIK_HPSPK_LFX", &after, kValueInteger1, 0, nullptr, 0, 0,
                            0, 0);
    }
    EXPECT_EQ(after, before ? 0 : 1) << "button 105 toggled the virtualiser";
    EXPECT_EQ(d.CloseHidDevice(), 0);
}

TEST_F(Served, ATestSoundPlaysFromTheProgramsFolderAndItsEndIsReported)
{
    // One second of a 1 kHz tone at 48 kHz in the program's sound folder.
    std::string wav = "RIFF";
    const uint32_t samples = 48000;
    auto put32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of format chunk, 8 of data
    // header and the samples, here 36 + 96000 = 96036.
    put32(36 + samples * 2);
    wav += "WAVEfmt ";
    // PCM, one channel, 48000 samples a second, 96000 bytes a second, 2 bytes a frame, 16 bits a
    // sample. Byte rate and frame size must change with the sample format.
    put32(16), put16(1), put16(1), put32(48000), put32(96000), put16(2), put16(16);
    wav += "data";
    put32(samples * 2);
    // One cycle takes 48 samples. The sine goes through int16_t first, because converting a
    // negative floating value straight to an unsigned type is undefined.
    for (uint32_t i = 0; i < samples; ++i)
        put16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000.0 * i / 48000))));
    CreateDirectoryW(u"C:\\Program Files\\Mornvale\\sound", nullptr);
    ASSERT_TRUE(kx::test::PutFile(u"C:\\Program Files\\Mornvale\\sound\\L-Front.wav", wav));

    IDriverInstance& d = Start();
    d.RefreshDeviceList();
    // Emptied before the callback is registered, so that an end reported in an earlier test cannot
    // satisfy the wait below.
    g_events.seen.clear();
    ASSERT_NE(d.RegisterEventCallback(OnEvent), -1);
    EXPECT_EQ(d.PlayTestSound(u"C:\\Program Files\\Mornvale\\sound\\L-Front.wav", 0), 1);
    EXPECT_TRUE(g_events.WaitFor(8)) << "the tone's end";
    EXPECT_EQ(d.PlayTestSound(u"C:\\Program Files\\Mornvale\\sound\\Missing.wav", 0), 0);
}

}  // namespace
