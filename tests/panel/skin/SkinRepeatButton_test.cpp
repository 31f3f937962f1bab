// The repeat button on the desktop's test clock: the first wait and the
// step from the keyboard settings, which releases click, leaving and
// returning, every click on the user-interface thread, and a button
// destroyed while it is held.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinRepeatButton.h"

using namespace kx::skintest;

namespace {

// Notes each click with the desktop time and whether it came on the
// thread that runs the dialog.
class CTimedHandler : public CRecordingHandler {
public:
    explicit CTimedHandler(std::vector<std::string>* log) : CRecordingHandler(log), m_uiThread(::GetCurrentThreadId())
    {
    }
    BOOL OnClick(const std::u16string& name) override
    {
        const uint64_t ms = kx::win32::ClockNowMicros() / 1000;
        Note("click " + kx::WideToUtf8(name) + " at " + std::to_string(ms) +
             (::GetCurrentThreadId() == m_uiThread ? "" : " off the UI thread"));
        return TRUE;
    }

private:
    DWORD m_uiThread;
};

class SkinRepeatButtonTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        dialog = MakeDialog(200, 100);
        dialog->SetHandler(new CTimedHandler(&log));
        button = new CxSkinRepeatButton;
        Prepare(button, dialog.get(), RECT{20, 20, 60, 50}, u"Up");
        button->SetNormalSkin(WriteSolidPicture("up", 40, 30, 0xFF3060C0));
        ASSERT_TRUE(button->Create());
    }
    void TearDown() override
    {
        dialog.reset();
        kx::win32::SetKeyboardDelay(1);
        kx::win32::SetKeyboardSpeed(31);
        SkinDesktop::TearDown();
    }
    // The time of the press; presses start on a whole second.
    uint64_t PressButton()
    {
        AdvanceAndPump(1000 - static_cast<unsigned>(Now() % 1000), 1);
        Press(*dialog, 30, 30);
        return Now();
    }
    static uint64_t Now() { return kx::win32::ClockNowMicros() / 1000; }
    std::vector<std::string> ClicksAt(uint64_t start, std::initializer_list<uint64_t> offsets)
    {
        std::vector<std::string> clicks;
        for (uint64_t at : offsets)
            clicks.push_back("click Up at " + std::to_string(start + at));
        return clicks;
    }

    std::vector<std::string> log;
    std::unique_ptr<CxSkinDialog> dialog;
    CxSkinRepeatButton* button = nullptr;
};

TEST_F(SkinRepeatButtonTest, HeldItStepsAtTheKeyboardRepeatPace)
{
    struct Case {
        int delay, speed;
        uint64_t wait, step;
    } cases[] = {{0, 0, 250, 400}, {3, 31, 1000, 28}, {1, 10, 500, 280}};
    for (const Case& c : cases) {
        log.clear();
        kx::win32::SetKeyboardDelay(c.delay);
        kx::win32::SetKeyboardSpeed(c.speed);
        const uint64_t start = PressButton();
        // No click at the end of the wait; one per step; none at release.
        AdvanceAndPump(static_cast<unsigned>(c.wait + 3 * c.step + c.step / 2), 1);
        EXPECT_EQ(button->GetRepeatPhase(), CxSkinRepeatButton::kRepeating);
        Release(*dialog, 30, 30);
        EXPECT_EQ(log, ClicksAt(start, {c.wait + c.step, c.wait + 2 * c.step, c.wait + 3 * c.step}))
            << "delay " << c.delay << ", speed " << c.speed;
        EXPECT_EQ(button->GetTimerId(), 0u);
        EXPECT_EQ(button->GetRepeatPhase(), CxSkinRepeatButton::kIdle);
    }
}

TEST_F(SkinRepeatButtonTest, AReleaseWithinTheWaitIsOneClickAndJustAfterItNone)
{
    kx::win32::SetKeyboardDelay(0);
    kx::win32::SetKeyboardSpeed(0);
    uint64_t start = PressButton();
    AdvanceAndPump(240, 1);
    Release(*dialog, 30, 30);
    EXPECT_EQ(log, ClicksAt(start, {240}));
    log.clear();
    // Past the wait (250) but before the first step (650).
    start = PressButton();
    AdvanceAndPump(600, 1);
    Release(*dialog, 30, 30);
    AdvanceAndPump(1000);
    EXPECT_TRUE(log.empty());
    // And the button is armed again for an ordinary click.
    start = PressButton();
    Release(*dialog, 30, 30);
    EXPECT_EQ(log, ClicksAt(start, {0}));
}

TEST_F(SkinRepeatButtonTest, OffTheButtonItStopsAndComingBackDoesNotRestartIt)
{
    kx::win32::SetKeyboardDelay(0);
    kx::win32::SetKeyboardSpeed(0);
    const uint64_t start = PressButton();
    AdvanceAndPump(700, 1);
    MoveTo(*dialog, 150, 80);
    AdvanceAndPump(500, 1);
    EXPECT_EQ(button->GetRepeatPhase(), CxSkinRepeatButton::kIdle) << "the next tick found the cursor outside";
    MoveTo(*dialog, 30, 30);
    AdvanceAndPump(2000, 10);
    Release(*dialog, 30, 30);
    EXPECT_EQ(log, ClicksAt(start, {650}));
}

TEST_F(SkinRepeatButtonTest, PressingAgainReplacesTheRunningTimer)
{
    kx::win32::SetKeyboardDelay(0);
    kx::win32::SetKeyboardSpeed(0);
    PressButton();
    const unsigned first = button->GetTimerId();
    AdvanceAndPump(200, 1);
    button->OnLButtonDown(0, POINT{10, 10});
    EXPECT_NE(button->GetTimerId(), first);
    AdvanceAndPump(100, 1);
    EXPECT_EQ(button->GetRepeatPhase(), CxSkinRepeatButton::kWaiting) << "the first timer's wait is gone";
    AdvanceAndPump(160, 1);
    EXPECT_EQ(button->GetRepeatPhase(), CxSkinRepeatButton::kRepeating);
    Release(*dialog, 30, 30);
}

TEST_F(SkinRepeatButtonTest, DestroyedWhileHeldNothingFollows)
{
    kx::win32::SetKeyboardDelay(0);
    kx::win32::SetKeyboardSpeed(31);
    PressButton();
    AdvanceAndPump(300, 1);
    const size_t clicks = log.size();
    ASSERT_GT(clicks, 0u);
    // A tick posted and not yet handled when the button goes.
    kx::win32::AdvanceClock(28);
    delete button;
    button = nullptr;
    // Ticks already posted are dropped; no timer is left to post more.
    AdvanceAndPump(1000, 1);
    kx::win32::InputMouseButton(kx::win32::MouseButton::Left, false);
    PumpUi();
    EXPECT_EQ(log.size(), clicks);
    for (const std::string& line : log)
        EXPECT_EQ(line.find("off the UI thread"), std::string::npos) << line;
}

}  // namespace
