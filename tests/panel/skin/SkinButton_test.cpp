// The image button on the desktop: sizing from picture and caption, clicks
// under scripted input, the picture each state shows, content placement,
// three slices, the selected state with its tooltip swap, and the picture
// setters with their failures.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinButton.h"
#include "skin/SkinControlsException.h"
#include "skin/SkinToolTip.h"
#include "win32/draw_text.h"

#include <functional>

using namespace kx::skintest;
using kx::win32::MouseButton;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;
constexpr uint32_t kCyan = 0xFF00FFFF, kMagenta = 0xFFFF00FF, kGrey = 0xFF606060, kBlack = 0xFF000000;

// A button that counts its paints.
class CCountingButton : public CxSkinButton {
public:
    ~CCountingButton() override { LeaveTree(); }
    void Draw(CDC* dc, const RECT* clip) override
    {
        ++draws;
        CxSkinButton::Draw(dc, clip);
    }
    int draws = 0;
};

class SkinButtonTest : public SkinDesktop {
protected:
    void TearDown() override
    {
        kx::draw::SetTextEngine(kx::draw::TextEngineKind::Pango);
        SkinDesktop::TearDown();
    }

    // A button under parent with a solid normal picture, created.
    template <typename Button = CxSkinButton>
    Button* AddButton(IxSkinObject* parent, RECT box, const char16_t* name = u"B", uint32_t normal = kRed)
    {
        auto* button = new Button;
        Prepare(button, parent, box, name);
        button->SetNormalSkin(WriteSolidPicture("normal", 40, 20, normal));
        EXPECT_TRUE(button->Create());
        return button;
    }

    std::vector<std::string> log;
};

std::u16string Solid(const char* name, uint32_t argb) { return WriteSolidPicture(name, 40, 20, argb); }


TEST_F(SkinButtonTest, ASideLeftZeroIsTakenFromThePictureAndTheCaption)
{
    kx::draw::SetTextEngine(kx::draw::TextEngineKind::FixedAdvance);
    // Fixed advance: "abcde" at 12 points measures 50 x 16, "abcd" at 9
    // points 33 x 12, "ab" at 12 points 26 x 16 (MeasureText's + 5 included).
    struct Case {
        const char* name;
        SIZE box;
        SIZE picture;  // 0: none
        const char16_t* caption;
        unsigned points;
        SIZE want;
    } cases[] = {
        {"a picture narrower than the caption widens to text + 6", {0, 0}, {40, 20}, u"abcde", 12, {56, 20}},
        {"no picture: text + 6 by text + 4", {0, 0}, {0, 0}, u"abcd", 9, {39, 16}},
        {"the picture alone", {0, 0}, {40, 20}, u"", 12, {40, 20}},
        {"a small picture grows on both sides", {0, 0}, {10, 8}, u"abcde", 12, {56, 20}},
        {"one side from markup, the other 0: both from the text", {30, 0}, {0, 0}, u"ab", 12, {32, 20}},
        {"both sides from markup stay", {100, 30}, {40, 20}, u"abcde", 12, {100, 30}},
    };
    auto dialog = MakeDialog(300, 200);
    for (const Case& c : cases) {
        auto* button = new CxSkinButton;
        Prepare(button, dialog.get(), RECT{10, 10, 10 + c.box.cx, 10 + c.box.cy}, u"B");
        if (c.picture.cx != 0)
            button->SetNormalSkin(WriteSolidPicture("sized", c.picture.cx, c.picture.cy, kRed));
        button->SetText(c.caption);
        button->SetFontSize(c.points);
        ASSERT_TRUE(button->Create()) << c.name;
        RECT r;
        button->GetRect(&r);
        EXPECT_EQ(r.right - r.left, c.want.cx) << c.name;
        EXPECT_EQ(r.bottom - r.top, c.want.cy) << c.name;
        delete button;
    }
}

