// The element's show animation (CLayerWnd::PlayShowAnimation).
#include "skin/ItemAnimation.h"
#include "skin/LayerWnd.h"
#include "skin/MouseMessages.h"

#include <vector>

void CLayerWnd::PlayShowAnimation(BOOL force)
{
    CLayerWnd* top = GetTopLayer();
    if (top != nullptr)
        top->m_bInputLocked = TRUE;
    GetRect(&m_animRect);
    if (force)
        m_nShowAnimStyle = CItemAnimation::kStyleFade;
    const int style = m_nShowAnimStyle;
    const int mode = force ? CItemAnimation::kModeShow : CItemAnimation::kModeHide;

    auto* animation = new CItemAnimation;
    m_pAnimation = animation;
    animation->AttachElement(this);
    animation->SetStyle(style);
    animation->SetMode(mode);
    CItemAnimation::SelectStyle(mode, style);
    CItemAnimation::BuildKeyframes(animation, mode, style);

    // No pause between frames: each one is drawn and presented at once.
    const int frames = CItemAnimation::GetFrameCount();
    std::vector<CLayerWnd*> frameRedraws;
    for (int i = 1; i <= frames; ++i) {
        frameRedraws.clear();
        if (top != nullptr)
            top->CollectFrameRedrawElements(frameRedraws);
        for (CLayerWnd* e : frameRedraws)
            e->Redraw(FALSE);
        animation->Apply(static_cast<float>(i) / static_cast<float>(frames));
    }

    m_pAnimMatrix = nullptr;
    m_pAnimation = nullptr;
    delete animation;
    if (top != nullptr)
        top->m_bInputLocked = FALSE;
    // Whatever the user did meanwhile was aimed at a moving target.
    FlushMouseMessages();
}
