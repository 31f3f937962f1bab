// The item animation: keyframe tracks, the zoom and fade keyframes applied
// to an element, and the show animation in a dialog (frames, levels,
// presents, the input lock and the queued clicks it drops).
#include "support/SkinTestSupport.h"

#include "skin/ItemAnimation.h"
#include "skin/SkinPanel.h"
#include "win32/screen.h"

#include <cmath>
#include <functional>

using namespace kx::skintest;

namespace {

// A panel that notes, at every paint during an animation, what the
// animation made of it.
class CFrameRecorder : public CxSkinPanel {
public:
    // One painted frame. The scales stay 1 when there is no matrix, so hasMatrix tells an unscaled
    // frame from one without a transformation.
    struct Frame {
        POINT at;
        int level;
        bool hasMatrix;
        float scaleX, scaleY;
    };
    std::vector<Frame> frames;

    // LeaveTree runs here, ahead of the base destructor, while the object still has its own type
    // and the frames vector still exists.
    ~CFrameRecorder() override { LeaveTree(); }
    void Draw(CDC* dc, const RECT* clip) override
    {
        if (IsAnimating()) {
            Frame f{GetPosition(), GetAnimLevel(), GetAnimMatrix() != nullptr, 1, 1};
            if (Gdiplus::Matrix* m = GetAnimMatrix()) {
                // GDI+ fills the six elements as m11, m12, m21, m22, dx, dy, so 0 and 3 are the
                // horizontal and vertical scale of a matrix without rotation or shear.
                Gdiplus::REAL e[6];
                m->GetElements(e);
                f.scaleX = e[0];
                f.scaleY = e[3];
            }
            frames.push_back(f);
        }
        // The frame is noted before the base class paints, so it holds the state this paint starts
        // from.
        CxSkinPanel::Draw(dc, clip);
    }
};

// An element of the root that runs a hook whenever a frame collects the
// elements that want frame redraws; it answers as told.
class CFrameWatcher : public CLayerWnd {
public:
    std::function<void()> hook;
    BOOL wantsRedraw = FALSE;
    ~CFrameWatcher() override { LeaveTree(); }
    BOOL NeedsFrameRedraw() override
    {
        // The hook runs before the answer is read, so it can look at the previous frame's result
        // on the screen or change wantsRedraw for this one.
        if (hook)
            hook();
        return wantsRedraw;
    }
};

// Fully opaque, with three different channels, so a blend with the grey surface can be checked
// channel by channel.
constexpr Gdiplus::ARGB kPanelColour = 0xFFE04020;

class ItemAnimationTest : public SkinDesktop {
protected:
    // A 100 x 80 panel at (20, 20) filled by one probe.
    CFrameRecorder* AddPanel(CxSkinDialog& dialog, std::vector<std::string>* log = nullptr)
    {
        auto* panel = new CFrameRecorder;
        panel->SetLeft(20);
        panel->SetTop(20);
        panel->SetWidth(100);
        panel->SetHeight(80);
        panel->SetParent(&dialog);
        // EXPECT rather than ASSERT, because a fatal gtest assertion needs a function that returns
        // void.
        EXPECT_TRUE(panel->Create());
        AddProbe(panel, log, "probe", RECT{0, 0, 100, 80}, kPanelColour);
        dialog.Redraw(TRUE);
        return panel;
    }
    CFrameWatcher* AddWatcher(CxSkinDialog& dialog)
    {
        auto* watcher = new CFrameWatcher;
        // The empty rectangle gives the watcher no area of its own, so it sits in the tree without
        // covering the panel.
        const RECT none{0, 0, 0, 0};
        watcher->Create(&none, dialog.GetRoot(), 0);
        return watcher;
    }
    // The count is a running total for the window, so the tests take the difference between two
    // readings.
    static unsigned Presents(CxSkinDialog& dialog) { return kx::screen::GetPresentCount(dialog.GetSafeHwnd()); }
    // Shows the panel with the forced fade; answers the pixel at (70, 60)
    // while frame 10 (level 50) is on the screen, which is when the
    // watcher is asked before frame 11.
    DWORD FadeInWatchingHalfway(CxSkinDialog& dialog, CFrameRecorder* panel)
    {
        CFrameWatcher* watcher = AddWatcher(dialog);
        int frame = 0;
        DWORD halfway = 0;
        watcher->hook = [&] {
            // The watcher is asked before a frame is presented, so its 11th call still sees frame
            // 10, whose level is 100 - 5 * 10 = 50.
            if (++frame == 11)
                halfway = PresentedPixel(dialog.GetSafeHwnd(), 70, 60);
        };
        panel->PlayShowAnimation(TRUE);
        // The lambda holds references to locals of this function while the watcher stays in the
        // tree, so it must be dropped before returning; a later frame would otherwise call it with
        // dead references.
        watcher->hook = nullptr;
        return halfway;
    }
};

TEST(KeyframeTrack, ValueBetweenBeforeAfterAndAtTheKeyframes)
{
    // Each case fills a new track and samples it at t. With a single keyframe (0.5, 10) and
    // fallback 2, the line starts at (0, 2), so t = 0.25 gives 2 + 8 * 0.5 = 6. With keyframes at
    // 0.2 and 0.8 added in reverse, t = 0.5 gives 20 + 60 * 0.5 = 50.
    const struct {
        const char* what;
        std::vector<Keyframe> keys;
        float t, fallback, expected;
    } cases[] = {
        {"halfway", {{0, 0}, {1, 100}}, 0.5f, 7, 50},
        {"empty track: the fallback", {}, 0.3f, 7, 7},
        {"before the first: from (0, fallback)", {{0.5f, 10}}, 0.25f, 2, 6},
        {"a first keyframe at 0 is the lower point", {{0, 40}, {1, 60}}, 0.25f, 0, 45},
        {"after the last: flat to 1", {{0.5f, 10}}, 0.75f, 2, 10},
        {"at 1 the last value", {{0, 0}, {0.5f, 10}}, 1, 2, 10},
        {"t above 1 is clamped", {{0, 0}, {1, 100}}, 3, 0, 100},
        {"t below 0 is clamped", {{0, 20}, {1, 100}}, -1, 0, 20},
        {"added out of order, kept sorted", {{0.8f, 80}, {0.2f, 20}}, 0.5f, 0, 50},
    };
    for (const auto& c : cases) {
        KeyframeTrack track;
        for (const Keyframe& k : c.keys)
            track.Add(k.time, k.value);
        EXPECT_FLOAT_EQ(track.ValueAt(c.t, c.fallback), c.expected) << c.what;
    }
}

TEST(KeyframeTrack, ASecondKeyframeAtATimeReplacesTheFirstAndTimesOutside0To1AreIgnored)
{
    KeyframeTrack track;
    track.Add(0.5f, 1);
    track.Add(0.5f, 2);
    track.Add(-0.01f, 5);
    track.Add(1.01f, 5);
    // NaN compares false with everything, so a plain test for below 0 or above 1 would let it
    // through and spoil the sorted order.
    track.Add(std::nanf(""), 5);
    // Fatal, because the next line indexes the first keyframe.
    ASSERT_EQ(track.Keyframes().size(), 1u);
    EXPECT_EQ(track.Keyframes()[0].value, 2);
}

TEST(ItemAnimationStyles, AnUnknownStyleKeepsTheFrameCountAndBuildsNothing)
{
    // The frame count is static and outlives a test, so it is put at a known 20 first. Selecting
    // kStyleNone below then has something to leave alone.
    CItemAnimation::SelectStyle(CItemAnimation::kModeShow, CItemAnimation::kStyleFade);
    ASSERT_EQ(CItemAnimation::GetFrameCount(), 20);
    CLayerWnd element;
    CItemAnimation animation;
    animation.AttachElement(&element);
    CItemAnimation::SelectStyle(CItemAnimation::kModeHide, CItemAnimation::kStyleNone);
    CItemAnimation::BuildKeyframes(&animation, CItemAnimation::kModeHide, CItemAnimation::kStyleNone);
    EXPECT_EQ(CItemAnimation::GetFrameCount(), 20);
    const ItemAnimationTracks& k = animation.Tracks();
    for (const KeyframeTrack* track : {&k.positionX, &k.positionY, &k.rotation, &k.scaleY, &k.scaleX, &k.shearY,
                                       &k.shearX, &k.offsetX, &k.offsetY, &k.ratio})
        EXPECT_TRUE(track->IsEmpty());
    CItemAnimation::SelectStyle(CItemAnimation::kModeShow, CItemAnimation::kStyleZoom);
    EXPECT_EQ(CItemAnimation::GetFrameCount(), 7);
}

// The zoom on a 100 x 50 element at (10, 20), frame by frame.
TEST(ItemAnimationStyles, ZoomGrowsFromTheCentreAndAHideEndsInvisibleAtItsPlaceUnscaled)
{
    for (const int mode : {CItemAnimation::kModeShow, CItemAnimation::kModeHide}) {
        CLayerWnd element;
        const RECT place{10, 20, 110, 70};
        element.Create(&place, nullptr, 0);
        // The element starts in the state opposite to the one the animation ends in: hidden for a
        // show, visible for a hide.
        element.SetVisible(mode == CItemAnimation::kModeHide, FALSE);
        CItemAnimation animation;
        animation.AttachElement(&element);
        animation.SetStyle(CItemAnimation::kStyleZoom);
        animation.SetMode(mode);
        // SelectStyle sets the shared frame count, while BuildKeyframes fills the tracks of this
        // one animation. Apply then needs the element attached and the tracks built.
        CItemAnimation::SelectStyle(mode, CItemAnimation::kStyleZoom);
        CItemAnimation::BuildKeyframes(&animation, mode, CItemAnimation::kStyleZoom);
        for (int i = 1; i <= 7; ++i) {
            animation.Apply(static_cast<float>(i) / 7);
            // The keyframes stop at 5/7 (a hide repeats that one at 0.99);
            // the frame at 6/7 lies between it and 1 (or 0.99).
            double c = i == 7 ? 1 : std::min(i, 5) / 7.0;
            // A hide runs the same scale downwards: frame 2 gives 1 - 2/7 = 5/7, and frames 5 and
            // 6 both give 2/7. Frame 7 is left out because it ends at scale 1 in both modes.
            if (mode == CItemAnimation::kModeHide && i < 7)
                c = 1 - c;
            if (mode == CItemAnimation::kModeShow && i == 6)
                c = (5 / 7.0 + 1) / 2;
            Gdiplus::REAL e[6];
            animation.GetFrameMatrix()->GetElements(e);
            EXPECT_NEAR(e[0], c, 1e-5) << mode << " frame " << i;
            EXPECT_NEAR(e[3], c, 1e-5) << mode << " frame " << i;
            // The element points at the animation's own matrix, not at a copy.
            EXPECT_EQ(element.GetAnimMatrix(), animation.GetFrameMatrix());
            const POINT at = element.GetPosition();
            // The offset is half of the size lost, which keeps the centre still. At c = 3/7 the
            // width is about 42.9 and x about 38.6; positions are whole pixels, hence the
            // tolerance of 1.
            EXPECT_NEAR(at.x, 10 + (100 - 100 * c) / 2, 1.0) << mode << " frame " << i;
            EXPECT_NEAR(at.y, 20 + (50 - 50 * c) / 2, 1.0) << mode << " frame " << i;
            EXPECT_EQ(element.IsVisible(), mode == CItemAnimation::kModeShow || i < 7) << mode << " frame " << i;
        }
        EXPECT_EQ(element.GetPosition().x, 10);
        EXPECT_EQ(element.GetPosition().y, 20);
    }
}

TEST(ItemAnimationStyles, FadeLevelsShowFromAlmostTransparentAndHideBackToZero)
{
    std::vector<int> show, hide;
    // The level counts transparency: 95 is almost invisible and 0 is opaque.
    for (int i = 19; i >= 0; --i)
        show.push_back(5 * i);  // 95, 90, ... 5, 0
    for (int i = 1; i <= 18; ++i)
        hide.push_back(5 * i);  // 5 ... 90, held at 0.99, then 0
    hide.push_back(90);
    // Level 0 is opaque, so it has to come together with hiding the element in frame 20. A frame
    // still visible at this level would flash the element at full strength.
    hide.push_back(0);
    const struct {
        int mode;
        const std::vector<int>* levels;
    } cases[] = {{CItemAnimation::kModeShow, &show}, {CItemAnimation::kModeHide, &hide}};
    for (const auto& c : cases) {
        CLayerWnd element;
        element.SetVisible(c.mode == CItemAnimation::kModeHide, FALSE);
        CItemAnimation animation;
        animation.AttachElement(&element);
        animation.SetStyle(CItemAnimation::kStyleFade);
        animation.SetMode(c.mode);
        CItemAnimation::SelectStyle(c.mode, CItemAnimation::kStyleFade);
        CItemAnimation::BuildKeyframes(&animation, c.mode, CItemAnimation::kStyleFade);
        std::vector<int> levels;
        for (int i = 1; i <= CItemAnimation::GetFrameCount(); ++i) {
            // The divisor is the fade's frame count, so the last step lands exactly on time 1.
            animation.Apply(static_cast<float>(i) / 20);
            levels.push_back(element.GetAnimLevel());
            EXPECT_EQ(element.IsVisible(), c.mode == CItemAnimation::kModeShow || i < 20) << i;
        }
        EXPECT_EQ(levels, *c.levels) << c.mode;
        EXPECT_EQ(element.GetAnimMatrix(), nullptr) << "a fade builds no matrix";
    }
}

TEST_F(ItemAnimationTest, AForcedShowOfAHiddenPanelFadesInTwentyFramesOnePresentEach)
{
    auto dialog = MakeDialog(200, 150);
    CFrameRecorder* panel = AddPanel(*dialog);
    panel->SetVisible(FALSE, TRUE);
    // Read after the panel is hidden, so that presents made by the setup stay out of the
    // difference.
    const unsigned before = Presents(*dialog);
    const DWORD halfway = FadeInWatchingHalfway(*dialog, panel);
    EXPECT_EQ(Presents(*dialog) - before, 20u);
    std::vector<int> levels;
    for (const auto& f : panel->frames)
        levels.push_back(f.level);
    std::vector<int> expected;
    for (int i = 19; i >= 0; --i)
        expected.push_back(5 * i);
    EXPECT_EQ(levels, expected) << "visible from the first frame, a paint each";
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(panel->GetShowAnimStyle(), CItemAnimation::kStyleFade) << "kept for the later hide";
    EXPECT_FALSE(panel->IsAnimating());
    EXPECT_EQ(panel->GetAnimMatrix(), nullptr);
    // Half the panel's colour over the plain grey surface.
    EXPECT_NEAR(kx::drawtest::Red(halfway), (0xE0 + 0x80) / 2, 3);
    EXPECT_NEAR(kx::drawtest::Green(halfway), (0x40 + 0x80) / 2, 3);
    EXPECT_NEAR(kx::drawtest::Blue(halfway), (0x20 + 0x80) / 2, 3);
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 70, 60), kPanelColour) << "opaque at the end";

    // An element that asks for frame redraws is repainted (and presented)
    // on every frame besides.
    AddWatcher(*dialog)->wantsRedraw = TRUE;
    const unsigned second = Presents(*dialog);
    panel->PlayShowAnimation(TRUE);
    // Twenty frames with two presents each, one for the animation and one for the watcher's
    // redraw. The panel is already visible here, and a forced show still runs in full.
    EXPECT_EQ(Presents(*dialog) - second, 40u);
}

