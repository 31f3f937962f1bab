// The shipped program's endpoint pages against the simulated PC as a
// service with the surround headset (eight channels), through the real
// configuration library: what a user does on the speaker volume, equaliser
// and settings pages and on the microphone's volume page reaches the driver
// (read back with `kelvanex-sim get --server`), and where it is heard, the
// headset's wire (recorded by the service, measured with tests/support's
// wire measures). The microphone boost page runs against the headset with
// a microphone input gain.
#include "support/ServedDesktop.h"

#include "app/BaseHandler.h"
#include "app/EndpointNames.h"
#include "main/MainHandler.h"
#include "main/MainWindowHandlers.h"
#include "pages/EffectPageHandlers.h"
#include "pages/EQTables.h"
#include "pages/PageHandlers.h"
#include "simlink/ClientConnection.h"
#include "simlink/Payload.h"
#include "skin/SkinButton.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"
#include "support/ServeHarness.h"
#include "win32/screen.h"

#include "WireFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kx::apptest;

namespace {

// The headset the service plays (its fixture name) and the harness's label.
struct SurroundHeadset {
    static constexpr const char* kName = "surround_headset_uac2";
    static constexpr const char* kLabel = "panel-program-pages";
};
struct MicBoostHeadset {
    static constexpr const char* kName = "mic_boost_headset_uac2";
    static constexpr const char* kLabel = "panel-program-boost";
};

template <typename Headset>
class ServedPagesOn : public ServedDesktop {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness(Headset::kLabel);
        ASSERT_TRUE(s_serve->Start({Headset::kName}));
    }
    static void TearDownTestSuite()
    {
        EXPECT_EQ(s_serve->Stop(), 0);
        delete s_serve;
    }
    // Runs the program and shows the page `panel` (found through one of its
    // controls); scenario gets the page and the id of the endpoint of type
    // `endpoint` (the speakers unless said otherwise).
    void OnPage(const char16_t* panel, const char16_t* control,
                const std::function<void(CBaseHandler& page, LONG endpoint)>& scenario,
                int endpoint = kEndpointSpeaker)
    {
        Run(u"", [&](CMornvaleApp& app, CMornvaleDlg& window) {
            auto* main = dynamic_cast<CMainHandler*>(window.GetHandler());
            ASSERT_NE(main, nullptr);
            DeviceKey speakers{};
            ASSERT_TRUE(PumpUntil([&] { return app.Driver()->GetDeviceKeyByType(&speakers, endpoint) != nullptr; }));
            main->ShowEndpointPanel(panel, 0);
            CxSkinCtrl* shown = nullptr;
            ASSERT_TRUE(PumpUntil([&] { return (shown = main->FindControl(control)) != nullptr; })) << "no page";
            auto* page = dynamic_cast<CBaseHandler*>(shown->FindHandler());
            ASSERT_NE(page, nullptr);
            scenario(*page, speakers.id);
            window.Redraw(TRUE);
            Pump();
            EXPECT_TRUE(kx::screen::WriteWindowPng(window.m_hWnd, ("served-" + Narrow(panel) + ".png").c_str()));
        });
    }
    static std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
    static std::string BoxText(CBaseHandler& page, const char16_t* name)
    {
        auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, page.FindControl(name));
        return box != nullptr ? Narrow(box->GetEditText()) : "(no box)";
    }
    // What the service answers for a name of the endpoint (the text after
    // " = "; empty on an error).
    static std::string Served(LONG id, const std::string& name, int extra = 0)
    {
        const kx::test::CommandRun run = s_serve->Command("get --server --endpoint " + std::to_string(id) + " " + name +
                                                          " --extra " + std::to_string(extra));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const size_t at = run.out.find(" = ");
        if (at == std::string::npos)
            return "";
        std::string value = run.out.substr(at + 3);
        while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
            value.pop_back();
        return value;
    }
    static void Serve(LONG id, const std::string& name, const std::string& value, int extra = 0)
    {
        const kx::test::CommandRun run = s_serve->Command("set --server --endpoint " + std::to_string(id) + " " + name +
                                                          " " + value + " --extra " + std::to_string(extra));
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    // Starts (a path) or stops (empty) the service's recording of the wire.
    static bool RecordWire(LONG id, const std::string& path)
    {
        kx::simlink::ClientConnection service(kx::simlink::ClientRole::Command, false);
        kx::simlink::PayloadWriter request;
        request.U32(static_cast<uint32_t>(id)).Path(path);
        return service.Request(kx::simlink::MessageKind::WireRecord, request.Data()) == 0;
    }
    // Plays the two tones (250 Hz and 4 kHz) and returns the wire's file.
    static std::string PlayTones(LONG id, const std::string& label)
    {
        const std::string in = s_serve->Folder() + "/tones.wav";
        const std::string wire = s_serve->Folder() + "/wire-" + label + ".wav";
        EXPECT_TRUE(kx::pagetest::WriteTwoTones(in));
        const kx::test::CommandRun run =
            s_serve->Command("play --server --endpoint " + std::to_string(id) + " --in " + in + " --wire " + wire);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        return wire;
    }

    inline static kx::test::ServeHarness* s_serve = nullptr;
};

