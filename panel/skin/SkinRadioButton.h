// CxSkinRadioButton and IxSkinRadioButton: a check box that belongs to a
// named group. Selecting one member (by a click released inside it, or by
// Select) checks every member of that name and unchecks the rest of the
// group, within the scope of the nearest handler above it.
//
// A radio button accepts clicks only while its click acceptance is on
// (the speaker pages turn it off while a test tone plays), and a release
// selects it only after a press that began on it.
#pragma once

#include "skin/SkinCheckbox.h"

#include <vector>

class IxSkinRadioButton {
public:
    virtual void SetGroupName(const std::u16string& name) = 0;
    virtual std::u16string GetGroupName() = 0;

protected:
    ~IxSkinRadioButton() = default;
};

class CxSkinRadioButton : public CxSkinCheckbox, public virtual IxSkinRadioButton {
    DECLARE_DYNAMIC(CxSkinRadioButton)
public:
    CxSkinRadioButton() = default;
    ~CxSkinRadioButton() override { LeaveTree(); }

    // ---- IxSkinRadioButton -------------------------------------------------------
    void SetGroupName(const std::u16string& name) override { m_strGroupName = name; }
    std::u16string GetGroupName() override { return m_strGroupName; }

    // Checks every member of the group named as this one and unchecks the
    // others, passing redraw to each change. The group is gathered from the
    // element of the nearest handler above (this one included): its
    // children, and the children of its container panels that carry no
    // handler of their own, at any depth. Nothing without such an element.
    void Select(BOOL redraw);
    // Markup "RepeatClick": whether a checked member still takes clicks.
    void SetRepeatClick(BOOL repeat) { m_bRepeatClick = repeat; }
    BOOL GetRepeatClick() const { return m_bRepeatClick; }
    // While off, presses and releases on the button are ignored.
    void SetClickAccepted(BOOL accepted) { m_bClickAccepted = accepted; }
    BOOL IsClickAccepted() const { return m_bClickAccepted; }
    // Forgets a press in progress (no redraw): the release that follows
    // neither selects the button nor shows it pressed.
    void CancelPress();

    // ---- Element --------------------------------------------------------------------
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;

private:
    // Whether this press or release is ignored altogether.
    BOOL IgnoresClick();
    static void CollectGroup(CLayerWnd* scope, const std::u16string& group, std::vector<CxSkinRadioButton*>& out);

    std::u16string m_strGroupName;
    BOOL m_bRepeatClick = FALSE;
    BOOL m_bClickAccepted = TRUE;
    BOOL m_bPressedOnButton = FALSE;
};
