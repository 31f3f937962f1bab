// The skin dialog driven by scripted input on the desktop: dragging, press
// and release, hover, locked input, keys, element messages, and the
// references an element takes with it when it leaves.
#include "support/SkinTestSupport.h"

#include "skin/SkinPanel.h"
#include "skin/SkinToolTip.h"

#include <functional>

using namespace kx::skintest;
using kx::win32::MouseButton;

namespace {

// Feeds mouse, keyboard and window events to real skin dialogs and checks what comes out. A test
// typically builds a dialog with MakeDialog, attaches probes that append strings to a log, injects
// input, pumps the messages and compares the log with the exact sequence expected. A local log is
// declared before its dialog, because probes still write their destruction to it while the dialog
// goes down. Where the log can't tell, the dialog is asked for its capture, focus and hovered
// element.
class SkinDialogTest : public SkinDesktop {};

// Callers add client offsets straight to this corner to get screen points, which holds while the
// client area starts at the window's own corner.
POINT WindowOrigin(CxSkinDialog& dialog)
{
    RECT r;
    dialog.GetWindowRect(&r);
    return POINT{r.left, r.top};
}

TEST_F(SkinDialogTest, APressOnEmptyBackgroundDragsOnlyAMovableWindow)
{
    for (BOOL movable : {TRUE, FALSE}) {
        std::vector<std::string> log;
        auto dialog = MakeDialog(200, 120);
        dialog->SetMovable(movable);
        AddProbe(dialog.get(), &log, "p", RECT{100, 40, 180, 100});
        const POINT before = WindowOrigin(*dialog);
        Press(*dialog, 20, 20);
        // The press was at client (20, 20), so this target is 30 right and 15 down of it. It is a
        // fixed screen point computed from `before`, so a window that moves under the pointer
        // can't shift it.
        kx::win32::InputMouseMove(before.x + 20 + 30, before.y + 20 + 15);
        PumpUi();
        kx::win32::InputMouseButton(MouseButton::Left, false);
        PumpUi();
        const POINT after = WindowOrigin(*dialog);
        EXPECT_EQ(after.x - before.x, movable ? 30 : 0) << movable;
        EXPECT_EQ(after.y - before.y, movable ? 15 : 0) << movable;
        // In the fixed window the pointer ends at client (50, 35), still left of the probe at x =
        // 100, so no move is logged there either.
        EXPECT_TRUE(log.empty()) << "the background press reaches no element";
        // A press on an element never drags.
        Press(*dialog, 120, 50);
        // Counted from `after`, since the movable window has already shifted. The press at (120,
        // 50) is inside the probe and this goes 30 right and 20 down, enough to show a drag.
        kx::win32::InputMouseMove(after.x + 150, after.y + 70);
        PumpUi();
        kx::win32::InputMouseButton(MouseButton::Left, false);
        PumpUi();
        EXPECT_EQ(WindowOrigin(*dialog).x, after.x);
    }
}

TEST_F(SkinDialogTest, PressMoveOutAndReleaseGivesUpThenLeave)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 120);
    CProbeCtrl* probe = AddProbe(dialog.get(), &log, "p", RECT{10, 10, 60, 60});
    Press(*dialog, 20, 20);
    EXPECT_EQ(dialog->GetCaptureElement(), probe);
    EXPECT_EQ(dialog->GetFocusElement(), probe);
    MoveTo(*dialog, 100, 80);
    // 100 - 10 = 90, although the pointer is now outside the probe's 10..60.
    EXPECT_EQ(probe->lastPoint.x, 90) << "moves go to the capture element, relative to it";
    log.clear();
    Release(*dialog, 100, 80);
    // Release brings a move of its own before the button goes up. The leave has to come last: the
    // element sees the end of its press before it loses the pointer.
    EXPECT_EQ(log, (std::vector<std::string>{"p:move", "p:up", "p:leave"}));
    EXPECT_EQ(probe->lastPoint.y, 70);
    EXPECT_EQ(dialog->GetCaptureElement(), nullptr);
    // A release inside leaves nothing.
    Press(*dialog, 20, 20);
    log.clear();
    // The raw button call adds no move, unlike Release above, so one entry is the whole log.
    kx::win32::InputMouseButton(MouseButton::Left, false);
    PumpUi();
    EXPECT_EQ(log, (std::vector<std::string>{"p:up"}));
}