using ServedProgramPages = ServedPagesOn<SurroundHeadset>;
using ServedBoostPage = ServedPagesOn<MicBoostHeadset>;

}  // namespace

TEST_F(ServedProgramPages, SpeakerVolumeEntriesTheLinkAndTheMuteReachTheHeadset)
{
    OnPage(u"SpeakerVol", u"MasterVol", [&](CBaseHandler& page, LONG speakers) {
        auto level = [&](int position) { return std::atof(Served(speakers, "VolumeControl", position).c_str()); };
        const double left = level(0), right = level(1);
        // The headset plays eight channels through a volume node of the
        // front pair: the other positions are greyed with empty boxes.
        for (const char16_t* box : {u"LBdB", u"CdB", u"WdB", u"RSdB"}) {
            EXPECT_FALSE(page.FindControl(box)->IsEnabled(FALSE)) << Narrow(box);
            EXPECT_EQ(BoxText(page, box), "") << Narrow(box);
        }
        for (const char16_t* link : {u"RearBalance", u"CWBalance", u"SideBalance"})
            EXPECT_FALSE(page.FindControl(link)->IsEnabled(FALSE)) << Narrow(link) << ": its group is greyed";
        // Linked, an entry moves both front channels by its step; unlinked, one.
        auto* link = DYNAMIC_DOWNCAST(CxSkinButton, page.FindControl(u"FrontBalance"));
        ASSERT_NE(link, nullptr);
        if (link->IsSelected() == 0)
            page.OnClick(u"FrontBalance");
        EXPECT_TRUE(page.OnTextEnter(u"LFdB", u"-20"));
        EXPECT_EQ(level(0), -20);
        EXPECT_NEAR(level(1), right - (left + 20), 0.01);
        page.OnClick(u"FrontBalance");
        EXPECT_TRUE(page.OnTextEnter(u"RFdB", u"-6.5"));
        EXPECT_NEAR(level(1), -6.5, 0.01);
        EXPECT_EQ(level(0), -20);
        EXPECT_EQ(BoxText(page, u"LFdB"), "-20.00");
        // The mute button mutes the endpoint and unmutes it.
        const std::string muted = Served(speakers, "MuteControl");
        page.OnClick(u"BtnMute");
        EXPECT_NE(Served(speakers, "MuteControl"), muted);
        page.OnClick(u"BtnMute");
        EXPECT_EQ(Served(speakers, "MuteControl"), muted);
        Serve(speakers, "VolumeControl", std::to_string(left), 0);
        Serve(speakers, "VolumeControl", std::to_string(right), 1);
    });
}