// The composition of an unturned panel is opaque whatever its transparency
// (that only dims its background picture), so a fade takes it from the
// level's transparency to opaque alike.
TEST_F(ItemAnimationTest, AFadeScalesTheOpacityThePanelShowsUnanimated)
{
    // Both transparencies must give the same halfway pixel. If the fade also applied the panel's
    // own transparency, the run with 60 would come out closer to grey.
    for (const int transparency : {0, 60}) {
        auto dialog = MakeDialog(200, 150);
        CFrameRecorder* panel = AddPanel(*dialog);
        panel->SetTransparency(transparency);
        panel->SetVisible(FALSE, TRUE);
        const DWORD halfway = FadeInWatchingHalfway(*dialog, panel);
        EXPECT_NEAR(kx::drawtest::Red(halfway), (0xE0 + 0x80) / 2, 3) << transparency;
        EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 70, 60), kPanelColour) << transparency;
    }
}

TEST_F(ItemAnimationTest, AZoomHideShrinksToTheCentreAndLeavesThePanelHiddenInPlace)
{
    auto dialog = MakeDialog(200, 150);
    CFrameRecorder* panel = AddPanel(*dialog);
    // The hide below is not forced to a style, so it plays the one stored on the panel.
    panel->SetShowAnimStyle(CItemAnimation::kStyleZoom);
    const unsigned before = Presents(*dialog);
    panel->PlayShowAnimation(FALSE);
    EXPECT_EQ(Presents(*dialog) - before, 7u);
    // One paint fewer than presents: the last frame presents the surface without the panel. Fatal,
    // so that the loop checks the expected number of frames.
    ASSERT_EQ(panel->frames.size(), 6u) << "the seventh frame hides it";
    for (size_t i = 0; i < panel->frames.size(); ++i) {
        const auto& f = panel->frames[i];
        // Index 0 is frame 1, at scale 6/7. Frames 5 and 6 both stay at 2/7, where x is about 20 +
        // 71.4 / 2 = 55.7 and y about 48.6.
        const double c = 1 - std::min<double>(static_cast<double>(i + 1), 5) / 7;
        EXPECT_TRUE(f.hasMatrix);
        EXPECT_NEAR(f.scaleX, c, 1e-5) << i;
        EXPECT_NEAR(f.at.x, 20 + (100 - 100 * c) / 2, 1.0) << i;
        EXPECT_NEAR(f.at.y, 20 + (80 - 80 * c) / 2, 1.0) << i;
    }
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(panel->GetPosition().x, 20);
    EXPECT_EQ(panel->GetPosition().y, 20);
    EXPECT_EQ(panel->GetAnimMatrix(), nullptr);
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 70, 60), 0xFF808080u) << "gone from the surface";
}