TEST_F(SkinDialogTest, LockedInputSwallowsTheMouseButNotKeys)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 120);
    AddProbe(dialog.get(), &log, "p", RECT{10, 10, 60, 60});
    Click(*dialog, 20, 20);  // takes the focus
    dialog->SetInputLocked(TRUE);
    log.clear();
    Click(*dialog, 30, 30);
    MoveTo(*dialog, 40, 40);
    Wheel(*dialog, 40, 40, -120);
    Key('A');
    // 65 is the key code of 'A'. The click, the move and the wheel left no entry, and the key
    // still found the element focused before the lock.
    EXPECT_EQ(log, (std::vector<std::string>{"p:key 65"}));
    dialog->SetInputLocked(FALSE);
    log.clear();
    // One pixel on from the last point, so it is a real movement. A single entry also shows that
    // the swallowed input is dropped, not replayed on unlocking.
    MoveTo(*dialog, 41, 41);
    EXPECT_EQ(log, (std::vector<std::string>{"p:move"}));
}

TEST_F(SkinDialogTest, HoverLeavesAnEnabledElementForADisabledOneAndTheWindow)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 120);
    CProbeCtrl* on = AddProbe(dialog.get(), &log, "on", RECT{10, 10, 60, 60});
    // The two probes share the edge x = 60, so the pointer can pass from one to the other without
    // crossing background.
    CProbeCtrl* off = AddProbe(dialog.get(), &log, "off", RECT{60, 10, 110, 60});
    off->SetEnabled(FALSE, FALSE);
    MoveTo(*dialog, 20, 20);
    EXPECT_EQ(on->lastPoint.x, 20) << "the first move over a newly hovered element is in client coordinates";
    MoveTo(*dialog, 25, 20);
    // 25 - 10 = 15: from the second move on, the point is relative to the element's left edge.
    EXPECT_EQ(on->lastPoint.x, 15);
    MoveTo(*dialog, 70, 20);
    // The disabled element logs nothing, and it doesn't become the hovered element either: leaving
    // `on` for it counts as hovering nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"on:move", "on:move", "on:leave"}));
    EXPECT_EQ(dialog->GetHoveredElement(), nullptr);
    MoveTo(*dialog, 30, 20);
    EXPECT_EQ(dialog->GetHoveredElement(), on);
    log.clear();
    kx::win32::InputMouseMove(5, 5);  // off the window
    PumpUi();
    EXPECT_EQ(log, (std::vector<std::string>{"on:leave"}));
    EXPECT_EQ(dialog->GetHoveredElement(), nullptr);
}

// A modal skinned dialog that presses its keys from a timer, once it is up.
class CKeyedDialog : public CxSkinDialog {
public:
    CKeyedDialog() : CxSkinDialog(kTestTemplate) {}
    std::vector<std::string> log;
    CProbeCtrl* probe = nullptr;
    // Runs before the modal loop handles input, so it can prepare the probe but not press keys;
    // that is left to the timer. The surface gets its size before Create(), and the probe is added
    // after it.
    BOOL OnInitDialog() override
    {
        CxSkinDialog::OnInitDialog();
        SetSurfaceWidth(100);
        SetSurfaceHeight(60);
        Create();
        probe = AddProbe(this, &log, "p", RECT{0, 0, 50, 50});
        SetTimer(1, 10);
        return TRUE;
    }
    // Runs in two steps, each a one-shot because the timer is killed first. Timer 1 focuses the
    // probe and queues the keys; timer 2 closes the dialog once those keys have been handled.
    void OnTimer(UINT_PTR id)
    {
        KillTimer(id);
        if (id == 1) {
            SetFocusElement(probe);
            kx::win32::InputKeyPress(VK_RETURN);
            kx::win32::InputKeyPress(VK_ESCAPE);
            SetTimer(2, 10);  // timers come after input
        } else {
            // 42 differs from IDOK (1) and IDCANCEL (2), so DoModal's result tells this ending
            // from one caused by Enter or Escape.
            EndDialog(42);
        }
    }
    // OnTimer is no virtual override; without the message map entry the timer would not reach it
    // and DoModal would not return.
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyedDialog, CxSkinDialog)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(SkinDialogTest, EnterAndEscapeLeaveAModalSkinnedDialogOpen)
{
    CKeyedDialog dialog;
    // The window is destroyed before DoModal returns, which is why the probe's destruction is
    // already in the log.
    EXPECT_EQ(dialog.DoModal(), 42);
    // Enter is kept from every window; Escape goes to the focus element.
    EXPECT_EQ(dialog.log, (std::vector<std::string>{"p:key 27", "p:destroyed"}));
}