TEST_F(ServedProgramPages, MicrophoneEntriesAndTheMuteReachTheHeadsetsMicrophone)
{
    OnPage(
        u"MicInVol", u"LeftChannel",
        [&](CBaseHandler& page, LONG microphone) {
            auto level = [&](int channel) { return std::atof(Served(microphone, "VolumeControl", channel).c_str()); };
            const double left = level(0), right = level(1);
            // The headset's microphone cancels noise: its pair stays linked
            // (the link greyed and on), so an entry in either box moves both
            // channels by its step.
            auto* link = DYNAMIC_DOWNCAST(CxSkinButton, page.FindControl(u"Balance"));
            ASSERT_NE(link, nullptr);
            EXPECT_FALSE(link->IsEnabled(FALSE));
            EXPECT_NE(link->IsSelected(), 0);
            EXPECT_TRUE(page.OnTextEnter(u"LdB", u"6"));
            EXPECT_NEAR(level(0), 6, 0.01);
            EXPECT_NEAR(level(1), right + 6 - left, 0.01);
            EXPECT_TRUE(page.OnTextEnter(u"RdB", u"-4.5"));
            EXPECT_NEAR(level(1), -4.5, 0.01);
            EXPECT_NEAR(level(0), 6 - 4.5 - (right + 6 - left), 0.01);
            EXPECT_EQ(BoxText(page, u"RdB"), "-4.50");
            // Without a monitor path the monitor group is hidden.
            for (const char16_t* name : {u"AALeft", u"AARight", u"AALdB", u"AAMute"})
                EXPECT_FALSE(page.FindControl(name)->IsVisible()) << Narrow(name);
            const std::string muted = Served(microphone, "MuteControl");
            page.OnClick(u"Mute");
            EXPECT_NE(Served(microphone, "MuteControl"), muted);
            page.OnClick(u"Mute");
            EXPECT_EQ(Served(microphone, "MuteControl"), muted);
            Serve(microphone, "VolumeControl", std::to_string(left), 0);
            Serve(microphone, "VolumeControl", std::to_string(right), 1);
        },
        kEndpointMicIn);
}

TEST_F(ServedProgramPages, TheEqualisersSwitchAndRockReachTheDriverAndTheWire)
{
    LONG id = 0;
    std::string flat;
    OnPage(u"SpeakerEQ", u"BtnEnableEQ", [&](CBaseHandler& page, LONG speakers) {
        id = speakers;
        for (int band = 1; band <= 10; ++band)
            Serve(speakers, "EQ_Slider" + std::to_string(band), "0");
        Serve(speakers, "Enable_EQ_GFX", "0");
        page.Refresh();
        flat = PlayTones(speakers, "eq-off");

        page.OnClick(u"BtnEnableEQ");
        EXPECT_EQ(Served(speakers, "Enable_EQ_GFX"), "1");
        page.OnClick(u"BtnRock");
        const EQGains& rock = EQPresetTable[std::find(std::begin(EQPresetButtonTable), std::end(EQPresetButtonTable),
                                                      std::u16string(u"BtnRock")) -
                                            std::begin(EQPresetButtonTable)];
        for (size_t band = 0; band < kEQBandCount; ++band)
            EXPECT_EQ(std::atof(Served(speakers, "EQ_Slider" + std::to_string(band + 1)).c_str()), rock[band])
                << "band " << band + 1;
    });
    ASSERT_NE(id, 0);
    // Rock cuts 250 Hz and lifts 4 kHz, alike on both channels. (The
    // acceptance walk compares the panel's presets on the wire with the
    // equaliser's coefficients; here the clicks reach the 8-channel
    // endpoint's engine through the shipped page.)
    const std::string rock = PlayTones(id, "eq-rock");
    ASSERT_EQ(kx::pagetest::WireChannels(rock), kx::pagetest::WireChannels(flat));
    ASSERT_GE(kx::pagetest::WireChannels(rock), 2u);
    double change[2][2] = {};
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t f = 0; f < 2; ++f) {
            const double hz = f == 0 ? 250 : 4000;
            change[channel][f] = kx::pagetest::WireLevelDb(rock, channel, hz) - kx::pagetest::WireLevelDb(flat, channel, hz);
        }
    EXPECT_LT(change[0][0], -4.0) << "250 Hz";
    EXPECT_GT(change[0][1], 4.0) << "4 kHz";
    EXPECT_NEAR(change[1][0], change[0][0], 0.1);
    EXPECT_NEAR(change[1][1], change[0][1], 0.1);
    // A band dragged to -3.7 dB is written as whole -3 dB.
    OnPage(u"SpeakerEQ", u"BtnEnableEQ", [&](CBaseHandler& page, LONG speakers) {
        page.OnSliderChanged(u"Hz120", -3.7f, TRUE);
        EXPECT_EQ(Served(speakers, "EQ_Slider3"), "-3");
        page.OnClick(u"BtnEnableEQ");
        EXPECT_EQ(Served(speakers, "Enable_EQ_GFX"), "0");
    });
}

