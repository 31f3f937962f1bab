// Check boxes and radio buttons under scripted input: the check state
// flips before the handler hears of the click, a group is selected by name
// within its handler's scope, a checked radio button takes clicks only with
// repeat-click, click acceptance, and a release selects only after a press.
#include "support/SkinTestSupport.h"

#include "base/wstring.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"

#include <map>

using namespace kx::skintest;

namespace {

constexpr uint32_t kOff = 0xFF404040, kOn = 0xFF40C040;

// A handler that notes each click with the clicked control's state then.
class CStateHandler : public CRecordingHandler {
public:
    CStateHandler(std::vector<std::string>* log, std::map<std::u16string, CxSkinButton*>* controls)
        : CRecordingHandler(log), m_pControls(controls)
    {
    }
    BOOL OnClick(const std::u16string& name) override
    {
        CxSkinButton* control = m_pControls->at(name);
        Note("click " + kx::WideToUtf8(name) + " at " + std::to_string(control->GetCheck()));
        return TRUE;
    }

private:
    std::map<std::u16string, CxSkinButton*>* m_pControls;
};

// A radio button that counts its redraw requests (a panel repaints all
// its children for any of them, so paints would not tell).
class CCountingRadio : public CxSkinRadioButton {
public:
    ~CCountingRadio() override { LeaveTree(); }
    void Invalidate(BOOL full) override
    {
        ++draws;
        CxSkinRadioButton::Invalidate(full);
    }
    int draws = 0;
};

class SkinCheckRadioTest : public SkinDesktop {
protected:
    void SetUp() override
    {
        SkinDesktop::SetUp();
        dialog = MakeDialog(300, 200);
        dialog->SetHandler(new CStateHandler(&log, &controls));
    }
    void TearDown() override
    {
        dialog.reset();
        SkinDesktop::TearDown();
    }

    template <typename Control>
    Control* Add(IxSkinObject* parent, RECT box, const char16_t* name, const char16_t* group = u"G")
    {
        auto* control = new Control;
        Prepare(control, parent, box, name);
        control->SetUncheckNormalSkin(WriteSolidPicture("off", 20, 20, kOff));
        control->SetCheckNormalSkin(WriteSolidPicture("on", 20, 20, kOn));
        if constexpr (std::is_base_of_v<CxSkinRadioButton, Control>)
            control->SetGroupName(group);
        EXPECT_TRUE(control->Create());
        controls[name] = control;
        return control;
    }
    CxSkinPanel* AddPanel(IxSkinObject* parent, RECT box, IHandler* handler = nullptr)
    {
        auto* panel = new CxSkinPanel;
        Prepare(panel, parent, box, u"panel");
        if (handler != nullptr)
            panel->SetHandler(handler);
        EXPECT_TRUE(panel->Create());
        return panel;
    }
    // Clicks far enough apart never make a double click.
    void ClickAt(int x, int y)
    {
        AdvanceAndPump(1000, 100);
        Click(*dialog, x, y);
    }
    std::string Checks(std::initializer_list<CxSkinButton*> buttons)
    {
        std::string s;
        for (CxSkinButton* b : buttons)
            s += b->GetCheck() != 0 ? '1' : '0';
        return s;
    }

    std::vector<std::string> log;
    std::map<std::u16string, CxSkinButton*> controls;
    std::unique_ptr<CxSkinDialog> dialog;
};

TEST_F(SkinCheckRadioTest, ACheckBoxFlipsBeforeTheHandlerHearsOfTheClick)
{
    auto* box = Add<CxSkinCheckbox>(dialog.get(), RECT{10, 10, 30, 30}, u"Mute");
    ClickAt(20, 20);
    ClickAt(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"click Mute at 1", "click Mute at 0"}));
    // Released outside: neither flips nor notifies.
    log.clear();
    AdvanceAndPump(1000, 100);
    Press(*dialog, 20, 20);
    Release(*dialog, 100, 100);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(box->GetCheck(), 0);
    // The checked look, drawn.
    box->SetCheck(1, TRUE);
    EXPECT_EQ(PresentedPixel(dialog->GetSafeHwnd(), 20, 20), kOn);
}

