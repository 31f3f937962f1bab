// CMemDC: a double-buffer device context over a rectangle of a target DC.
// Drawing into it uses coordinates relative to the rectangle's top-left;
// the destructor copies the whole buffer to the target at that corner.
#pragma once

#include "mfc/Dc.h"

class CMemDC : public CDC {
public:
    CMemDC(CDC* target, const RECT* rect);
    ~CMemDC() override;

private:
    CBitmap* m_pBitmap;
    HGDIOBJ m_hOldBitmap;
    CDC* m_pTarget;
    RECT m_rect;
};