// Records the element messages the window procedure handles.
class CElementMessageDialog : public CxSkinDialog {
public:
    CElementMessageDialog() : CxSkinDialog(kTestTemplate) {}
    std::vector<UINT> handled;
    // Records before handing the message on, so a message the base class discards is still seen as
    // having arrived.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // One wider on both sides, so that the neighbours 2024 and 3024 are recorded too although
        // they are no element messages.
        if (message >= kFirstElementMessage - 1 && message <= kLastElementMessage + 1)
            handled.push_back(message);
        return CxSkinDialog::WindowProc(message, wParam, lParam);
    }
};

TEST_F(SkinDialogTest, ElementMessagesReachOnlyAttachedElementsOfTheirWindow)
{
    std::vector<std::string> log;
    CElementMessageDialog dialog;
    dialog.SetSurfaceWidth(100);
    dialog.SetSurfaceHeight(60);
    ASSERT_TRUE(dialog.Create(kTestTemplate));
    dialog.Create();
    CProbeCtrl* live = AddProbe(&dialog, &log, "live", RECT{0, 0, 20, 20});
    CProbeCtrl* freed = AddProbe(&dialog, &log, "freed", RECT{20, 0, 40, 20});
    // Kept as a plain number before the delete, because the test later posts the address of an
    // element that no longer exists.
    const WPARAM freedAddress = reinterpret_cast<WPARAM>(freed);
    delete freed;
    auto other = MakeDialog(50, 50);
    // Alive and attached, but to another window. It shares the log, so a message delivered to it
    // by mistake would show up.
    CProbeCtrl* foreign = AddProbe(other.get(), &log, "foreign", RECT{0, 0, 20, 20});
    log.clear();

    const WPARAM liveAddress = reinterpret_cast<WPARAM>(live);
    // The first two rows are the ends of the element range, the next two lie just outside it. The
    // rest carry addresses that must not be followed: a freed element, an arbitrary number,
    // another window's element, and one byte into this dialog's root.
    const struct {
        UINT message;
        WPARAM wParam;
        bool reaches;
    } cases[] = {
        {2025, liveAddress, true},    {3023, liveAddress, true},
        {2024, liveAddress, false},   {3024, liveAddress, false},
        {2025, freedAddress, false},  {2025, 0x12345678, false},
        {2025, reinterpret_cast<WPARAM>(foreign), false},
        {2025, reinterpret_cast<WPARAM>(dialog.GetRoot()) + 1, false},
    };
    for (const auto& c : cases) {
        log.clear();
        dialog.handled.clear();
        ASSERT_TRUE(dialog.PostMessage(c.message, c.wParam, 7));
        PumpUi();
        const std::vector<std::string> want =
            c.reaches ? std::vector<std::string>{"live:private " + std::to_string(c.message) + " 7"}
                      : std::vector<std::string>{};
        EXPECT_EQ(log, want) << c.message << " " << c.wParam;
        EXPECT_EQ(dialog.handled, std::vector<UINT>{c.message}) << "the framework still handles it";
    }
    // Clearing the log after the call and still finding the entry after the pump shows that the
    // message is posted, not sent.
    EXPECT_TRUE(live->PostMessageToOwner(2030, reinterpret_cast<WPARAM>(live), 9));
    log.clear();
    PumpUi();
    EXPECT_EQ(log, (std::vector<std::string>{"live:private 2030 9"}));
}

