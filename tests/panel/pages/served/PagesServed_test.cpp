// Pages against the simulated PC as a service, through the real
// configuration library, on the surround headset's speaker endpoint: the
// sampling-rate page shows the rates the headset plays and a rate button
// makes that rate the endpoint's format (read back with `kelvanex-sim get
// --server`); the Pro Logic switch spreads a stereo input over the wire's
// surround channels, and the copy switch turns it off and spreads the
// input over them itself; the room page's reverberation tail is on the
// wire, and again after serve and the panel started anew (the service
// keeps the setting in its hive), as is the copy switch's spread.
#include "support/HandlerTestSupport.h"

#include "app/EndpointNames.h"
#include "pages/ChannelCopyHandlers.h"
#include "pages/MatrixDecoderHandlers.h"
#include "pages/RoomEffectHandlers.h"
#include "pages/SamplingRateHandler.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "support/BurstWire.h"
#include "support/ServeHarness.h"
#include "win32/sim.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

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

    // Starts the panel on the speaker endpoint's page `device`, with the
    // page's buttons named and a handler of type Page on them, refreshed.
    template <typename Page>
    std::unique_ptr<Page> OpenSpeakerPage(const char16_t* device, std::initializer_list<const char16_t*> buttons,
                                          DeviceKey* speaker)
    {
        IDriverInstance& d = StartWithDevices();
        EXPECT_NE(d.GetDeviceKeyByType(speaker, kEndpointSpeaker), nullptr);
        d.SelectDeviceByName(device);
        MakeMainDialog(300, 100);
        int left = 10;
        for (const char16_t* button : buttons) {
            Add<CxSkinButton>(mainDialog.get(), button, {left, 10, left + 50, 40});
            left += 60;
        }
        auto page = std::make_unique<Page>();
        page->SetWindow(mainDialog->GetRoot());
        page->Refresh();
        return page;
    }
    // The panel quits, serve stops and starts on its state folder (the
    // service keeps its hive); the caller starts the panel again.
    template <typename Page>
    void RestartServe(std::unique_ptr<Page>& page)
    {
        page.reset();
        mainDialog.reset();
        Stop();
        ASSERT_TRUE(s_serve->Restart());
    }

    static kx::test::ServeHarness* s_serve;
};

kx::test::ServeHarness* ServedPages::s_serve = nullptr;

// The burst's wire on the endpoint (a failure when it could not be played or read).
kx::pagestest::BurstWire PlayBurst(kx::test::ServeHarness& serve, LONG endpoint, const std::string& label)
{
    kx::pagestest::BurstWire wire = kx::pagestest::PlayBurst(
        [&](const std::string& arguments) {
            const kx::test::CommandRun run = serve.Command(arguments);
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            return run.exitCode;
        },
        endpoint, serve.Folder(), label);
    EXPECT_EQ(wire.error, "");
    return wire;
}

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

