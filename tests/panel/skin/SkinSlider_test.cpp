// The slider: range and position, display units, drag snapping, ticks and
// keys, paging on the desktop's test clock, the value tip, an empty range
// or travel, a drag ended by deactivation and a slider destroyed while it
// pages.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/IntelliTip.h"
#include "skin/SkinSlider.h"

#include <cstdio>

using namespace kx::skintest;

namespace {

// Notes every change as "NAME VALUE final|drag at MS", and whether it came
// off the thread that runs the dialog.
class CSliderHandler : public CRecordingHandler {
public:
    // The thread id is taken here, so the handler has to be constructed on the thread that runs
    // the dialog. The log is only borrowed and must outlive the handler.
    explicit CSliderHandler(std::vector<std::string>* log) : CRecordingHandler(log), m_uiThread(::GetCurrentThreadId())
    {
    }
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        // With timed unset an entry reads "Level 2.5 final"; with it set, " at 500" follows, in
        // milliseconds since start. The thread suffix appears only on a call from another thread,
        // so any test that compares whole entries also fails on a wrong thread.
        Note(kx::WideToUtf8(name) + " " + text + (final ? " final" : " drag") +
             (timed ? " at " + std::to_string(kx::win32::ClockNowMicros() / 1000 - start) : "") +
             (::GetCurrentThreadId() == m_uiThread ? "" : " off the UI thread"));
    }
    // Off by default so that entries compare as plain text. A test that turns it on sets start as
    // well, because the time is an unsigned difference from it.
    bool timed = false;
    uint64_t start = 0;

private:
    DWORD m_uiThread;
};

// Counts its paints.
class CCountingSlider : public CxSkinSlider {
public:
    // LeaveTree runs while the object is still a CCountingSlider. Once the base destructor is
    // reached, draws is gone and virtual calls no longer arrive at this class's Draw.
    ~CCountingSlider() override { LeaveTree(); }
    void Draw(CDC* dc, const RECT* clip) override
    {
        ++draws;
        CxSkinSlider::Draw(dc, clip);
    }
    // Lets a test show that a call painted nothing, by comparing the count before and after it.
    int draws = 0;
};

// The slider's place in the dialog: 110 x 16 with a 10 x 16 thumb, so the
// thumb's centre travels over x 5..105 of the slider: one pixel per unit
// of the default range 0..100.
constexpr RECT kBox{20, 40, 130, 56};
// Half the 10-pixel thumb. Adding a value of the range 0..100 gives the x of the thumb's centre
// for it: value 50 lies at x 55.
constexpr int kTravelLeft = 5;

// Each test gets a fresh dialog of 300 x 120, a handler that writes to log, and three picture
// files that MakeSlider hands to every slider.
class SkinSliderTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        dialog = MakeDialog(300, 120);
        handler = new CSliderHandler(&log);
        dialog->SetHandler(handler);
        bar = WriteSolidPicture("bar", 110, 8, 0xFF404040);
        fill = WriteSolidPicture("fill", 110, 8, 0xFF30C060);
        thumb = WriteSolidPicture("thumb", 10, 16, 0xFFE0E0E0);
    }
    void TearDown() override
    {
        // The dialog goes before the base class takes down the desktop it lives on.
        dialog.reset();
        SkinDesktop::TearDown();
    }
    // Markup's order: setters, then Create.
    CCountingSlider* MakeSlider(const std::function<void(CxSkinSlider&)>& setup = nullptr, RECT box = kBox)
    {
        auto* slider = new CCountingSlider;
        Prepare(slider, dialog.get(), box, u"Level");
        slider->SetBarImage(bar);
        slider->SetBarFillImage(fill);
        slider->SetThumbImage(thumb);
        // Runs after the default pictures are set, so a test can replace them, and before Create,
        // so the slider is created with the test's range, type and orientation.
        if (setup)
            setup(*slider);
        EXPECT_TRUE(slider->Create());
        return slider;
    }
    // Client point of the slider's (x, y).
    POINT At(int x, int y = 8) const { return POINT{kBox.left + x, kBox.top + y}; }
    void PressAt(POINT p) { Press(*dialog, p.x, p.y); }
    void MoveAt(POINT p) { MoveTo(*dialog, p.x, p.y); }
    void ReleaseAt(POINT p) { Release(*dialog, p.x, p.y); }
    // Milliseconds of the test clock, divided down just as the handler does it, so that start and
    // the logged times share one rounding.
    static uint64_t Now() { return kx::win32::ClockNowMicros() / 1000; }

    // Declared before the dialog and therefore destroyed after it, which keeps the handler's
    // pointer to it valid.
    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
    CSliderHandler* handler = nullptr;
    std::u16string bar, fill, thumb;
};