TEST_F(SkinButtonTest, OnlyAPressAndReleaseInsideClick)
{
    auto dialog = MakeDialog(200, 100);
    dialog->SetHandler(new CRecordingHandler(&log));
    AddButton(dialog.get(), RECT{20, 20, 80, 50}, u"Apply");
    Press(*dialog, 30, 30);
    MoveTo(*dialog, 150, 80);
    Release(*dialog, 150, 80);
    EXPECT_TRUE(log.empty()) << "pressed inside, released outside";
    // Presses far enough apart in time not to make a double click.
    AdvanceAndPump(1000);
    Click(*dialog, 30, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"click Apply"}));
    log.clear();
    AdvanceAndPump(1000);
    Press(*dialog, 30, 30);
    MoveTo(*dialog, 150, 80);
    Release(*dialog, 40, 40);
    EXPECT_EQ(log, (std::vector<std::string>{"click Apply"})) << "out and back in before the release";
    log.clear();
    Press(*dialog, 30, 30, MouseButton::Right);
    Release(*dialog, 30, 30, MouseButton::Right);
    EXPECT_EQ(log, (std::vector<std::string>{"right-click Apply"}));
    log.clear();
    AdvanceAndPump(1000);
    Click(*dialog, 30, 30);
    Click(*dialog, 30, 30);
    EXPECT_EQ(log, (std::vector<std::string>{"click Apply", "double-click Apply", "click Apply"}))
        << "the double click adds its own notice, no click of its own";
}

TEST_F(SkinButtonTest, ADisabledButtonNeverNotifiesAndShowsItsPictureFaded)
{
    auto dialog = MakeDialog(200, 100);
    dialog->SetHandler(new CRecordingHandler(&log));
    CxSkinButton* button = AddButton(dialog.get(), RECT{20, 20, 80, 50});
    button->SetEnabled(FALSE, TRUE);
    Click(*dialog, 30, 30);
    Press(*dialog, 30, 30, MouseButton::Right);
    Release(*dialog, 30, 30, MouseButton::Right);
    ::SendMessageW(dialog->GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(30, 30));
    PumpUi();
    // Even a release routed to it straight (as a held capture would) is silent.
    button->OnLButtonUp(0, POINT{5, 5});
    button->OnRButtonUp(0, POINT{5, 5});
    button->OnLButtonDblClk(0, POINT{5, 5});
    EXPECT_TRUE(log.empty());
    // Red at 40 % over the grey surface.
    const DWORD shown = PresentedPixel(dialog->GetSafeHwnd(), 50, 35);
    EXPECT_NEAR(static_cast<int>((shown >> 16) & 0xFF), 0.4 * 255 + 0.6 * 128, 2);
    EXPECT_NEAR(static_cast<int>((shown >> 8) & 0xFF), 0.6 * 128, 2);
}

TEST_F(SkinButtonTest, EachStateShowsItsPicture)
{
    enum Slots { kOver = 1, kDown = 2, kDisabled = 4, kSelected = 8, kSelectedOver = 16, kSelectedDisabled = 32 };
    struct Case {
        const char* name;
        int slots;
        int state;
        BOOL enabled;
        BOOL hovered;
        uint32_t want;  // the picture, unfaded
        bool faded;
    } cases[] = {
        {"idle: normal", 0, 0, TRUE, FALSE, kRed, false},
        {"over with an over picture", kOver, 0, TRUE, TRUE, kGreen, false},
        {"over without one: normal", 0, 0, TRUE, TRUE, kRed, false},
        {"a down picture stands in for the idle normal one", kDown, 0, TRUE, FALSE, kBlue, false},
        {"over beats down", kDown | kOver, 0, TRUE, TRUE, kGreen, false},
        {"selected: the selected picture", kSelected, 1, TRUE, FALSE, kYellow, false},
        {"selected without a selected picture: normal", 0, 1, TRUE, FALSE, kRed, false},
        {"selected and over: the selected over picture", kSelected | kSelectedOver | kOver, 1, TRUE, TRUE, kCyan, false},
        {"selected and over without it: the over picture", kSelected | kOver, 1, TRUE, TRUE, kGreen, false},
        {"disabled with a disabled picture, unfaded", kDisabled, 0, FALSE, FALSE, kGrey, false},
        {"disabled without one: normal, faded", 0, 0, FALSE, FALSE, kRed, true},
        {"disabled and selected: the selected disabled picture", kSelected | kSelectedDisabled, 1, FALSE, FALSE,
         kMagenta, false},
        {"disabled and selected without it: selected, faded", kSelected | kDisabled, 1, FALSE, FALSE, kYellow, true},
    };
    for (const Case& c : cases) {
        auto dialog = MakeDialog(200, 100);
        auto* button = new CxSkinButton;
        Prepare(button, dialog.get(), RECT{20, 20, 80, 50}, u"B");
        button->SetNormalSkin(Solid("normal", kRed));
        if (c.slots & kOver)
            button->SetOverSkin(Solid("over", kGreen));
        if (c.slots & kDown)
            button->SetDownSkin(Solid("down", kBlue));
        if (c.slots & kDisabled)
            button->SetDisableSkin(Solid("disabled", kGrey));
        button->SetPowerSkin(c.slots & kSelected ? Solid("selected", kYellow) : u"",
                             u"", c.slots & kSelectedOver ? Solid("selected-over", kCyan) : u"",
                             c.slots & kSelectedDisabled ? Solid("selected-disabled", kMagenta) : u"");
        ASSERT_TRUE(button->Create());
        button->SetPowerState(c.state, FALSE);
        button->SetEnabled(c.enabled, FALSE);
        if (c.hovered)
            MoveTo(*dialog, 40, 30);
        dialog->Redraw(TRUE);
        const DWORD shown = PresentedPixel(dialog->GetSafeHwnd(), 50, 35);
        if (!c.faded) {
            EXPECT_EQ(shown, c.want) << c.name;
            continue;
        }
        for (int shiftBits : {16, 8, 0}) {
            const double channel = (c.want >> shiftBits) & 0xFF;
            EXPECT_NEAR(static_cast<int>((shown >> shiftBits) & 0xFF), 0.4 * channel + 0.6 * 128, 2) << c.name;
        }
    }
}