// The surround headset's wire: front pair, centre, LFE, back pair, side pair.
TEST_F(ServedPages, TheProLogicSwitchSpreadsAStereoInputOverTheSurroundWireAndCopyTurnsItOff)
{
    IDriverInstance& d = StartWithDevices();
    DeviceKey speaker{};
    ASSERT_NE(d.GetDeviceKeyByType(&speaker, kEndpointSpeaker), nullptr);
    d.SelectDeviceByName(u"SpeakerDolbyPLIIx");
    ASSERT_EQ(Served(speaker.id, "DevChannelNumControl"), 8);
    MakeMainDialog(300, 100);
    Add<CxSkinButton>(mainDialog.get(), u"BtnEnableDolby_PLIIx", {10, 10, 60, 40});
    Add<CxSkinButton>(mainDialog.get(), u"BtnEnableSM", {70, 10, 120, 40});
    CSpeakerDolbyPLIIxHandler proLogic;
    proLogic.SetWindow(mainDialog->GetRoot());
    proLogic.Refresh();
    ASSERT_EQ(Served(speaker.id, "Enable_PLIIX_LFX"), 0);
    const kx::pagestest::BurstWire dry = PlayBurst(*s_serve, speaker.id, "dry");
    ASSERT_EQ(dry.channels, 8u);
    const double front = dry.LevelDb(0, 0.05, 0.45);
    EXPECT_NEAR(front, -15, 1.5) << "the left's -12 dBFS sine";
    for (size_t c = 2; c < 8; ++c)
        EXPECT_LT(dry.LevelDb(c, 0.05, 0.45), front - 90) << "off, channel " << c << " stays silent";

    proLogic.OnClick(u"BtnEnableDolby_PLIIx");
    EXPECT_EQ(Served(speaker.id, "Enable_PLIIX_LFX"), 1);
    const kx::pagestest::BurstWire spread = PlayBurst(*s_serve, speaker.id, "prologic");
    ASSERT_EQ(spread.channels, 8u);
    const double decodedFront = spread.LevelDb(0, 0.05, 0.45);
    for (size_t c : {1u, 2u, 4u, 5u, 6u, 7u})
        EXPECT_GT(spread.LevelDb(c, 0.05, 0.45), decodedFront - 15) << "on, channel " << c << " carries the input";

    CSpeakerZevudedeDavHandler copy;
    copy.SetWindow(mainDialog->GetRoot());
    copy.Refresh();
    copy.OnClick(u"BtnEnableSM");
    EXPECT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 1);
    EXPECT_EQ(Served(speaker.id, "Enable_PLIIX_LFX"), 0) << "copy turns the decoder off";
    const kx::pagestest::BurstWire copied = PlayBurst(*s_serve, speaker.id, "copy");
    ASSERT_EQ(copied.channels, 8u);
    const double copiedFront = copied.LevelDb(0, 0.05, 0.45);
    for (size_t c : {1u, 2u, 4u, 5u, 6u, 7u})
        EXPECT_GT(copied.LevelDb(c, 0.05, 0.45), copiedFront - 15) << "copy, channel " << c << " carries the input";
    EXPECT_LT(copied.LevelDb(3, 0.05, 0.45), copiedFront - 90) << "copy leaves the LFE silent";
    copy.OnClick(u"BtnEnableSM");
    EXPECT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 0);
}

// Copy on through the page spreads a stereo input over the centre, back and
// side channels (the LFE stays silent), and still does after serve and the
// panel start again.
TEST_F(ServedPages, TheCopySwitchStaysOnAfterServeAndThePanelStartAgain)
{
    auto openCopyPage = [&](DeviceKey* speaker) {
        return OpenSpeakerPage<CSpeakerZevudedeDavHandler>(u"SpeakerZevudedeDav", {u"BtnEnableSM"}, speaker);
    };
    // Each channel's level during the burst, checked for the spread.
    auto spreadOf = [](const kx::pagestest::BurstWire& wire, const char* when) {
        std::vector<double> levels;
        EXPECT_EQ(wire.channels, 8u) << when;
        for (size_t c = 0; c < wire.channels; ++c)
            levels.push_back(wire.LevelDb(c, 0.05, 0.45));
        if (levels.size() != 8)
            return levels;
        EXPECT_GT(levels[0], -40) << when << ", the front carries the input";
        for (size_t c : {1u, 2u, 4u, 5u, 6u, 7u})
            EXPECT_GT(levels[c], levels[0] - 15) << when << ", channel " << c << " carries the input";
        EXPECT_LT(levels[3], levels[0] - 90) << when << ", the LFE stays silent";
        return levels;
    };

    DeviceKey speaker{};
    std::unique_ptr<CSpeakerZevudedeDavHandler> page = openCopyPage(&speaker);
    ASSERT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 0);
    page->OnClick(u"BtnEnableSM");
    ASSERT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 1);
    const std::vector<double> on = spreadOf(PlayBurst(*s_serve, speaker.id, "copy-on"), "copy on");

    // The panel quits, serve stops and starts on its state folder, the panel starts again.
    RestartServe(page);
    if (HasFatalFailure())
        return;
    page = openCopyPage(&speaker);
    EXPECT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 1);
    auto* enable = DYNAMIC_DOWNCAST(CxSkinButton, page->FindControl(u"BtnEnableSM"));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->IsSelected(), 1) << "the page shows copy on";
    const std::vector<double> again = spreadOf(PlayBurst(*s_serve, speaker.id, "copy-restarted"), "after the restart");
    ASSERT_EQ(on.size(), 8u);
    ASSERT_EQ(again.size(), 8u);
    for (size_t c : {0u, 1u, 2u, 4u, 5u, 6u, 7u})
        EXPECT_NEAR(again[c], on[c], 1) << "channel " << c << " as before the restart";

    page->OnClick(u"BtnEnableSM");
    EXPECT_EQ(Served(speaker.id, "Enable_Channel_COPY_LFX"), 0);
}