TEST_F(ItemAnimationTest, WithoutAStyleAHideOnlyRedrawsForTheLastFrameCountAndHides)
{
    auto dialog = MakeDialog(200, 150);
    CFrameRecorder* panel = AddPanel(*dialog);
    // Leaves the shared frame count at 7. The panel has no style to set a count of its own, so
    // without this line the number of presents would depend on whichever animation ran before.
    CItemAnimation::SelectStyle(CItemAnimation::kModeShow, CItemAnimation::kStyleZoom);
    const unsigned before = Presents(*dialog);
    panel->PlayShowAnimation(FALSE);
    EXPECT_EQ(Presents(*dialog) - before, 7u);
    for (const auto& f : panel->frames) {
        EXPECT_FALSE(f.hasMatrix);
        EXPECT_EQ(f.level, 0);
        EXPECT_EQ(f.at.x, 20);
    }
    EXPECT_FALSE(panel->IsVisible());
}

TEST_F(ItemAnimationTest, InputIsLockedDuringARunAndClicksQueuedMeanwhileReachNoElement)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 150);
    CFrameRecorder* panel = AddPanel(*dialog, &log);
    // The pointer is put inside the probe, which covers (20, 20) to (120, 100), so a queued click
    // that got through would show up in the log.
    MoveTo(*dialog, 50, 50);
    CFrameWatcher* watcher = AddWatcher(*dialog);
    BOOL lockedDuring = FALSE;
    watcher->hook = [&] {
        // The hook runs again on later frames; once the lock has been seen, no further click is
        // queued.
        if (lockedDuring)
            return;
        lockedDuring = dialog->IsInputLocked();
        kx::win32::InputMouseButton(kx::win32::MouseButton::Left, true);
        kx::win32::InputMouseButton(kx::win32::MouseButton::Left, false);
    };
    panel->PlayShowAnimation(TRUE);
    EXPECT_TRUE(lockedDuring);
    EXPECT_FALSE(dialog->IsInputLocked());
    // Pumping after the run gives a click still in the queue its chance to arrive, so the zero
    // below means that it was dropped and not just waiting.
    PumpUi();
    EXPECT_EQ(std::count(log.begin(), log.end(), "probe:down"), 0);
    watcher->hook = nullptr;
    // A press too soon after the queued one could count as the second half of a double click and
    // not arrive as a plain button down.
    AdvanceAndPump(1000);  // past the double-click time
    Click(*dialog, 50, 50);
    EXPECT_EQ(std::count(log.begin(), log.end(), "probe:down"), 1) << "clicks after the run arrive";
}

}  // namespace