TEST_F(SkinSliderTest, RangeAndPositionFollowTheirRules)
{
    // Only the minimum is set, so the range is 20..100 from here until SetRange(0, 100) below.
    CCountingSlider* slider = MakeSlider([](CxSkinSlider& s) { s.SetMinimum(20); });
    EXPECT_EQ(slider->GetPos(), 20.0f) << "a value never set shows the minimum";
    EXPECT_EQ(slider->GetThumbRect().left, kTravelLeft - 5) << "the thumb's centre at the start of its travel";

    EXPECT_EQ(ThrownMessage([&] { slider->SetRange(10, 10); }),
              "CxSkinSlider::SetRange: max <= min error, exchange them !");
    EXPECT_EQ(std::make_pair(slider->GetMinimum(), slider->GetMaximum()), std::make_pair(20, 100)) << "range kept";
    // A range of one unit is the narrowest whole-number range that is still accepted; the empty
    // string means nothing was thrown.
    EXPECT_EQ(ThrownMessage([&] { slider->SetRange(0, 1); }), "");
    slider->SetRange(0, 100);

    EXPECT_TRUE(slider->SetPos(40, TRUE));
    // Value 40 puts the centre at 5 + 40 = 45, and the thumb's left edge 5 pixels before that.
    EXPECT_EQ(slider->GetThumbRect().left, 40);
    const int draws = slider->draws;
    EXPECT_FALSE(slider->SetPos(40, TRUE)) << "the current value";
    EXPECT_EQ(slider->draws, draws) << "and nothing drawn";
    // The answer tells whether the value changed, not whether the request fitted: 250 is cut to
    // 100, which still differs from 40.
    EXPECT_TRUE(slider->SetPos(250, FALSE));
    EXPECT_EQ(slider->GetPos(), 100.0f) << "clamped";
    EXPECT_TRUE(slider->SetPos(-2.5f, FALSE));
    EXPECT_EQ(slider->GetPos(), 0.0f);

    // During a drag every SetPos answers FALSE.
    slider->SetPos(50, FALSE);
    // x 55 is the thumb's centre at value 50, so this press starts a drag and not a page.
    PressAt(At(55));
    ASSERT_TRUE(slider->IsDragging());
    EXPECT_FALSE(slider->SetPos(10, TRUE));
    EXPECT_EQ(slider->GetPos(), 50.0f);
    ReleaseAt(At(55));
    EXPECT_TRUE(slider->SetPos(10, TRUE));
}

TEST_F(SkinSliderTest, LayoutNeedsItsPicturesAndThrowsTheirMessages)
{
    struct Case {
        bool bar, thumb;
        int type;
        const char* message;
    } cases[] = {
        {false, true, kSliderTypeSlider, "CxSkinSlider::SetMap: bar image is invalid!"},
        {true, false, kSliderTypeSlider, "CxSkinSlider::SetMap: thumb image is invalid!"},
        {true, false, kSliderTypeProgress, ""},
        {true, true, kSliderTypeSlider, ""},
    };
    // These sliders have no dialog and are never created; SetMap is called directly to check the
    // pictures. A progress bar passes without a thumb, a slider does not.
    for (const Case& c : cases) {
        CxSkinSlider slider;
        if (c.bar)
            slider.SetBarImage(bar);
        if (c.thumb)
            slider.SetThumbImage(thumb);
        slider.SetType(c.type);
        EXPECT_EQ(ThrownMessage([&] { slider.SetMap(); }), c.message);
    }
    CxSkinSlider slider;
    EXPECT_EQ(ThrownMessage([&] { slider.SetThumbOverImage(u"C:\\none.png"); }),
              "CxSkinSlider::SetSkinImage: failed to load skin (C:\\none.png)!");
    EXPECT_EQ(ThrownMessage([&] { slider.SetBarImage(u""); }), "") << "an empty path does nothing";
}