TEST_F(SkinDialogTest, AnElementLeavingTheTreeTakesEveryReferenceWithIt)
{
    // Each scenario puts a control into some state and takes it away, by
    // deleting it (attached), or removing its panel first and deleting the
    // panel detached, or removing the panel and adding it back.
    enum class Road { Delete, RemoveThenDelete, RemoveThenAddBack };
    struct Case {
        const char* name;
        Road road;
    } cases[] = {{"deleted attached", Road::Delete},
                 {"removed, deleted detached", Road::RemoveThenDelete},
                 {"removed, added back", Road::RemoveThenAddBack}};
    for (const Case& c : cases) {
        std::vector<std::string> log;
        auto dialog = MakeDialog(200, 120);
        // The panel fills the client area and holds the probe, so removing the panel takes the
        // probe away indirectly, one level down.
        auto* panel = new CxSkinPanel;
        panel->SetLeft(0);
        panel->SetTop(0);
        panel->SetWidth(200);
        panel->SetHeight(120);
        panel->SetParent(dialog.get());
        ASSERT_TRUE(panel->Create());
        auto* probe = new CProbeCtrl(&log, "p", RECT{10, 10, 60, 60}, 0xFF00FF00);
        probe->SetToolTip(u"Tip");
        probe->SetParent(panel);
        ASSERT_TRUE(probe->Create());
        CxSkinToolTip* tip = dialog->GetToolTip();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->GetToolCount(), 1);
        // Hovered with its tip up, then pressed: hover, focus, capture.
        MoveTo(*dialog, 20, 20);
        AdvanceAndPump(600);
        ASSERT_TRUE(tip->IsWindowVisible()) << c.name;
        // The button stays down until after the element has gone, so it leaves while it holds the
        // capture.
        Press(*dialog, 20, 20);
        ASSERT_EQ(dialog->GetCaptureElement(), probe);
        ASSERT_EQ(dialog->GetFocusElement(), probe);

        // The two removal roads do the same here and part further down, where the panel is either
        // deleted or added back.
        switch (c.road) {
        case Road::Delete:
            delete probe;
            break;
        case Road::RemoveThenDelete:
        case Road::RemoveThenAddBack:
            dialog->RemoveChild(panel);
            break;
        }
        EXPECT_EQ(dialog->GetCaptureElement(), nullptr) << c.name;
        EXPECT_EQ(dialog->GetFocusElement(), nullptr) << c.name;
        EXPECT_EQ(dialog->GetHoveredElement(), nullptr) << c.name;
        EXPECT_EQ(tip->GetToolCount(), 0) << c.name;
        EXPECT_EQ(tip->GetCurrentTool(), nullptr) << c.name;
        EXPECT_FALSE(tip->IsWindowVisible()) << c.name;
        // On the Delete road `probe` is a stale address, passed just to be looked up.
        EXPECT_EQ(dialog->FindAttachedElement(probe), nullptr) << c.name;
        // The input that follows finds nothing of it.
        MoveTo(*dialog, 30, 30);
        // Ends the press whose element has left. The key and the 600 ms that follow would expose a
        // leftover focus or a pending tip.
        kx::win32::InputMouseButton(MouseButton::Left, false);
        PumpUi();
        Key('B');
        AdvanceAndPump(600);
        if (c.road == Road::RemoveThenDelete) {
            panel->SetFocus();  // detached: ignored
            EXPECT_EQ(dialog->GetFocusElement(), nullptr);
            // After RemoveChild the panel is no longer in the dialog's tree, so this road has to
            // free it itself.
            panel->DestroyChildren();
            delete panel;
        }
        if (c.road == Road::RemoveThenAddBack) {
            dialog->AddChild(panel);
            EXPECT_EQ(tip->GetToolCount(), 1) << "tools registered again";
            EXPECT_EQ(dialog->FindAttachedElement(probe), probe);
            log.clear();
            MoveTo(*dialog, 21, 21);
            MoveTo(*dialog, 22, 22);
            EXPECT_EQ(log, (std::vector<std::string>{"p:move", "p:move"}));
        }
        if (c.road == Road::Delete) {
            // Still the last entry after the move, the release, the key and the wait: nothing was
            // delivered to the deleted probe.
            EXPECT_EQ(log.back(), "p:destroyed");
        }
    }
}

