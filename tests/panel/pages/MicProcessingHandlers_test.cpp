// The microphone clean-up pages: their switches, ENC turned off by echo
// cancellation and beam forming only after their own switch-on succeeded,
// and the pictures following the driver.
#include "support/PageTestSupport.h"

#include "app/HandlerFactory.h"
#include "pages/MicProcessingHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinStatic.h"

#include <memory>

using namespace kx::pagetest;

namespace {

// Exercises the microphone clean-up pages, which share the driver's keys and partly switch each
// other off. Open creates a page on the current dialog, refreshes it and clears the logs, so the
// device and any control under test must be set up first. Tests then click, refuse writes or
// change a key, and compare the writes, the reports and the pictures. Several pages may be open at
// once on the same device, which is how the shared echo flag is tested.
class MicProcessingPages : public PageTest {
protected:
    template <typename Page>
    std::unique_ptr<Page> Open()
    {
        auto page = std::make_unique<Page>();
        page->SetWindow(mainDialog->GetRoot());
        page->Refresh();
        TakeWrites();
        TakeReports();
        return page;
    }
};

TEST_F(MicProcessingPages, SwitchingOnWritesReportsAndTurnsEncOffInTheSetOrder)
{
    // Pages are made through factory functions so that one loop can treat different handler
    // classes alike. Writes and reports are kept in separate lists, each compared in exact order.
    struct Case {
        const char* what;
        IHandler* (*make)();
        const char16_t* button;
        std::vector<std::string> writes;
        std::vector<std::string> reports;
    } cases[] = {
        {"echo cancelling: ENC off reported before its own report", MakeHandler<CMicInAECHandler>,
         u"BtnEnableAEC", {"Enable_AEC_LFX 1", "Enable_ENC_LFX 0"}, {"Enable_ENC_LFX 1", "Enable_AEC_LFX 1"}},
        {"beam forming: its report comes before the ENC write", MakeHandler<CMicInBeamFormingHandler>,
         u"BtnEnableBeamForming", {"Enable_MICARRAY_LFX 1", "Enable_ENC_LFX 0"},
         {"Enable_MICARRAY_LFX 1", "Enable_ENC_LFX 1"}},
        {"noise reduction changes no other key", MakeHandler<CMicInNoiseReductionHandler>,
         u"BtnEnableNR", {"Enable_NOISEREDUCTION_LFX 1"}, {"Enable_NOISEREDUCTION_LFX 1"}},
        {"ENC itself", MakeHandler<CMicInENCHandler>, u"BtnEnableENC", {"Enable_ENC_LFX 0"},
         {"Enable_ENC_LFX 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // ENC starts on, so a page that turns it off leaves a visible write. For the ENC page
        // itself the same click is a switch-off: it writes 0 while its report carries 1.
        Device(kEndpointMicIn, {{u"Enable_AEC_LFX", u"0"}, {u"Enable_MICARRAY_LFX", u"0"},
                                {u"Enable_NOISEREDUCTION_LFX", u"0"}, {u"Enable_ENC_LFX", u"1"}});
        IHandler* page = c.make();
        page->SetWindow(mainDialog->GetRoot());
        page->Refresh();
        TakeWrites();
        TakeReports();
        // An unknown button name still returns TRUE, so the return value does not tell whether
        // something was done.
        EXPECT_EQ(page->OnClick(u"BtnOther"), TRUE);
        EXPECT_TRUE(TakeWrites().empty()) << "another name does nothing";
        EXPECT_EQ(page->OnClick(c.button), TRUE);
        EXPECT_EQ(TakeWrites(), c.writes);
        EXPECT_EQ(TakeReports(), c.reports);
        // The page is released while the window it was bound to is still there. SetUp then runs
        // again both for the next case and for the framework's own TearDown after the last one.
        page->Release();
        TearDown();
        SetUp();
    }
}

TEST_F(MicProcessingPages, ARefusedSwitchOnChangesNoRivalAndShowsTheDriversValue)
{
    Device(kEndpointMicIn, {{u"Enable_AEC_LFX", u"0"}, {u"Enable_MICARRAY_LFX", u"0"}, {u"Enable_ENC_LFX", u"1"}});
    auto* button = Control_<CxSkinButton>(u"BtnEnableAEC");
    auto* on = Control_<CxSkinStatic>(u"Diagram_AECOn");
    auto* off = Control_<CxSkinStatic>(u"Diagram_AECOff");
    auto echo = Open<CMicInAECHandler>();
    // The driver keeps answering 0, so after the failed write the button and the two diagram
    // pictures must show off.
    RefuseWrites(u"Enable_AEC_LFX", u"0");
    echo->OnClick(u"BtnEnableAEC");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_AEC_LFX 1"}));
    EXPECT_EQ(Value(u"Enable_ENC_LFX"), "1") << "ENC stays on";
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Enable_AEC_LFX 1"})) << "a failed write is still reported";
    EXPECT_EQ(button->IsSelected(), 0);
    EXPECT_FALSE(on->IsVisible());
    EXPECT_TRUE(off->IsVisible());

    auto beam = Open<CMicInBeamFormingHandler>();
    // Beam forming differs from echo cancellation here: its refused write is not reported.
    config.SetResult(u"Enable_MICARRAY_LFX", 0x80004005);
    beam->OnClick(u"BtnEnableBeamForming");
    EXPECT_EQ(Value(u"Enable_ENC_LFX"), "1");
    EXPECT_TRUE(TakeReports().empty()) << "a refused beam-forming write is not reported";
    config.SetResult(u"Enable_MICARRAY_LFX", 0);
    // The key is put back to 0, so the 1 read below can come from nothing but the second click.
    // That click writes 1 because the page did not keep the refused value.
    config.SetValue(m_device, u"Enable_MICARRAY_LFX", u"0");
    beam->OnClick(u"BtnEnableBeamForming");
    EXPECT_EQ(Value(u"Enable_MICARRAY_LFX"), "1") << "the refused click left the field at the driver's value";
}

TEST_F(MicProcessingPages, ADriverValueOfTwoShowsBeamFormingOnAndTheNextClickWritesZero)
{
    // Any non-zero value here has to count as on: 2 selects the button, and the toggle goes to 0,
    // not to 1.
    Device(kEndpointMicIn, {{u"Enable_MICARRAY_LFX", u"2"}, {u"Enable_ENC_LFX", u"1"}});
    auto* button = Control_<CxSkinButton>(u"BtnEnableBeamForming");
    auto* on = Control_<CxSkinStatic>(u"Diagram_BEAMOn");
    auto beam = Open<CMicInBeamFormingHandler>();
    EXPECT_EQ(button->IsSelected(), 1);
    EXPECT_TRUE(on->IsVisible());
    beam->OnClick(u"BtnEnableBeamForming");
    EXPECT_EQ(TakeWrites(), (std::vector<std::string>{"Enable_MICARRAY_LFX 0"}));
    EXPECT_EQ(Value(u"Enable_ENC_LFX"), "1") << "switching beam forming off leaves ENC alone";
    EXPECT_EQ(beam->SetEnable(u"", 1), 0) << "its own operation does nothing";
}

TEST_F(MicProcessingPages, EchoPagesShareOneFlagAndTheEncLogoFollowsIt)
{
    Device(kEndpointMicIn, {{u"Enable_AEC_LFX", u"1"}, {u"Enable_ENC_LFX", u"0"}});
    auto* logo = Control_<CxSkinStatic>(u"MicInENC_Logo_Image");
    // Two objects of the same class, refreshed while the driver holds 1.
    auto first = Open<CMicInAECHandler>();
    auto second = Open<CMicInAECHandler>();
    EXPECT_TRUE(first->IsOn());
    config.SetValue(m_device, u"Enable_AEC_LFX", u"0");
    // The poll compares the driver's 0 with the flag still at 1. The refresh of the second page
    // brings the flag to 0, which also settles the first page's poll.
    EXPECT_TRUE(first->PollChanged());
    second->Refresh();
    EXPECT_FALSE(first->IsOn()) << "a refresh of either reloads the shared flag";
    EXPECT_FALSE(first->PollChanged());

    auto enc = Open<CMicInENCHandler>();
    EXPECT_FALSE(logo->IsEnabled(FALSE));
    enc->OnClick(u"BtnEnableENC");
    EXPECT_TRUE(logo->IsEnabled(FALSE));
    EXPECT_EQ(Value(u"Enable_AEC_LFX"), "0") << "ENC turns nothing off";
}

TEST_F(MicProcessingPages, WithoutADeviceEverySwitchShowsOff)
{
    // No device is set up here, so the button is added directly and the click has nothing to
    // switch. The page must end at off instead of showing the state it asked for.
    Start();
    MakeMainDialog(100, 100);
    auto* button = Add<CxSkinButton>(mainDialog.get(), u"BtnEnableNR", {0, 0, 10, 10});
    CMicInNoiseReductionHandler page;
    page.SetWindow(mainDialog->GetRoot());
    page.OnClick(u"BtnEnableNR");
    EXPECT_EQ(button->IsSelected(), 0);
    EXPECT_FALSE(page.IsOn());
}

}  // namespace