TEST_F(SkinSliderTest, TheDivisorScalesTheRangeOnceAndShowsDecimals)
{
    // Markup's "SmallChange" 0.5 with "Maximum" 50.
    CxSkinSlider* slider = MakeSlider([](CxSkinSlider& s) {
        // The divisor comes before the maximum, which is then given in display units and stored as
        // 50 x 10 = 500. The small change is not scaled: 5 stored units are the 0.5 of the
        // display.
        s.SetValueDivisor(10);
        s.SetSmallChange(5);
        s.SetMaximum(50);
        s.ShowValueTip(TRUE);
    }, RECT{20, 40, 520 + 10, 56});
    // The box is 510 wide, which leaves the thumb 500 pixels of travel for 500 units, so again one
    // pixel is one unit.
    EXPECT_EQ(slider->GetMaximum(), 500);
    CxSkinSlider* fromMarkup = MakeSlider([](CxSkinSlider& s) {
        s.SetValueDivisor(10);
        s.SetMaximum(50);
        s.SetInitialValue(1.5f);
    });
    EXPECT_EQ(fromMarkup->GetPos(), 15.0f) << "markup's value is scaled with the range";
    delete fromMarkup;
    // "SmallChange" 0.000001 with "Maximum" 3000000 and "Minimum" -3000000.
    CxSkinSlider* wide = MakeSlider([](CxSkinSlider& s) {
        s.SetValueDivisor(1000000);
        s.SetMinimum(-3000000);
        s.SetMaximum(3000000);
    });
    // 3000000 x 1000000 is far beyond an int. The result is held at the limit; wrapping round
    // could turn the range upside down.
    EXPECT_EQ(wide->GetMaximum(), 2147483647) << "the scaled range ends at the int range's edge";
    EXPECT_EQ(wide->GetMinimum(), -2147483647 - 1);
    delete wide;
    // SetPos takes display units while GetPos answers in stored ones: 2.5 goes in, 25 comes out.
    EXPECT_TRUE(slider->SetPos(2.5f, FALSE));
    EXPECT_EQ(slider->GetPos(), 25.0f);
    EXPECT_EQ(kx::WideToUtf8(slider->ValueText()), "2.5");
    slider->SetPos(2.0f, TRUE);
    // The qualified call runs CLayerWnd's own SetFocus, whatever a derived class declares under
    // that name.
    slider->CLayerWnd::SetFocus();
    Key(VK_UP);
    // One entry only: neither SetPos above notified the listener, the key did. It went from 20 to
    // 25 in stored units, heard as 2.5.
    EXPECT_EQ(log, std::vector<std::string>{"Level 2.5 final"}) << "the listener hears display units";
    // Over the thumb the tip shows the value, centred 2 pixels above it.
    const RECT t = slider->GetThumbRect();
    // (The first move over an element carries client coordinates.)
    MoveTo(*dialog, 20 + t.right + 20, 48);
    // At stored value 25 the thumb spans 25 to 35 of the slider, so its middle is x 30 there and
    // 50 in the dialog.
    MoveTo(*dialog, 20 + (t.left + t.right) / 2, 48);
    CIntelliTip* tip = slider->GetValueTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(kx::WideToUtf8(tip->GetText()), "2.5");
    RECT shown;
    tip->GetWindowRect(&shown);
    POINT thumbTop{(t.left + t.right) / 2, t.top};
    slider->ElementToScreen(&thumbTop);
    EXPECT_EQ(shown.bottom, thumbTop.y - 2);
    EXPECT_GT(shown.right - shown.left, 16) << "the text's width and 8";
    EXPECT_GT(shown.bottom - shown.top, 8) << "the text's height and 4";
    // One pixel of slack, since both middles are halved in whole numbers.
    EXPECT_LE(std::abs((shown.left + shown.right) / 2 - thumbTop.x), 1);
    EXPECT_TRUE(tip->IsWindowVisible());
    // Dragged, the tip follows with the value.
    Press(*dialog, 20 + (t.left + t.right) / 2, 48);
    // 20 pixels are 20 stored units, four whole small changes: 25 becomes 45, shown as 4.5.
    MoveTo(*dialog, 20 + (t.left + t.right) / 2 + 20, 48);
    ASSERT_EQ(slider->GetValueTip(), tip);
    EXPECT_EQ(kx::WideToUtf8(tip->GetText()), "4.5");
    RECT dragged;
    tip->GetWindowRect(&dragged);
    EXPECT_EQ(dragged.right - dragged.left, shown.right - shown.left);
    // The new text is as wide as the old one, so the tip moves by exactly the thumb's 20 pixels.
    EXPECT_EQ(dragged.left, shown.left + 20);
    Release(*dialog, 20 + (t.left + t.right) / 2 + 20, 48);
    log.clear();
    AdvanceAndPump(1010);
    EXPECT_FALSE(tip->IsWindowVisible()) << "a second after the last show";

    // A divisor of 5 is kept as 1, while 10, 50 and 100 stay as given. Kept as 1 it shows no
    // decimals, 10 shows one, and 50 and 100 show two: 75 / 50 reads "1.50". Without decimals a
    // negative half rounds away from zero, -2.5 to "-3".
    struct Case {
        unsigned divisor;
        unsigned kept;
        float value;
        const char* text;
    } cases[] = {{1, 1, -2.5f, "-3"}, {5, 1, 7.4f, "7"}, {10, 10, 25, "2.5"}, {100, 100, 1234, "12.34"},
                 {50, 50, 75, "1.50"}};
    for (const Case& c : cases) {
        CxSkinSlider s;
        s.SetValueDivisor(c.divisor);
        EXPECT_EQ(s.GetValueDivisor(), c.kept);
        s.SetBarImage(bar);
        s.SetThumbImage(thumb);
        s.SetRange(-1000, 10000);
        // The case holds the stored value. SetPos multiplies by the divisor, so it is divided out
        // first: 1234 goes in as 12.34 and is stored as 1234 again.
        s.SetPos(c.value / static_cast<float>(c.kept), FALSE);
        EXPECT_EQ(kx::WideToUtf8(s.ValueText()), c.text) << "divisor " << c.divisor;
    }
}