TEST_F(SkinButtonTest, TheContentPictureIsCentredOrAtTheLeftAndAnyOtherAlignmentIsRefused)
{
    auto dialog = MakeDialog(200, 100);
    CxSkinButton* button = AddButton(dialog.get(), RECT{20, 20, 80, 50});
    button->SetContentSkin(WriteSolidPicture("content", 10, 10, kBlack));
    HWND hwnd = dialog->GetSafeHwnd();
    // 60 x 30: centred at x 25..34, y (30 - 10 + 1) / 2 = 10..19.
    for (unsigned align : {0u, 2u}) {
        button->SetContentImageAlign(align);
        dialog->Redraw(TRUE);
        EXPECT_EQ(PresentedPixel(hwnd, 20 + 25, 20 + 10), kBlack) << align;
        EXPECT_EQ(PresentedPixel(hwnd, 20 + 34, 20 + 19), kBlack) << align;
        EXPECT_EQ(PresentedPixel(hwnd, 20 + 24, 20 + 15), kRed) << align;
        EXPECT_EQ(PresentedPixel(hwnd, 20 + 30, 20 + 9), kRed) << align;
    }
    button->SetContentImageAlign(1);
    dialog->Redraw(TRUE);
    EXPECT_EQ(PresentedPixel(hwnd, 20 + 3, 20 + 15), kBlack);
    EXPECT_EQ(PresentedPixel(hwnd, 20 + 2, 20 + 15), kRed);
    EXPECT_EQ(PresentedPixel(hwnd, 20 + 12, 20 + 15), kBlack);
    EXPECT_EQ(ThrownMessage([&] { button->SetContentImageAlign(3); }), "SetContentImageAlign: nAlign is invalid (nAlign=3)!");
    EXPECT_EQ(button->GetContentImageAlign(), 1u);
    EXPECT_EQ(ThrownMessage([&] { button->SetContentImageAlign(static_cast<unsigned>(-1)); }),
              "SetContentImageAlign: nAlign is invalid (nAlign=-1)!");
}

TEST_F(SkinButtonTest, ThreeSlicesKeepFifteenPixelCaps)
{
    // 40 wide: 15 red, 10 green, 15 blue.
    const std::u16string sliced = WritePicture("sliced", 40, 20, [](int x, int) {
        return x < 15 ? kRed : x < 25 ? kGreen : kBlue;
    });
    for (BOOL three : {TRUE, FALSE}) {
        auto dialog = MakeDialog(200, 100);
        auto* button = new CxSkinButton;
        Prepare(button, dialog.get(), RECT{0, 0, 100, 20}, u"B");
        button->SetNormalSkin(sliced);
        button->SetThreeSliceStretch(three);
        ASSERT_TRUE(button->Create());
        dialog->Redraw(TRUE);
        HWND hwnd = dialog->GetSafeHwnd();
        EXPECT_EQ(PresentedPixel(hwnd, 14, 10), kRed) << three;
        EXPECT_EQ(PresentedPixel(hwnd, 20, 10), three ? kGreen : kRed) << three;
        EXPECT_EQ(PresentedPixel(hwnd, 84, 10), three ? kGreen : kBlue) << three;
        EXPECT_EQ(PresentedPixel(hwnd, 85, 10), kBlue) << three;
    }
}

