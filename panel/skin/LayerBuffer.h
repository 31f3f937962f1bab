// CLayerBuffer: an offscreen memory DC with its own compatible bitmap: the
// dialog's copy of its composed background, and each control's backdrop.
#pragma once

#include "mfc/Dc.h"

class CLayerBuffer {
public:
    CLayerBuffer() { Init(); }
    ~CLayerBuffer() { Release(); }
    CLayerBuffer(const CLayerBuffer&) = delete;
    CLayerBuffer& operator=(const CLayerBuffer&) = delete;

    void Init();
    // Null until created.
    CDC* GetDC() const { return m_pDC; }
    // A cx x cy buffer compatible with compatibleWith (FALSE for null); a
    // previous buffer is released first.
    BOOL Create(CDC* compatibleWith, int cx, int cy);
    BOOL Release();

private:
    CDC* m_pDC;
    CBitmap* m_pBitmap;
    HGDIOBJ m_hOldBitmap;
};