TEST_F(SkinSliderTest, ADragSnapsToWholeSmallChangesFromTheValue)
{
    CxSkinSlider* slider = MakeSlider([](CxSkinSlider& s) { s.SetSmallChange(5); });
    slider->SetPos(50, FALSE);
    PressAt(At(kTravelLeft + 50));
    struct Step {
        int x;  // the pointer over that value
        // Each move is measured from the current value and rounded to the nearest number of steps
        // of 5. From 50, x 52 is 0.4 of a step and stays, x 53 is 0.6 and gives 55. From 60, x 47
        // is -2.6 steps, so three down to 45.
        float value;
    } steps[] = {{52, 50}, {48, 50}, {53, 55}, {55, 55}, {58, 60}, {47, 45}, {46, 45}, {42, 40}};
    for (const Step& s : steps) {
        MoveAt(At(kTravelLeft + s.x));
        EXPECT_EQ(slider->GetPos(), s.value) << "pointer at " << s.x;
    }
    ReleaseAt(At(kTravelLeft + 42));
    // Moves that snap to the value already held (52, 48, 55 and 46) log nothing. The release adds
    // its final entry even though the value is the last one dragged to.
    EXPECT_EQ(log, (std::vector<std::string>{"Level 55 drag", "Level 60 drag", "Level 45 drag", "Level 40 drag",
                                             "Level 40 final"}));
}

TEST_F(SkinSliderTest, KeysStepByTicksTheSmallChangeOrAHundredth)
{
    // With ticks the step is a distance and not a destination: the gap from the nearest tick to
    // its neighbour is added to the value, so 12 goes to 52 and not to the tick at 50. Home is not
    // a stepping key here and leaves the value alone.
    struct Case {
        std::vector<int> ticks;
        int smallChange, max;
        float from;
        UINT key;
        float to;
    } cases[] = {
        {{0, 10, 50}, 0, 100, 12, VK_UP, 52},    // nearest 10, the next 50: +40
        {{0, 10, 50}, 0, 50, 12, VK_RIGHT, 50},  // clamped to the maximum
        {{0, 10, 50}, 0, 100, 12, VK_DOWN, 2},   // nearest 10, the one before 0
        {{0, 10, 50}, 7, 100, 55, VK_UP, 62},    // no tick after the last: the small change
        {{}, 7, 100, 50, VK_LEFT, 43},
        {{}, 0, 1000, 50, VK_UP, 60},  // a hundredth of the range
        {{}, 0, 100, 50, VK_HOME, 50},
    };
    for (const Case& c : cases) {
        CxSkinSlider* slider = MakeSlider([&](CxSkinSlider& s) {
            s.SetTicks(c.ticks);
            s.SetSmallChange(c.smallChange);
            s.SetMaximum(c.max);
        });
        slider->SetPos(c.from, FALSE);
        slider->CLayerWnd::SetFocus();
        Key(c.key);
        EXPECT_EQ(slider->GetPos(), c.to) << "from " << c.from << " key " << c.key;
        EXPECT_EQ(slider->GetValueTip(), nullptr) << "keys leave no tip";
        delete slider;
    }
}