TEST_F(SkinDialogTest, ADestroyedControlTakesOnlyItsOwnReferences)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(200, 120);
    CProbeCtrl* held = AddProbe(dialog.get(), &log, "held", RECT{10, 10, 60, 60});
    CProbeCtrl* other = AddProbe(dialog.get(), &log, "other", RECT{100, 10, 150, 60});
    other->SetCursor(IDC_ARROW, TRUE);
    // Gives `held` the hover, focus and capture at once, so all three can be seen to survive the
    // deletion of `other`.
    Press(*dialog, 20, 20);
    delete other;
    EXPECT_EQ(dialog->GetFocusElement(), held);
    EXPECT_EQ(dialog->GetCaptureElement(), held);
    EXPECT_EQ(dialog->GetHoveredElement(), held);
    Release(*dialog, 20, 20);
    EXPECT_EQ(log.back(), "held:up");
    // The shared arrow outlives every control.
    EXPECT_NE(::SetCursor(CxSkinCtrl::StandardArrow()), nullptr);
    // 32512 is the id of IDC_ARROW, the cursor `other` asked for before it was deleted.
    EXPECT_EQ(kx::win32::CurrentCursorId(), 32512u);
}

TEST_F(SkinDialogTest, DestructionTearsTheTreeDownBeforeTheHandlerGoes)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(100, 60);
    // The dialog takes the handler over: the test doesn't delete it, and its release is logged
    // during DestroyWindow.
    dialog->SetHandler(new CRecordingHandler(&log));
    AddProbe(dialog.get(), &log, "p", RECT{0, 0, 20, 20});
    dialog->DestroyWindow();
    // In this order an element can still reach the handler while it is being destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"p:destroyed", "handler released"}));
    EXPECT_EQ(dialog->GetToolTip(), nullptr);
}

TEST_F(SkinDialogTest, DeactivationHidesAnAutoHidingWindowAndClearsMouseState)
{
    std::vector<std::string> log;
    auto dialog = MakeDialog(100, 60);
    dialog->SetAutoHide(TRUE);
    AddProbe(dialog.get(), &log, "p", RECT{0, 0, 40, 40});
    // Sets focus and hover first, otherwise the null checks below would pass without any clearing.
    Click(*dialog, 10, 10);
    auto other = MakeDialog(50, 50);
    other->SetActiveWindow();
    PumpUi();
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(dialog->GetFocusElement(), nullptr);
    EXPECT_EQ(dialog->GetHoveredElement(), nullptr);
    EXPECT_EQ(log.back(), "p:leave");
}

// The layout belongs to the thread and outlives the dialog, so the last line puts 0x0409 back for
// later tests. EXPECT_EQ doesn't end a test, so that line is reached even after a mismatch.
TEST_F(SkinDialogTest, ALanguageRequestActivatesTheLayout)
{
    auto dialog = MakeDialog(100, 60);
    dialog->CWnd::SetFocus();
    const HKL french = reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0x040C040C));
    kx::win32::InputLanguageChangeRequest(french, 0);
    PumpUi();
    EXPECT_EQ(::GetKeyboardLayout(0), french);
    ::ActivateKeyboardLayout(reinterpret_cast<HKL>(static_cast<ULONG_PTR>(0x04090409)), 0);
}

}  // namespace
