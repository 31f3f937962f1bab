// The main window's master slider against the simulated PC as a service,
// through the real configuration library: the headset's volume follows it
// (read back with `kelvanex-sim get --server`), and the window is drawn
// (main-window-served.png in the test's folder, to be looked at).
#include "support/HandlerTestSupport.h"

#include "app/EndpointNames.h"
#include "main/MainHandler.h"
#include "skin/SkinSlider.h"
#include "support/ServeHarness.h"
#include "support/golden.h"
#include "win32/screen.h"
#include "win32/sim.h"

#include <cstdlib>

using namespace kx::apptest;

namespace {

// Runs the main handler against a service in another process. The service lives as long as the
// suite, while the window, the handler and the library mapping are made again for each test.
class ServedMainWindow : public HandlerTest {
protected:
    static void SetUpTestSuite()
    {
        // googletest calls this once, before there is a fixture object, so the harness has to be a
        // static member.
        s_serve = new kx::test::ServeHarness("panel-main");
        ASSERT_TRUE(s_serve->Start({"stereo_headset_uac1"}));
    }
    static void TearDownTestSuite()
    {
        // Stopping comes before the delete and also checks that the service ended with exit code
        // 0.
        EXPECT_EQ(s_serve->Stop(), 0);
        delete s_serve;
    }
    void SetUp() override
    {
        HandlerTest::SetUp();
        kx::win32::SetClockMode(kx::win32::ClockMode::Real);  // the service runs in real time
        config.Uninstall();
        hid.Uninstall();
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\x64\\vista\\Orvancfg.dll", KX_ORVANCFG_LIBRARY);
        kx::win32::MapModule(u"C:\\Program Files\\Mornvale\\Driver\\TDHID\\TDHID_X64.dll", KX_TDHID_LIBRARY);
    }
    void TearDown() override
    {
        // The handler is still null if an assertion ended the test early. It is let go through
        // Release, before the base fixture takes the window down.
        if (handler != nullptr)
            handler->Release();
        HandlerTest::TearDown();
        // Cleared so that a later test in this process does not get the mapped libraries.
        kx::win32::ClearModuleMappings();
    }
    // The headset's master volume as the service reports it.
    static double ServedVolume(LONG id)
    {
        // The value is read by a separate command and not through the handler, so it shows what
        // the service holds and not what the panel believes.
        const kx::test::CommandRun run =
            s_serve->Command("get --server --endpoint " + std::to_string(id) + " VolumeScalarControl --extra -1");
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const size_t digit = run.out.find_first_of("-0123456789");
        // Reading starts at the first digit or minus sign, and atof stops where the number ends.
        // Without a number the answer is -1, which is far from the expected values and fails the
        // comparison.
        return digit == std::string::npos ? -1.0 : std::atof(run.out.c_str() + digit);
    }

    static kx::test::ServeHarness* s_serve;
    CMainHandler* handler = nullptr;
};

kx::test::ServeHarness* ServedMainWindow::s_serve = nullptr;

}  // namespace

TEST_F(ServedMainWindow, TheMasterSliderMovesTheHeadsetsVolume)
{
    IDriverInstance& d = StartWithDevices();
    DeviceKey headphone{};
    // The key's id is also the endpoint number that ServedVolume asks the service for.
    ASSERT_NE(d.GetDeviceKeyByType(&headphone, kEndpointHeadPhone), nullptr);
    MakeMainDialog(300, 80);
    const std::u16string picture = u"C:\\skin\\slider.png";
    // Ten by eight pixels in two opaque colours, split after the fifth column, serve as bar and
    // thumb alike.
    ASSERT_TRUE(kx::drawtest::WritePngPicture(picture, 10, 8, [](int x, int) { return x < 5 ? 0xFF6080A0u : 0xFFE0E0E0u; }));
    auto* slider = new CxSkinSlider;
    // The handler knows its sliders by name, so this has to be the name passed to OnSliderChanged
    // below.
    slider->SetName(u"SpeakerVol");
    slider->SetLeft(10);
    slider->SetTop(30);
    slider->SetWidth(280);
    slider->SetHeight(16);
    slider->SetBarImage(picture);
    slider->SetThumbImage(picture);
    slider->SetRange(0, 100);
    slider->SetParent(mainDialog.get());
    ASSERT_TRUE(slider->Create());
    handler = new CMainHandler;
    handler->SetWindow(mainDialog->GetRoot());
    // Brings the handler in line with the devices and the slider before the first change.
    handler->Refresh();
    // Two different values, so a volume that happens to stand at one of them cannot pass both
    // rounds. The second stays in force for the check after the loop.
    for (float percent : {60.0f, 25.0f}) {
        handler->OnSliderChanged(u"SpeakerVol", percent, TRUE);
        // The slider counts in percent and the service from 0 to 1: 60 has to read back as 0.6,
        // give or take 0.002.
        EXPECT_NEAR(ServedVolume(headphone.id), percent / 100.0, 0.002) << percent;
        EXPECT_NEAR(handler->GetMasterVolume(), percent / 100.0f, 0.002f);
    }
    // The test called the handler directly and did not move the slider, so the slider shows 25
    // because the handler set it.
    handler->Refresh();
    EXPECT_NEAR(slider->GetValue(), 25.0f, 0.5f) << "the slider shows what the headset holds";
    mainDialog->Redraw(TRUE);
    // The redraw has to be carried out before the window's picture is taken. The picture is
    // written for a person to look at, and the test checks just that it was written.
    PumpUi();
    EXPECT_TRUE(kx::screen::WriteWindowPng(mainDialog->m_hWnd, "main-window-served.png"));
}