TEST_F(SkinButtonTest, TheSelectedStateRedrawsOnceAndSwapsTheTooltip)
{
    auto dialog = MakeDialog(200, 100);
    dialog->SetHandler(new CRecordingHandler(&log));
    auto* button = new CCountingButton;
    Prepare(button, dialog.get(), RECT{20, 20, 80, 50}, u"B");
    button->SetToolTip(u"A");
    button->SetCheckToolTip(u"B");
    ASSERT_TRUE(button->Create());
    const int before = button->draws;
    button->SetPowerState(1, TRUE);
    button->SetPowerState(1, TRUE);
    EXPECT_EQ(button->draws, before + 1);
    EXPECT_EQ(button->GetCheck(), 1);
    EXPECT_EQ(button->IsSelected(), 1);
    CxSkinToolTip* tip = dialog->GetToolTip();
    MoveTo(*dialog, 40, 30);
    AdvanceAndPump(510);
    ASSERT_TRUE(tip->IsWindowVisible());
    EXPECT_EQ(tip->GetCurrentTool()->text, u"B");
    button->SetPowerState(0, TRUE);
    EXPECT_EQ(tip->GetCurrentTool()->text, u"A");
    // Through the page names, with an empty check tooltip: no swap.
    button->SetCheckedToolTip(u"");
    button->SetSelected(1, FALSE);
    EXPECT_EQ(tip->GetCurrentTool()->text, u"A");
    EXPECT_TRUE(log.empty()) << "setting the state never notifies";
}

TEST_F(SkinButtonTest, FailedPicturesThrowTheSettersTexts)
{
    const std::u16string bad = u"C:\\skin\\missing.png";
    const std::string path = "C:\\skin\\missing.png";
    struct Case {
        std::function<void(CxSkinButton&)> set;
        std::string message;
    } cases[] = {
        {[&](CxSkinButton& b) { b.SetPowerNormalSkin(bad); }, "SetPowerSkin: failed to load power skin (%)!"},
        {[&](CxSkinButton& b) { b.SetPowerOverSkin(bad); }, "SetPowerSkin: failed to load over image (%)!"},
        {[&](CxSkinButton& b) { b.SetPowerSkin(u"", bad, u"", u""); }, "SetPowerSkin: failed to load down image (%)!"},
        {[&](CxSkinButton& b) { b.SetPowerSkin(u"", u"", u"", bad); },
         "SetPowerSkin: failed to load disabled image (%)!"},
        {[&](CxSkinButton& b) { b.SetContentSkin(bad); }, "SetContentSkin: failed to load content skin (%)!"},
        {[&](CxSkinButton& b) { b.SetContentDownSkin(bad); },
         "SetContentDownSkin: failed to load content down skin (%)!"},
        {[&](CxSkinButton& b) { b.SetContentOverSkin(bad); },
         "SetContentOverSkin: failed to load content over skin (%)!"},
        {[&](CxSkinButton& b) { b.SetContentDisableSkin(bad); },
         "SetContentDisableSkin: failed to load content disable skin (%)!"},
        {[&](CxSkinButton& b) { b.SetNormalSkin(bad); }, "SetNormalSkin: failed to load normal skin (%)!"},
        {[&](CxSkinButton& b) { b.SetOverSkin(bad); }, "SetSkin: failed to load over image (%)!"},
        {[&](CxSkinButton& b) { b.SetDownSkin(bad); }, "SetSkin: failed to load down image (%)!"},
        {[&](CxSkinButton& b) { b.SetDisableSkin(bad); }, "SetSkin: failed to load disabled image (%)!"},
    };
    for (const Case& c : cases) {
        CxSkinButton button;
        std::string want = c.message;
        want.replace(want.find('%'), 1, path);
        EXPECT_EQ(ThrownMessage([&] { c.set(button); }), want);
    }
}

