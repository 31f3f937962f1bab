// The gallery's own small controls, painted with the toolkit's helpers: a
// title with a glow and a coloured tile that lights up under the pointer.
// They are the gallery's, not the toolkit's: the real controls come with
// their own classes.
#pragma once

#include "skin/SkinCtrl.h"

class CGalleryLabel : public CxSkinCtrl {
public:
    CGalleryLabel() = default;
    ~CGalleryLabel() override { LeaveTree(); }
    void Draw(CDC* dc, const RECT* clip) override;
    Gdiplus::ARGB glow = 0xFF3080FF;
};

class CGalleryTile : public CxSkinCtrl {
public:
    explicit CGalleryTile(Gdiplus::ARGB fill) : m_fill(fill) {}
    ~CGalleryTile() override { LeaveTree(); }
    void Draw(CDC* dc, const RECT* clip) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    int clicks = 0;

private:
    Gdiplus::ARGB m_fill;
    BOOL m_bLit = FALSE;
};
