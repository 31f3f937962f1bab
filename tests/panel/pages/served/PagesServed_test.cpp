// The sampling-rate page against the simulated PC as a service, through
// the real configuration library: on the surround headset's speaker
// endpoint it shows the rates the headset plays, and a rate button makes
// that rate the endpoint's format (read back with `kelvanex-sim get
// --server`).
#include "support/HandlerTestSupport.h"

#include "app/EndpointNames.h"
#include "pages/SamplingRateHandler.h"
#include "skin/SkinRadioButton.h"
#include "support/ServeHarness.h"
#include "win32/sim.h"

#include <cstdlib>
#include <set>

using namespace kx::apptest;

namespace {

class ServedPages : public HandlerTest {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("panel-pages");
        ASSERT_TRUE(s_serve->Start({"surround_headset_uac2"}));
    }
    static void TearDownTestSuite()
    {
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
        HandlerTest::TearDown();
        kx::win32::ClearModuleMappings();
    }
    // An integer the service reports for the endpoint.
    static long Served(LONG id, const std::string& name)
    {
        const kx::test::CommandRun run = s_serve->Command("get --server --endpoint " + std::to_string(id) + " " + name);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const size_t digit = run.out.find_first_of("-0123456789");
        return digit == std::string::npos ? -1 : std::atol(run.out.c_str() + digit);
    }

    static kx::test::ServeHarness* s_serve;
};

kx::test::ServeHarness* ServedPages::s_serve = nullptr;

}  // namespace

TEST_F(ServedPages, TheSpeakerRatePageShowsTheHeadsetsRatesAndAClickSetsTheFormat)
{
    IDriverInstance& d = StartWithDevices();
    DeviceKey speaker{};
    ASSERT_NE(d.GetDeviceKeyByType(&speaker, kEndpointSpeaker), nullptr);
    d.SelectDeviceByName(u"SpeakerSamplingRate");  // 0 when it is already the current device
    ASSERT_EQ(Narrow(d.GetCurrentDeviceName()), "Speaker");
    MakeMainDialog(360, 140);
    auto* root = Add<CxSkinPanel>(mainDialog.get(), u"SpeakerSamplingRate", {0, 0, 360, 140});
    auto* page = new CSpeakerSamplingRateHandler;
    root->SetHandler(page);
    page->SetWindow(root);
    const char16_t* places[] = {u"44100", u"96000", u"48000", u"176400", u"88200", u"192000"};
    for (int slot = 0; slot < 6; ++slot) {
        const int left = 10 + (slot % 2) * 170, top = 10 + (slot / 2) * 40;
        auto* canvas = Add<CxSkinPanel>(root, (u"Canvas" + std::u16string(places[slot])).c_str(),
                                        {left, top, left + 160, top + 30});
        Add<CxSkinRadioButton>(canvas, (u"Hz" + std::u16string(places[slot])).c_str(), {0, 0, 160, 30})
            ->SetGroupName(u"Rates");
    }
    page->Refresh();
    const long before = Served(speaker.id, "DevSampleRateControl");
    std::set<int> shown;
    for (const SampleRateRow& row : SampleRatePageTable)
        if (page->FindControl(row.canvas)->IsVisible())
            shown.insert(row.rate);
    EXPECT_EQ(shown, (std::set<int>{44100, 48000, 88200, 96000, 176400, 192000})) << "the headset plays all six";
    const int chosen = before == 96000 ? 48000 : 96000;
    EXPECT_EQ(page->OnClick(chosen == 96000 ? u"Hz96000" : u"Hz48000"), 1);
    EXPECT_EQ(Served(speaker.id, "DevSampleRateControl"), chosen);
    auto* button = DYNAMIC_DOWNCAST(CxSkinRadioButton, page->FindControl(chosen == 96000 ? u"Hz96000" : u"Hz48000"));
    EXPECT_EQ(button->GetCheck(), 1) << "the page shows the driver's new rate";
}
