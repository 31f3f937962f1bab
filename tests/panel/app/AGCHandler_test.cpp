// The gain-control page: its writes, its check box, and its poll.
#include "support/HandlerTestSupport.h"

#include "app/AGCHandler.h"
#include "app/EndpointNames.h"
#include "skin/SkinCheckbox.h"

using namespace kx::apptest;

namespace {

class AGCPage : public HandlerTest {
protected:
    // Every test calls this before StartWithDevices, so the endpoint and its DefaultDeviceControl
    // mark are already in the configuration when the device list is started. The returned handle
    // is the one ValueOf and SetValue take.
    LONG Microphone(const std::u16string& features = u"0,0,0,0,0,0,0")
    {
        const LONG mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\m", features);
        config.SetValue(mic, u"DefaultDeviceControl", u"1");
        return mic;
    }
};

TEST_F(AGCPage, TheIntegerPartOfTheSlidersValueSwitchesIt)
{
    const LONG mic = Microphone();
    StartWithDevices();
    CAGCHandler page;
    // The value is cut toward zero and whatever is not 0 writes "1": -0.9 becomes 0 and writes
    // "0", -2.0 stays -2 and writes "1". Rounding, or a test for a positive value, would fail a
    // row.
    const std::pair<float, const char*> cases[] = {{0.4f, "0"}, {1.0f, "1"}, {-2.0f, "1"}, {-0.9f, "0"}, {3.7f, "1"}};
    for (auto [value, written] : cases) {
        EXPECT_EQ(page.SetAGC(value), 1);
        EXPECT_EQ(Narrow(config.ValueOf(mic, u"AGCControl")), written) << value;
    }
    // The page remembers the cut value, not the text written: 3.7 gives 3 here although "1" went
    // to the driver.
    EXPECT_EQ(page.GetLastSetValue(), 3);
    page.OnSliderChanged(u"AGC", 0.0f, TRUE);
    EXPECT_EQ(page.GetLastSetValue(), 0);
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"AGCControl")), "0");
    page.OnSliderChanged(u"Other", 1.0f, TRUE);
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"AGCControl")), "0");
    // The last good value is 0, so a result of 1 below would mean the failed write had been
    // remembered.
    config.SetResult(u"AGCControl", 0x80004005);
    EXPECT_EQ(page.SetAGC(1.0f), 0);
    EXPECT_EQ(page.GetLastSetValue(), 0) << "a failed write remembers nothing";
}

TEST_F(AGCPage, ToggleWritesOneWhenTheValueCannotBeReadAndTheCheckBoxFollows)
{
    const LONG mic = Microphone();
    StartWithDevices();
    MakeMainDialog(200, 100);
    CAGCHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.Refresh();  // no check box: nothing to set
    auto* box = Add<CxSkinCheckbox>(mainDialog.get(), u"BtnEnableAGC", {0, 0, 20, 20});
    // AGCControl has no value yet, so the page has nothing to invert and turns the control on.
    EXPECT_EQ(page.OnClick(u"BtnEnableAGC"), TRUE);
    EXPECT_EQ(Narrow(config.ValueOf(mic, u"AGCControl")), "1");
    EXPECT_EQ(page.OnClick(u"Anything"), TRUE);
    page.Refresh();
    EXPECT_EQ(box->GetCheck(), 1);
    page.OnClick(u"BtnEnableAGC");
    page.Refresh();
    EXPECT_EQ(box->GetCheck(), 0);
}

TEST_F(AGCPage, PollReportsADriverValueThatMovedAwayFromTheLastOneRead)
{
    // The feature comes from the list's probe: AGCControl unreadable then.
    const LONG mic = Microphone();
    StartWithDevices();
    config.SetValue(mic, u"AGCControl", u"1");
    CAGCHandler page;
    EXPECT_TRUE(page.IsAGCOn());
    config.SetValue(mic, u"AGCControl", u"0");
    EXPECT_FALSE(page.PollChanged()) << "without the feature";
    // The second half needs AGCControl to be readable while the list is probed, so the value is
    // set before StartWithDevices this time.
    Stop();
    config.Install();
    const LONG agcMic = Microphone();
    config.SetValue(agcMic, u"AGCControl", u"1");
    StartWithDevices();
    EXPECT_TRUE(page.IsAGCOn());
    EXPECT_FALSE(page.PollChanged());
    config.SetValue(agcMic, u"AGCControl", u"0");  // another program switched it
    EXPECT_TRUE(page.PollChanged());
    // Reading the state also moves the value that PollChanged compares with, so the same change is
    // not reported again.
    page.IsAGCOn();
    EXPECT_FALSE(page.PollChanged());
}

}  // namespace
