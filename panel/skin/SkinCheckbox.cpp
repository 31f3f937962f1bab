/*
 * Flips the check state before the button's release handling, so a listener reads the new state.
 */
#include "skin/SkinCheckbox.h"

IMPLEMENT_DYNAMIC(CxSkinCheckbox, CxSkinButton)

void CxSkinCheckbox::OnLButtonUp(UINT flags, POINT pt)
{
    RECT client;
    GetClientRect(&client);
    if (::PtInRect(&client, pt))
        SetCheck(GetCheck() == 0 ? 1 : 0, TRUE);
    CxSkinButton::OnLButtonUp(flags, pt);
}
