// One device access used at once from the user-interface thread, the HID
// library's button thread and the DirectX-version worker (run under
// ThreadSanitizer by scripts/test.sh --tsan).
#include "support/AppTestSupport.h"

#include "app/EndpointNames.h"
#include "mfc/WinApp.h"

#include <atomic>
#include <thread>

using namespace kx::apptest;

namespace {

class DriverInstanceThreads : public DeviceAccessTest {};

void OnButton(HidButtonRecord* record) { ToggleButtonLikeTheApplication(record, nullptr); }

TEST_F(DriverInstanceThreads, UserInterfaceButtonsAndTheDirectXWorkerShareOneDeviceAccess)
{
    const LONG headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\vid_3a11&pid_0001\\1",
                                              u"2,0,0,0,128,0,0");
    config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\vid_3a11&pid_0001\\1", u"4096,0,0,0,0,0,0");
    config.SetValue(headphone, u"DefaultDeviceControl", u"1");
    config.SetValue(headphone, u"GetDirectXVer", u"4.09");
    IDriverInstance& d = StartWithDevices();
    d.StartHidDevice(OnButton, nullptr);

    constexpr int kRounds = 200;
    std::atomic<bool> done{false};
    std::thread buttons([&] {
        HidButtonRecord press{};
        press.code = kHidButtonNoiseCanceller;
        press.endpointType = kEndpointMicIn;
        press.flow = kCaptureFlow;
        press.report = 1;
        while (!done.load())
            hid.Press(press);
    });
    // The DirectX-version worker's read, over and over as if it ran for
    // the whole test (ReapplyEffects starts the real one now and then).
    std::thread directX([&] {
        while (!done.load())
            CDriverInstance::ReadDirectXVersion(driver);
    });
    for (int round = 0; round < kRounds; ++round) {
        const LONG value = round;
        d.SetProperty(u"Enable_EQ_GFX", &value, kValueInteger1, 0, nullptr, 0, 0);
        LONG read = 0;
        d.GetProperty(u"Enable_EQ_GFX", &read, kValueInteger1, 0, nullptr, 0, 0, 1, 0);
        d.GetProperty(u"Enable_EQ_GFX", &read, kValueInteger1, 0, nullptr, 0, 0, 0, 1);
        d.IsFeatureSupported(u"MicInENC");
        if (round % 20 == 0) {
            d.SetProperty(u"__Balance", &value, kValueInteger, 0, nullptr, 0, 0);
            d.ReapplyEffects();
            d.RefreshDeviceList();
        }
        d.GetDirectXVersion();
    }
    done = true;
    buttons.join();
    directX.join();
    EXPECT_FALSE(config.Calls("set 2 Enable_ENC_LFX").empty()) << "the button thread ran";
    Stop();  // joins the worker
}

}  // namespace