// Concert hall: after the burst the wire rings on and decays.
TEST_F(ServedPages, TheRoomsReverberationTailIsOnTheWireAndStaysAfterServeAndThePanelStartAgain)
{
    auto openRoomPage = [&](DeviceKey* speaker) {
        return OpenSpeakerPage<CSpeakerEMHandler>(u"SpeakerEM", {u"BtnEnableEM", u"BtnConcertHall"}, speaker);
    };
    // The tail 50-350 ms after the burst ended, and 350-650 ms after, against the burst.
    struct Tail {
        double early, late;
    };
    auto tailOf = [](const kx::pagestest::BurstWire& wire) {
        const double burst = wire.LevelDb(0, 0.05, 0.45);
        return Tail{wire.LevelDb(0, kx::pagestest::kBurstSeconds + 0.05, kx::pagestest::kBurstSeconds + 0.35) - burst,
                    wire.LevelDb(0, kx::pagestest::kBurstSeconds + 0.35, kx::pagestest::kBurstSeconds + 0.65) - burst};
    };

    DeviceKey speaker{};
    std::unique_ptr<CSpeakerEMHandler> page = openRoomPage(&speaker);
    ASSERT_EQ(Served(speaker.id, "Enable_RFX_GFX"), 0);
    const Tail dry = tailOf(PlayBurst(*s_serve, speaker.id, "room-off"));
    EXPECT_LT(dry.early, -80) << "without the room the burst ends dry";

    page->OnClick(u"BtnEnableEM");
    page->OnClick(u"BtnConcertHall");
    ASSERT_EQ(Served(speaker.id, "Enable_RFX_GFX"), 1);
    ASSERT_EQ(Served(speaker.id, "RFX_ENVIRONMENT"), 8);
    const Tail wet = tailOf(PlayBurst(*s_serve, speaker.id, "room-on"));
    EXPECT_GT(wet.early, -40) << "the hall rings on after the burst";
    EXPECT_LT(wet.late, wet.early - 3) << "and decays";

    // The panel quits, serve stops and starts on its state folder, the panel starts again.
    RestartServe(page);
    if (HasFatalFailure())
        return;
    page = openRoomPage(&speaker);
    EXPECT_EQ(Served(speaker.id, "Enable_RFX_GFX"), 1);
    EXPECT_EQ(Served(speaker.id, "RFX_ENVIRONMENT"), 8);
    auto* enable = DYNAMIC_DOWNCAST(CxSkinButton, page->FindControl(u"BtnEnableEM"));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->IsSelected(), 1) << "the page shows the room on";
    const Tail again = tailOf(PlayBurst(*s_serve, speaker.id, "room-restarted"));
    EXPECT_GT(again.early, -40) << "the restarted service still rings";
    EXPECT_NEAR(again.early, wet.early, 3) << "as before the restart";
}
