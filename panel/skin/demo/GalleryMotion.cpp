#include "GalleryMotion.h"

#include "skin/ItemAnimation.h"
#include "skin/MouseMessages.h"
#include "skin/PanelFlip3D.h"
#include "skin/SkinDialog.h"
#include "skin/SkinPanel.h"

BOOL CGalleryFrameWatcher::NeedsFrameRedraw()
{
    if (onFrame)
        onFrame();
    return FALSE;
}

void SwitchArea(CxSkinDialog& dialog, CxSkinPanel* status, CxSkinPanel* profiles, CLayerWnd* host, bool toProfiles,
                AreaSwitch how)
{
    if (how == AreaSwitch::Flip) {
        CPanelFlip3D flip;
        flip.SetPanels(status, profiles);
        flip.SetHost(host);
        if (flip.Init()) {
            dialog.SetInputLocked(TRUE);
            // The profile panel is the card: it turns away to show the
            // status, and back to cover it.
            flip.Run(toProfiles ? FALSE : TRUE);
            (toProfiles ? status : profiles)->SetVisible(FALSE, FALSE);
            (toProfiles ? profiles : status)->SetVisible(TRUE, TRUE);
            flip.Release();
            flip.Uninit();
            dialog.SetInputLocked(FALSE);
            FlushMouseMessages();
            return;
        }
        flip.Release();
    }
    if (toProfiles) {
        profiles->PlayShowAnimation(TRUE);
        status->SetVisible(FALSE, FALSE);
        return;
    }
    if (how == AreaSwitch::Zoom)
        profiles->SetShowAnimStyle(CItemAnimation::kStyleZoom);
    status->SetVisible(TRUE, FALSE);
    profiles->PlayShowAnimation(FALSE);
    profiles->SetVisible(FALSE, FALSE);
}