TEST_F(SkinButtonTest, ClearingSettersEmptyTheirSlotKeepingSettersKeepIt)
{
    const std::u16string red = Solid("red", kRed), green = Solid("green", kGreen), blue = Solid("blue", kBlue);
    CxSkinButton button;
    button.SetNormalSkin(red);
    button.SetContentSkin(green);
    button.SetNormalSkin(u"");
    button.SetContentSkin(u"");
    EXPECT_EQ(button.GetImage(ButtonImage::Normal), nullptr) << "an empty path clears a state picture";
    EXPECT_EQ(button.GetNormalImageSize().cx, 0);
    EXPECT_NE(button.GetImage(ButtonImage::ContentNormal), nullptr) << "and leaves a content picture";
    // A failing over path: normal and down already loaded, disabled untouched.
    button.SetPowerSkin(u"", u"", u"", blue);
    Gdiplus::Bitmap* disabled = button.GetImage(ButtonImage::SelectedDisabled);
    EXPECT_EQ(ThrownMessage([&] { button.SetPowerSkin(red, green, u"C:\\skin\\none.png", red); }),
              "SetPowerSkin: failed to load over image (C:\\skin\\none.png)!");
    EXPECT_NE(button.GetImage(ButtonImage::SelectedNormal), nullptr);
    EXPECT_NE(button.GetImage(ButtonImage::SelectedDown), nullptr);
    EXPECT_EQ(button.GetImage(ButtonImage::SelectedOver), nullptr) << "the failed slot is empty";
    EXPECT_EQ(button.GetImage(ButtonImage::SelectedDisabled), disabled);
}

TEST_F(SkinButtonTest, TheStateStripMatchesItsGolden)
{
    // Normal, hovered, disabled (faded), selected, disabled with its own
    // picture, and a wide three-slice button with a left content picture
    // and a caption.
    const std::u16string face = WritePicture("face", 48, 28, [](int x, int y) {
        const bool edge = x < 2 || y < 2 || x >= 46 || y >= 26;
        return edge ? 0xFF203050u : 0xFF000000u | static_cast<uint32_t>(60 + y * 4) << 8 | 0xC0u;
    });
    const std::u16string over = WritePicture("face-over", 48, 28, [](int x, int y) {
        const bool edge = x < 2 || y < 2 || x >= 46 || y >= 26;
        return edge ? 0xFF203050u : 0xFF000000u | static_cast<uint32_t>(120 + y * 4) << 8 | 0xF0u;
    });
    const std::u16string selected = WriteSolidPicture("face-selected", 48, 28, 0xFFE0A020);
    const std::u16string disabled = WriteSolidPicture("face-disabled", 48, 28, 0xFF909090);
    const std::u16string icon = WritePicture("icon", 12, 12, [](int x, int y) {
        return (x - 6) * (x - 6) + (y - 6) * (y - 6) < 30 ? 0xFFFFFFFFu : 0u;
    });
    auto dialog = MakeDialog(400, 50);
    struct Spec {
        RECT box;
        bool hover, enabled, selected, ownDisabled, wide;
    } specs[] = {
        {{4, 10, 52, 38}, false, true, false, false, false},  {{58, 10, 106, 38}, true, true, false, false, false},
        {{112, 10, 160, 38}, false, false, false, false, false}, {{166, 10, 214, 38}, false, true, true, false, false},
        {{220, 10, 268, 38}, false, false, false, true, false}, {{274, 10, 394, 38}, false, true, false, false, true},
    };
    for (const Spec& s : specs) {
        auto* b = new CxSkinButton;
        Prepare(b, dialog.get(), s.box, u"B");
        b->SetNormalSkin(face);
        b->SetOverSkin(over);
        b->SetPowerSkin(selected, u"", u"", u"");
        if (s.ownDisabled)
            b->SetDisableSkin(disabled);
        if (s.wide) {
            b->SetThreeSliceStretch(TRUE);
            b->SetContentSkin(icon);
            b->SetContentImageAlign(1);
            b->SetText(u"Apply");
            b->SetForeground(0xFFFFFFFF);
        }
        ASSERT_TRUE(b->Create());
        b->SetPowerState(s.selected ? 1 : 0, FALSE);
        b->SetEnabled(s.enabled ? TRUE : FALSE, FALSE);
    }
    MoveTo(*dialog, 80, 24);
    dialog->Redraw(TRUE);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(dialog->GetSafeHwnd()), "skin_button_states", 8, 40));
}

}  // namespace
