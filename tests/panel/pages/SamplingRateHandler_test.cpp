// The sampling-rate page: supported rates packed into the markup's places,
// bit depths shown only when there is a choice, the fallbacks of unknown
// rates and depths, the encoders excluding each other and left by a rate
// button, the reports of each click, the poll and the factory's names.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/PageHandlers.h"
#include "pages/SamplingRateHandler.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinStatic.h"

#include <cstring>
#include <set>

using namespace kx::pagetest;

namespace {

// Checks the sampling-rate page on a hand-built copy of its markup, with a device that answers the
// format question from sets chosen by the test. Build creates the device, the panel and the
// controls but does not refresh, so each test calls Refresh first; that call asks the device,
// places the canvases and checks the buttons. Clicks are then judged by the writes, the reports
// and the visible or checked names. The table gives the canvases in the order of their places, row
// by row, which is deliberately not the order of the rates.
constexpr const char16_t* kSlotOrder[] = {u"Canvas44100", u"Canvas96000", u"Canvas48000",
                                          u"Canvas176400", u"Canvas88200", u"Canvas192000"};

class SamplingRatePage : public PageTest {
protected:
    // The device answers the format question for these rates and depths.
    void Build(std::set<int> rates, std::set<int> depths,
               std::vector<std::pair<const char16_t*, const char16_t*>> values, bool dtsButton = true)
    {
        // The sets are captured by copy because the device keeps this answer after Build has
        // returned. The answer is "1" when both the rate and the depth are in their sets.
        config.SetProperty(u"IsSupportFormat", [rates, depths](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
            // The depth sits in bytes 2 and 3 of the format block and the rate in bytes 4 to 7;
            // memcpy reads them without relying on the alignment of the byte pointer.
            USHORT bits = 0;
            ULONG rate = 0;
            std::memcpy(&bits, extra + 2, 2);
            std::memcpy(&rate, extra + 4, 4);
            value[0] = rates.count(static_cast<int>(rate)) && depths.count(bits) ? u'1' : u'0';
            value[1] = 0;
            return 0;
        });
        Device(kEndpointSpdifOut, std::move(values));
        root = Add<CxSkinPanel>(mainDialog.get(), u"SPDIFOutSamplingRate", {0, 0, 400, 300});
        // The panel owns the page once it is set as the handler, so the fixture does not delete
        // it.
        page = new CSPDIFOutSamplingRateHandler;
        root->SetHandler(page);
        page->SetWindow(root);
        // Two columns of three places.
        for (int slot = 0; slot < 6; ++slot) {
            // Places fill row by row: slot 3 gives left 100 and top 30, the right place of the
            // second row.
            const int left = (slot % 2) * 100, top = (slot / 2) * 30;
            auto* canvas = Add<CxSkinPanel>(root, kSlotOrder[slot], {left, top, left + 90, top + 25});
            // Drops the six letters of "Canvas", so "Canvas44100" yields "44100" for the names
            // Hz44100 and Diagram44100.
            std::u16string digits = std::u16string(kSlotOrder[slot]).substr(6);
            Add<CxSkinRadioButton>(canvas, (u"Hz" + digits).c_str(), {0, 0, 20, 20})->SetGroupName(u"Rates");
            Add<CxSkinStatic>(root, (u"Diagram" + digits).c_str(), {200, 0, 220, 20});
        }
        auto* area = Add<CxSkinPanel>(root, u"CanvasBitDepth", {0, 100, 300, 130});
        int left = 0;
        for (const char16_t* bits : {u"16", u"24", u"32"}) {
            auto* canvas = Add<CxSkinPanel>(area, (u"Canvas" + std::u16string(bits)).c_str(), {left, 0, left + 40, 30});
            Add<CxSkinRadioButton>(canvas, (u"BitDepth" + std::u16string(bits)).c_str(), {0, 0, 20, 20})
                ->SetGroupName(u"Depths");
            Add<CxSkinStatic>(root, (u"Diagram" + std::u16string(bits) + u"Bits").c_str(), {250, 0, 270, 20});
            left += 50;
        }
        Add<CxSkinStatic>(root, u"DiagramBits", {300, 0, 320, 20});
        auto* dolby = Add<CxSkinPanel>(root, u"CanvasDolbyDigitalLive", {0, 150, 50, 180});
        // The encoders share the group of the rates, since the page shows either a rate or an
        // encoder as the one choice.
        Add<CxSkinRadioButton>(dolby, u"DolbyDigitalLive", {0, 0, 20, 20})->SetGroupName(u"Rates");
        auto* dts = Add<CxSkinPanel>(root, u"CanvasDTSInteractive", {60, 150, 110, 180});
        // Without the button the canvas still exists, which lets a test run an active encoder that
        // the page has no way to show.
        if (dtsButton)
            Add<CxSkinRadioButton>(dts, u"DTSInteractive", {0, 0, 20, 20})->SetGroupName(u"Rates");
        // Forgets the calls made while building, so the logs start with the test's own Refresh.
        config.ClearCalls();
    }
    std::string Visible(std::initializer_list<const char16_t*> names)
    {
        return NamesWhere(*page, names, [](CxSkinCtrl& c) { return c.IsVisible() != FALSE; });
    }
    std::string Checked(std::initializer_list<const char16_t*> names)
    {
        // A control that is missing the radio type counts as unchecked instead of failing the
        // cast.
        return NamesWhere(*page, names, [](CxSkinCtrl& c) {
            auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, &c);
            return radio != nullptr && radio->GetCheck() == 1;
        });
    }
    POINT At(const char16_t* name) { return page->FindControl(name)->GetPosition(); }