TEST_F(SkinCheckRadioTest, SelectChecksOnlyTheNamedMemberAndRedrawsOnlyWhatChanged)
{
    CxSkinPanel* page = AddPanel(dialog.get(), RECT{0, 0, 300, 200}, new CRecordingHandler(&log, u"Page"));
    auto* a = Add<CCountingRadio>(page, RECT{10, 10, 30, 30}, u"A");
    CxSkinPanel* inner = AddPanel(page, RECT{40, 0, 140, 60});
    auto* b = Add<CCountingRadio>(inner, RECT{0, 10, 20, 30}, u"B");
    auto* c = Add<CCountingRadio>(page, RECT{150, 10, 170, 30}, u"C");
    auto* otherGroup = Add<CxSkinRadioButton>(page, RECT{180, 10, 200, 30}, u"D", u"H");
    // Under another handler's panel, nested or beside: another page.
    CxSkinPanel* otherPage = AddPanel(page, RECT{0, 100, 150, 200}, new CRecordingHandler(&log, u"Other"));
    auto* nestedElsewhere = Add<CxSkinRadioButton>(otherPage, RECT{10, 10, 30, 30}, u"E");
    // Inside a control that is not a panel: never searched.
    auto* underControl = Add<CxSkinRadioButton>(c, RECT{0, 0, 5, 5}, u"F");
    for (CxSkinRadioButton* r : {static_cast<CxSkinRadioButton*>(a), otherGroup, nestedElsewhere, underControl})
        r->SetCheck(1, FALSE);
    const int drawsA = a->draws, drawsB = b->draws, drawsC = c->draws;
    b->Select(TRUE);
    EXPECT_EQ(Checks({a, b, c}), "010");
    EXPECT_EQ(Checks({otherGroup, nestedElsewhere, underControl}), "111");
    EXPECT_EQ(a->draws, drawsA + 1) << "unchecked: redrawn";
    EXPECT_EQ(b->draws, drawsB + 1) << "checked: redrawn";
    EXPECT_EQ(c->draws, drawsC) << "unchanged: not redrawn";
    // Without redraw nothing paints.
    c->Select(FALSE);
    EXPECT_EQ(Checks({a, b, c}), "001");
    EXPECT_EQ(b->draws, drawsB + 1);
}

TEST_F(SkinCheckRadioTest, TwoMembersOfOneNameAreBothChecked)
{
    auto* first = Add<CxSkinRadioButton>(dialog.get(), RECT{10, 10, 30, 30}, u"Same");
    auto* second = Add<CxSkinRadioButton>(dialog.get(), RECT{40, 10, 60, 30}, u"Same");
    auto* other = Add<CxSkinRadioButton>(dialog.get(), RECT{70, 10, 90, 30}, u"Other");
    other->SetCheck(1, FALSE);
    first->Select(FALSE);
    EXPECT_EQ(Checks({first, second, other}), "110");
}

TEST_F(SkinCheckRadioTest, ACheckedRadioTakesClicksOnlyWithRepeatClick)
{
    auto* a = Add<CxSkinRadioButton>(dialog.get(), RECT{10, 10, 30, 30}, u"A");
    auto* b = Add<CxSkinRadioButton>(dialog.get(), RECT{40, 10, 60, 30}, u"B");
    ClickAt(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"click A at 1"}));
    ClickAt(20, 20);
    EXPECT_EQ(log.size(), 1u) << "a checked member ignores the click altogether";
    EXPECT_EQ(dialog->GetCaptureElement(), nullptr);
    a->SetRepeatClick(TRUE);
    ClickAt(20, 20);
    EXPECT_EQ(log.back(), "click A at 1") << "with repeat-click: stays checked and notifies";
    ClickAt(50, 20);
    EXPECT_EQ(log.back(), "click B at 1");
    EXPECT_EQ(Checks({a, b}), "01");
}

TEST_F(SkinCheckRadioTest, WithoutClickAcceptanceAPressAndReleaseAreIgnored)
{
    auto* a = Add<CxSkinRadioButton>(dialog.get(), RECT{10, 10, 30, 30}, u"A");
    EXPECT_TRUE(a->IsClickAccepted()) << "on after construction";
    a->SetClickAccepted(FALSE);
    ClickAt(20, 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(a->GetCheck(), 0);
    EXPECT_FALSE(a->IsPressed());
    a->SetClickAccepted(TRUE);
    ClickAt(20, 20);
    EXPECT_EQ(log, (std::vector<std::string>{"click A at 1"}));
}

TEST_F(SkinCheckRadioTest, AReleaseSelectsOnlyAfterAPressOnTheButton)
{
    dialog->SetMovable(FALSE);
    auto* a = Add<CxSkinRadioButton>(dialog.get(), RECT{10, 10, 30, 30}, u"A");
    // Pressed on the background, released over the button.
    AdvanceAndPump(1000, 100);
    Press(*dialog, 150, 150);
    Release(*dialog, 20, 20);
    EXPECT_EQ(a->GetCheck(), 0);
    // Pressed on it, out and back in.
    AdvanceAndPump(1000, 100);
    Press(*dialog, 20, 20);
    MoveTo(*dialog, 150, 150);
    Release(*dialog, 25, 25);
    EXPECT_EQ(a->GetCheck(), 1);
}

}  // namespace