TEST_F(SkinSliderTest, PressesGrabTheThumbPageOnTheBarOrDoNothing)
{
    // The bar is 8 high in the 16-high slider: rows 4..11; paging reaches
    // 2 pixels beyond it.
    struct Case {
        // Relative to the slider. At value 50 the thumb covers x 50..59 over the full height;
        // outside it the press pages in rows 2..13, the bar and 2 pixels either side.
        POINT at;
        bool drags;
        float value;
    } cases[] = {
        {{55, 8}, true, 50},     // the thumb
        {{55, 0}, true, 50},     // the thumb, above the bar
        {{90, 8}, false, 51},    // the bar: one page up
        {{90, 13}, false, 51},   // 2 below the bar
        {{90, 14}, false, 50},   // 3 below: nothing
        {{20, 2}, false, 49},    // 2 above, left of the thumb: a page down
    };
    for (const Case& c : cases) {
        log.clear();
        CxSkinSlider* slider = MakeSlider();
        slider->SetPos(50, FALSE);
        PressAt(At(c.at.x, c.at.y));
        EXPECT_EQ(slider->IsDragging() != FALSE, c.drags) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(slider->GetPos(), c.value) << c.at.x << ", " << c.at.y;
        EXPECT_EQ(dialog->GetFocusElement(), slider) << "every press takes the focus";
        // Released before the slider is deleted, so the next case starts with the button up.
        ReleaseAt(At(c.at.x, c.at.y));
        delete slider;
    }
}

TEST_F(SkinSliderTest, HoldingOnTheBarPagesAtOnceThenAfterTheDelayThenEvery100ms)
{
    kx::win32::SetKeyboardDelay(1);
    CxSkinSlider* slider = MakeSlider([](CxSkinSlider& s) { s.SetSmallChange(10); });
    slider->SetPos(0, FALSE);
    // Moves the clock on to a whole second: from 12340 ms it advances 660, and from an exact
    // second a full 1000.
    AdvanceAndPump(1000 - static_cast<unsigned>(Now() % 1000), 1);
    handler->timed = true;
    handler->start = Now();
    // Towards x 100: the thumb's centre (value + 5) passes it at 100.
    PressAt(At(kTravelLeft + 95));
    // The last page comes at 1300 ms. The remaining 700 would show any page that came after it.
    AdvanceAndPump(2000, 1);
    ReleaseAt(At(kTravelLeft + 95));
    std::vector<std::string> want{"Level 10 final at 0", "Level 20 final at 500"};
    // Eight more pages, 30 at 600 ms up to 100 at 1300. At value 90 the centre is x 95, still
    // short of the pointer at x 100, so one more page follows.
    for (int value = 30, at = 600; value <= 100; value += 10, at += 100)
        want.push_back("Level " + std::to_string(value) + " final at " + std::to_string(at));
    EXPECT_EQ(log, want);
    EXPECT_EQ(slider->GetRepeatPhase(), CxSkinSlider::kRepeatIdle) << "stopped where the thumb met the pointer";
}

TEST_F(SkinSliderTest, AnEmptyRangeOrTravelIgnoresInputAndDividesByNothing)
{
    // As wide as the slider itself, so 110 - 110 leaves the thumb no pixel to travel.
    const std::u16string wideThumb = WriteSolidPicture("wide-thumb", 110, 16, 0xFFE0E0E0);
    struct Case {
        const char* name;
        int min, max;
        bool wide;
        int orientation;
        int type;
    } cases[] = {
        {"an empty range", 10, 10, false, kSliderHorizontal, kSliderTypeSlider},
        {"a reversed range", 30, 10, false, kSliderHorizontal, kSliderTypeSlider},
        {"no travel", 0, 100, true, kSliderHorizontal, kSliderTypeSlider},
        {"an empty vertical range", 5, 5, false, kSliderVertical, kSliderTypeSlider},
        {"a progress bar", 0, 100, false, kSliderHorizontal, kSliderTypeProgress},
    };
    for (const Case& c : cases) {
        log.clear();
        CxSkinSlider* slider = MakeSlider([&](CxSkinSlider& s) {
            s.SetMinimum(c.min);
            s.SetMaximum(c.max);
            s.SetOrientation(c.orientation);
            s.SetType(c.type);
            if (c.wide)
                s.SetThumbImage(wideThumb);
        });
        // Whether this is accepted differs with the range and is not checked; the value it leaves
        // is what the input below must not change.
        slider->SetPos(7, TRUE);
        const float before = slider->GetPos();
        // Painting has to cope with the empty range or travel too, so each case is drawn before it
        // gets input.
        dialog->Redraw(TRUE);
        PressAt(At(40, 8));
        MoveAt(At(80, 8));
        ReleaseAt(At(80, 8));
        slider->CLayerWnd::SetFocus();
        Key(VK_RIGHT);
        Key(VK_UP);
        EXPECT_EQ(slider->GetPos(), before) << c.name;
        EXPECT_TRUE(log.empty()) << c.name << ": " << (log.empty() ? "" : log.front());
        // With nothing to divide, the thumb's centre rests at the start of the travel, its left
        // edge half a thumb before it.
        if (c.min >= c.max && c.orientation == kSliderHorizontal) {
            EXPECT_EQ(slider->GetThumbRect().left, slider->GetTravelRect().left - 5) << c.name;
        }
        delete slider;
    }
}