    CxSkinPanel* root = nullptr;
    CSamplingRateHandler* page = nullptr;
};

TEST_F(SamplingRatePage, SupportedRatesTakeTheFirstPlacesInRisingOrder)
{
    Build({48000, 96000}, {16}, {{u"DevSampleRateControl", u"48000"}, {u"DevBitDepthControl", u"16"},
                                 {u"DevChannelNumControl", u"2"}});
    // Read before the first Refresh, because Refresh moves the canvases out of their markup
    // places. These two are slots 0 and 1.
    const POINT first = At(u"Canvas44100"), second = At(u"Canvas96000");
    page->Refresh();
    EXPECT_EQ(Visible({u"Canvas44100", u"Canvas48000", u"Canvas88200", u"Canvas96000", u"Canvas176400",
                       u"Canvas192000"}),
              "Canvas48000 Canvas96000");
    // 44100 is not supported, so 48000 moves up into its place and 96000 gets the second one.
    EXPECT_EQ(At(u"Canvas48000").x, first.x);
    EXPECT_EQ(At(u"Canvas48000").y, first.y);
    EXPECT_EQ(At(u"Canvas96000").x, second.x);
    EXPECT_EQ(At(u"Canvas96000").y, second.y);
    EXPECT_EQ(Checked({u"Hz44100", u"Hz48000", u"Hz96000"}), "Hz48000");
    // Later 44100 is supported as well: shown again, in the first place.
    config.SetProperty(u"IsSupportFormat", [](const DeviceKey&, WCHAR* value, BYTE* extra, bool) {
        // This answer looks at the rate alone, so each depth counts as supported for 44100 and
        // 48000.
        ULONG rate = 0;
        std::memcpy(&rate, extra + 4, 4);
        value[0] = rate == 44100 || rate == 48000 ? u'1' : u'0';
        value[1] = 0;
        return 0;
    });
    // The packing starts again from the markup's places: 44100 returns to the first and 48000,
    // which had held it, moves to the second.
    page->Refresh();
    EXPECT_EQ(Visible({u"Canvas44100", u"Canvas48000", u"Canvas96000"}), "Canvas44100 Canvas48000");
    EXPECT_EQ(At(u"Canvas44100").x, first.x);
    EXPECT_EQ(At(u"Canvas48000").x, second.x);
}

