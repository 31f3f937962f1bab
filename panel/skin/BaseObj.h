// CBaseObj: a simple picture element, the icons of the virtual speaker
// panel. It shows one of four state pictures (state 0 normal, 2 disabled)
// stretched into a rectangle centred on a point, with an optional overlay
// picture on top, and may carry a tooltip text of its own.
//
// The rectangle can be guarded by a lock of the owner's (SetLock): the
// owner moves its icons on a worker thread while the user-interface thread
// paints, hit-tests and asks for their rectangles.
#pragma once

#include "skin/LayerWnd.h"
#include "win32/winbase.h"

#include <string>

class CBaseObj : public CLayerWnd {
    DECLARE_DYNAMIC(CBaseObj)
public:
    static constexpr int kStateNormal = 0;
    static constexpr int kStateDisabled = 2;
    static constexpr int kStateCount = 4;

    CBaseObj();
    ~CBaseObj() override;

    // Loads the normal picture, three further state pictures and the
    // overlay (offset from the rectangle's corner; a negative coordinate
    // centres it on that axis). The path "Null" is skipped. The size is
    // the normal picture's; an icon without a centre yet centres itself at
    // half that size. A picture that does not load throws a
    // CxSkinControlsException*; the ones loaded before it stay.
    void setSkinImages(const std::u16string& normal, const std::u16string& image1, const std::u16string& image2,
                       const std::u16string& image3, const std::u16string& overlay, POINT overlayOffset);
    // Centres the rectangle on pt (halves of the size truncated); nothing
    // when pt is the centre already.
    void CenterAt(POINT pt);
    POINT GetCenter() const;
    SIZE GetSize() const { return m_size; }

    void SetActive(BOOL active) { m_bActive = active; }
    BOOL IsActive() const { return m_bActive; }
    void SetState(int state) { m_nState = state; }
    int GetState() const { return m_nState; }
    // Stores the text and registers it with the owner dialog's tooltip
    // when the icon is attached (an empty text registers nothing).
    void SetToolTip(const std::u16string& text);
    const std::u16string& GetToolTip() const { return m_strToolTip; }
    // The lock that guards the rectangle; null for none. Not owned.
    void SetLock(CRITICAL_SECTION* lock) { m_pLock = lock; }

    // The pictures into at (the caller's space), with the graphics' transform.
    void Paint(Gdiplus::Graphics* graphics, const RECT& at);

    // ---- Element operations ----------------------------------------------------
    // Paints into the element's own space.
    void Draw(CDC* dc, const RECT* clip) override;
    void GetRect(RECT* out) const override;
    // FALSE when inactive or disabled (state 2); else pt inside the rectangle.
    BOOL HitTest(POINT pt, BOOL flag) override;
    BOOL IsContainer() override { return FALSE; }
    // Registers the tooltip again when the icon joins a tree again.
    void OnAttachedToTree() override;

private:
    // Takes the guarding lock, when there is one, for a scope.
    class Guard;
    void RegisterToolTip();
    void PlaceAt(POINT centre);

    BOOL m_bActive = TRUE;
    int m_nState = kStateNormal;
    Gdiplus::Bitmap* m_pStates[kStateCount] = {};
    Gdiplus::Bitmap* m_pOverlay = nullptr;
    POINT m_overlayOffset{-1, -1};
    POINT m_centre{0, 0};
    BOOL m_bHasCentre = FALSE;
    SIZE m_size{0, 0};
    std::u16string m_paths[kStateCount];
    std::u16string m_overlayPath;
    std::u16string m_strToolTip;
    CRITICAL_SECTION* m_pLock = nullptr;
};