TEST_F(SkinSliderTest, ADragEndedByDeactivationSendsOneFinalNotification)
{
    CxSkinSlider* slider = MakeSlider();
    slider->SetPos(50, FALSE);
    PressAt(At(kTravelLeft + 50));
    MoveAt(At(kTravelLeft + 60));
    auto other = MakeDialog(60, 60);
    other->SetActiveWindow();
    // The drag ends through the messages that the activation causes, so they are handled before it
    // is checked.
    PumpUi();
    EXPECT_FALSE(slider->IsDragging());
    // The button comes up after the drag is already over. It must not add a second final entry.
    ReleaseAt(At(kTravelLeft + 60));
    EXPECT_EQ(log, (std::vector<std::string>{"Level 60 drag", "Level 60 final"}));
}

TEST_F(SkinSliderTest, DestroyedWhilePagingNothingFollows)
{
    kx::win32::SetKeyboardDelay(0);
    CxSkinSlider* slider = MakeSlider([](CxSkinSlider& s) { s.SetSmallChange(1); });
    slider->SetPos(0, FALSE);
    PressAt(At(kTravelLeft + 95));
    // Setting 0 is the shortest keyboard delay, about 250 ms on Windows, so after 400 ms the
    // slider is in its 100 ms repeats.
    AdvanceAndPump(400, 1);
    ASSERT_EQ(slider->GetRepeatPhase(), CxSkinSlider::kRepeating);
    const size_t pages = log.size();
    // A tick posted and not yet handled when the slider goes.
    kx::win32::AdvanceClock(100);
    delete slider;
    AdvanceAndPump(1000, 1);
    // The press left the button down and there is no slider to release it on, so it is raised as
    // plain input.
    kx::win32::InputMouseButton(kx::win32::MouseButton::Left, false);
    PumpUi();
    EXPECT_EQ(log.size(), pages);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("off the UI thread"), std::string::npos) << line;
}

TEST_F(SkinSliderTest, BarFillAndThumbPaintEnabledDisabledAndUpright)
{
    const std::u16string upBar = WriteSolidPicture("up-bar", 8, 80, 0xFF404040);
    const std::u16string upFill = WriteSolidPicture("up-fill", 8, 80, 0xFFE08020);
    const std::u16string gradientThumb = WritePicture("gradient-thumb", 10, 16, Gradient);
    // The setup replaces the fixture's plain thumb with a gradient one, which would show a thumb
    // painted shifted or turned over.
    MakeSlider([&](CxSkinSlider& s) { s.SetThumbImage(gradientThumb); }, RECT{10, 10, 120, 26})->SetPos(40, FALSE);
    CxSkinSlider* disabled = MakeSlider([&](CxSkinSlider& s) { s.SetThumbImage(gradientThumb); },
                                        RECT{10, 40, 120, 56});
    disabled->SetPos(70, FALSE);
    disabled->SetEnabled(FALSE);
    // The upright slider swaps the measures: a thumb 10 high in a box 90 high travels 80 pixels,
    // the height of its bar.
    MakeSlider([&](CxSkinSlider& s) {
        s.SetOrientation(kSliderVertical);
        s.SetBarImage(upBar);
        s.SetBarFillImage(upFill);
        s.SetThumbImage(WriteSolidPicture("up-thumb", 16, 10, 0xFFE0E0E0));
    }, RECT{150, 10, 166, 100})->SetPos(25, FALSE);
    dialog->Redraw(TRUE);
    EXPECT_TRUE(kx::drawtest::MatchesGolden(PresentedPicture(dialog->GetSafeHwnd()), "skin_sliders", 8, 20));
}

}  // namespace