TEST_F(SamplingRatePage, UnknownRatesAndDepthsFallBackAndOneDepthOffersNoChoice)
{
    // Neither 32000 Hz nor 20 bits has a button on the page; the expected fallbacks are 48000 Hz
    // and 16 bits.
    Build({44100, 48000}, {16}, {{u"DevSampleRateControl", u"32000"}, {u"DevBitDepthControl", u"20"},
                                 {u"DevChannelNumControl", u"2"}});
    page->Refresh();
    EXPECT_EQ(Checked({u"Hz44100", u"Hz48000"}), "Hz48000");
    EXPECT_EQ(Visible({u"Diagram44100", u"Diagram48000", u"Diagram96000"}), "Diagram48000");
    EXPECT_EQ(Checked({u"BitDepth16", u"BitDepth24", u"BitDepth32"}), "BitDepth16");
    EXPECT_EQ(Visible({u"Diagram16Bits", u"Diagram24Bits", u"Diagram32Bits"}), "Diagram16Bits");
    // With a single supported depth the buttons and their common diagram disappear, while the
    // diagram of the depth in use stays visible.
    EXPECT_EQ(Visible({u"Canvas16", u"Canvas24", u"Canvas32", u"DiagramBits"}), "");
    // Hiding the choice does not disable its area; disabling is how the page shows an active
    // encoder.
    EXPECT_TRUE(page->FindControl(u"CanvasBitDepth")->IsEnabled(FALSE));
    EXPECT_EQ(Visible({u"CanvasDTSInteractive", u"CanvasDolbyDigitalLive"}), "") << "no encoder offered";
}

TEST_F(SamplingRatePage, ABitDepthIsReportedWithoutRefreshThenTheFormatKeys)
{
    Build({48000}, {16, 24}, {{u"DevSampleRateControl", u"48000"}, {u"DevBitDepthControl", u"16"},
                              {u"DevChannelNumControl", u"2"}});
    page->Refresh();
    EXPECT_EQ(Visible({u"Canvas16", u"Canvas24", u"Canvas32", u"DiagramBits"}), "Canvas16 Canvas24 DiagramBits");
    // Empties what Refresh logged, so the lists below belong to the click alone.
    TakeWrites();
    TakeReports();
    EXPECT_EQ(page->OnClick(u"BitDepth24"), 1);
    EXPECT_EQ(TakeWrites(), std::vector<std::string>{"DevBitDepthControl 24"});
    // The number after a key tells whether the report asks for a refresh: the depth itself goes
    // out with 0, then the three keys that make up the format follow with 1.
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"DevBitDepthControl 0", "DevSampleRateControl 1",
                                                       "DolbyDigitalLiveControl 1", "DTSInteractiveControl 1"}));
    EXPECT_EQ(Visible({u"Diagram16Bits", u"Diagram24Bits", u"Diagram32Bits"}), "Diagram24Bits");
    // A name the page does not know returns 0, where a handled click returns 1.
    EXPECT_EQ(page->OnClick(u"Other"), 0);
}