TEST_F(ServedProgramPages, ASpeakerPictureOnTheSettingsPagePlaysItsToneOnThatWireChannel)
{
    OnPage(u"SpeakerSetting", u"BtnSpeakerTest", [&](CBaseHandler& page, LONG speakers) {
        EXPECT_EQ(Served(speakers, "DevChannelNumControl"), "8");
        // Picture, the wire channel of its speaker (the headset's 7.1 order:
        // front left, right, centre, bass, back left, right, side left, right).
        struct Picture {
            const char16_t* name;
            size_t channel;
        };
        for (const Picture& p : {Picture{u"ImgCenter", 2}, Picture{u"ImgRB", 5}}) {
            SCOPED_TRACE(p.channel);
            const std::string path = s_serve->Folder() + "/wire-test-tone-" + std::to_string(p.channel) + ".wav";
            ASSERT_TRUE(RecordWire(speakers, path));
            page.OnClick(p.name);
            auto* picture = DYNAMIC_DOWNCAST(CxSkinButton, page.FindControl(p.name));
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(PumpUntil([&] { return picture->IsSelected() != 0; })) << "lit during its tone";
            EXPECT_TRUE(PumpUntil([&] { return picture->IsSelected() == 0; }, 90)) << "dark after its tone";
            ASSERT_TRUE(RecordWire(speakers, ""));
            const std::vector<kx::pagetest::WireBurst> bursts = kx::pagetest::WireBursts(path);
            ASSERT_EQ(bursts.size(), 1u);
            EXPECT_EQ(bursts[0].channel, p.channel);
            EXPECT_LT(bursts[0].othersDb, -60);
        }
    });
}

TEST_F(ServedBoostPage, TheBoostSliderReachesTheMicrophonesInputGainAndReadsBack)
{
    OnPage(
        u"MicInBoost", u"Boost",
        [&](CBaseHandler& page, LONG microphone) {
            auto boost = [&](int extra) { return std::atof(Served(microphone, "BoostControl", extra).c_str()); };
            // The input gain's range: 0 to +30 dB in 10 dB steps, a slider.
            EXPECT_EQ(boost(1), 30);
            EXPECT_EQ(boost(2), 0);
            EXPECT_EQ(boost(3), 10);
            EXPECT_TRUE(page.FindControl(u"ShowSlider")->IsVisible());
            EXPECT_FALSE(page.FindControl(u"ShowCheckBox")->IsVisible());
            auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, page.FindControl(u"Boost"));
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->GetMax(), 30);
            EXPECT_EQ(slider->GetSmallChange(), 10);
            EXPECT_EQ(Narrow(page.FindControl(u"BoostHighValue")->GetText()), "30");
            const double before = boost(0);
            page.OnSliderChanged(u"Boost", 20.0f, TRUE);
            EXPECT_EQ(boost(0), 20);
            EXPECT_EQ(BoxText(page, u"BoostValue"), "20");
            // A change made elsewhere reaches the page through its poll.
            Serve(microphone, "BoostControl", "10");
            EXPECT_TRUE(PumpUntil([&] { return BoxText(page, u"BoostValue") == "10"; })) << BoxText(page, u"BoostValue");
            EXPECT_EQ(slider->GetValue(), 10.0f);
            Serve(microphone, "BoostControl", std::to_string(before));
        },
        kEndpointMicIn);
}
