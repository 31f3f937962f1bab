// The gallery's moving parts: the status/profile area switched the way the
// main window switches it (a 3D flip, else the show animation), and an
// element that sees every animation frame (so the gallery can write each
// one out).
#pragma once

#include "skin/LayerWnd.h"

#include <functional>

class CxSkinDialog;
class CxSkinPanel;

// Runs onFrame whenever an animation or a flip collects the elements that
// want frame redraws, that is once before each frame, when the frame
// before it is on the screen. It wants no redraw itself.
class CGalleryFrameWatcher : public CLayerWnd {
public:
    ~CGalleryFrameWatcher() override { LeaveTree(); }
    BOOL NeedsFrameRedraw() override;
    std::function<void()> onFrame;
};

enum class AreaSwitch { Flip, Fade, Zoom };

// Shows profiles (toProfiles) or status: with Flip a 3D flip that falls
// back to the show animation when Direct3D cannot flip; with Fade the show
// animation; with Zoom the profile panel zooms away (towards the status
// only). The host is drawn over the flip's frames.
void SwitchArea(CxSkinDialog& dialog, CxSkinPanel* status, CxSkinPanel* profiles, CLayerWnd* host, bool toProfiles,
                AreaSwitch how);
