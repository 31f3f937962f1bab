/*
 * Turns a completed click into a selection within a group. A press sets a flag, the release
 * consumes it and calls Select, and Select gathers the group below the nearest handler's element
 * and sets each member's check.
 */
#include "skin/SkinRadioButton.h"

#include "skin/SkinPanel.h"

IMPLEMENT_DYNAMIC(CxSkinRadioButton, CxSkinCheckbox)

BOOL CxSkinRadioButton::IgnoresClick()
{
    // A checked button ignores clicks unless repeat clicks are on.
    return !m_bClickAccepted || (!m_bRepeatClick && GetCheck() != 0) ? TRUE : FALSE;
}

void CxSkinRadioButton::OnLButtonDown(UINT flags, POINT pt)
{
    if (IgnoresClick())
        return;
    m_bPressedOnButton = TRUE;
    CxSkinButton::OnLButtonDown(flags, pt);
}

void CxSkinRadioButton::OnLButtonUp(UINT flags, POINT pt)
{
    if (IgnoresClick())
        return;
    const BOOL pressed = m_bPressedOnButton;
    m_bPressedOnButton = FALSE;
    RECT client;
    GetClientRect(&client);
    // A release counts only after a press here, inside the button and while unchecked; with repeat
    // clicks on, a checked button still passes the release to the base class but selects nothing.
    if (pressed && ::PtInRect(&client, pt) && GetCheck() == 0)
        Select(TRUE);
    // The image button's release, not the check box's: selecting is the toggle.
    CxSkinButton::OnLButtonUp(flags, pt);
}

void CxSkinRadioButton::CancelPress()
{
    m_bPressedOnButton = FALSE;
    ClearPressed();
}

void CxSkinRadioButton::CollectGroup(CLayerWnd* scope, const std::u16string& group,
                                     std::vector<CxSkinRadioButton*>& out)
{
    for (int i = 0; i < scope->GetChildCount(); ++i) {
        CLayerWnd* child = scope->GetChild(i);
        // Panels are the only children searched further, to any depth.
        if (child->IsKindOf(RUNTIME_CLASS(CxSkinPanel))) {
            // Another handler's panel is another page: its radio buttons
            // are not this group's.
            if (static_cast<CxSkinPanel*>(child)->GetHandler() == nullptr)
                CollectGroup(child, group, out);
        } else if (child->IsKindOf(RUNTIME_CLASS(CxSkinRadioButton))) {
            auto* radio = static_cast<CxSkinRadioButton*>(child);
            if (radio->m_strGroupName == group)
                out.push_back(radio);
        }
    }
}

void CxSkinRadioButton::Select(BOOL redraw)
{
    const std::u16string name = GetName();
    CLayerWnd* scope = FindHandlerElement();
    if (scope == nullptr)
        return;
    std::vector<CxSkinRadioButton*> group;
    CollectGroup(scope, m_strGroupName, group);
    // By name, not by identity: every member of this name is checked.
    for (CxSkinRadioButton* member : group)
        member->SetCheck(member->GetName() == name ? 1 : 0, redraw);
}