TEST_F(SamplingRatePage, TheEncodersExcludeEachOtherAndARateButtonLeavesThem)
{
    Build({44100, 48000}, {16, 24},
          {{u"DevSampleRateControl", u"48000"}, {u"DevBitDepthControl", u"16"}, {u"DevChannelNumControl", u"2"},
           {u"IsSupportDolbyDigitalLive", u"1"}, {u"IsSupportDTSInteractive", u"1"},
           {u"DolbyDigitalLiveControl", u"1"}, {u"DTSInteractiveControl", u"0"}});
    page->Refresh();
    // The stored rate is still 48000, but an active encoder takes the check mark away from it.
    EXPECT_EQ(Checked({u"Hz48000", u"DolbyDigitalLive", u"DTSInteractive"}), "DolbyDigitalLive");
    EXPECT_FALSE(page->FindControl(u"CanvasBitDepth")->IsEnabled(FALSE)) << "no depth while encoding";
    TakeWrites();
    page->OnClick(u"DTSInteractive");
    // The newly chosen encoder is switched on before the other one is switched off; the order is
    // part of the expectation.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"DTSInteractiveControl 1", "DolbyDigitalLiveControl 0"}));
    EXPECT_EQ(Checked({u"Hz48000", u"DolbyDigitalLive", u"DTSInteractive"}), "DTSInteractive");
    page->OnClick(u"Hz44100");
    // The encoder goes off before the rate is written. Dolby Digital Live was already 0, so it is
    // not written again.
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"DTSInteractiveControl 0", "DevSampleRateControl 44100"}));
    EXPECT_EQ(Value(u"DTSInteractiveControl"), "0");
    EXPECT_EQ(Value(u"DolbyDigitalLiveControl"), "0");
    EXPECT_EQ(Checked({u"Hz44100", u"Hz48000", u"DolbyDigitalLive", u"DTSInteractive"}), "Hz44100");
    EXPECT_TRUE(page->FindControl(u"CanvasBitDepth")->IsEnabled(FALSE));
}

TEST_F(SamplingRatePage, AnActiveEncoderWithoutItsButtonShowsTheRateWithTheDepthsDisabled)
{
    Build({48000}, {16, 24},
          {{u"DevSampleRateControl", u"48000"}, {u"DevBitDepthControl", u"16"}, {u"DevChannelNumControl", u"2"},
           {u"IsSupportDTSInteractive", u"1"}, {u"DTSInteractiveControl", u"1"}},
          false);
    page->Refresh();
    // There is no DTS button to check, so the rate keeps its mark, but the encoder is still active
    // and the depths stay disabled.
    EXPECT_EQ(Checked({u"Hz48000"}), "Hz48000");
    EXPECT_FALSE(page->FindControl(u"CanvasBitDepth")->IsEnabled(FALSE));
}

TEST_F(SamplingRatePage, ThePollComparesRateAndDepthAndTheFactoryNamesEveryPage)
{
    Build({48000}, {16}, {{u"DevSampleRateControl", u"48000"}, {u"DevBitDepthControl", u"16"},
                          {u"DevChannelNumControl", u"2"}});
    page->Refresh();
    EXPECT_FALSE(page->PollChanged());
    // The device supports 16 bits only; the poll compares the stored value with the one last shown
    // and reacts all the same.
    config.SetValue(m_device, u"DevBitDepthControl", u"24");
    EXPECT_TRUE(page->PollChanged());
    // The factory finds the handlers by panel name only after they are registered. The desktop
    // microphone's panel shares the handler of the microphone input, so the expected name differs
    // from the panel's.
    RegisterPageHandlers();
    for (auto [panel, handler] : {
             std::pair{u"HDMISamplingRate", u"HDMISamplingRateHandler"},
             std::pair{u"HeadPhoneSamplingRate", u"HeadPhoneSamplingRateHandler"},
             std::pair{u"LineInSamplingRate", u"LineInSamplingRateHandler"},
             std::pair{u"MicInSamplingRate", u"MicInSamplingRateHandler"},
             std::pair{u"DesktopMicSamplingRate", u"MicInSamplingRateHandler"},
             std::pair{u"SPDIFInSamplingRate", u"SPDIFInSamplingRateHandler"},
             std::pair{u"SPDIFOutSamplingRate", u"SPDIFOutSamplingRateHandler"},
             std::pair{u"SpeakerSamplingRate", u"SpeakerSamplingRateHandler"},
             std::pair{u"StereoMixSamplingRate", u"StereoMixSamplingRateHandler"},
         }) {
        IHandler* made = CreateHandlerByName(panel);
        ASSERT_NE(made, nullptr) << Narrow(panel);
        EXPECT_EQ(Narrow(made->GetName()), Narrow(handler));
        // The factory hands over a reference, and these handlers are never set on a panel that
        // would own them.
        made->Release();
    }
}

}  // namespace
