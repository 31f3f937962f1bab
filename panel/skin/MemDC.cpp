/*
 * Swaps a bitmap into a compatible DC for the object's lifetime, then copies it out and unwinds.
 */
#include "skin/MemDC.h"

CMemDC::CMemDC(CDC* target, const RECT* rect)
    : m_pBitmap(new CBitmap), m_hOldBitmap(nullptr), m_pTarget(target), m_rect(rect != nullptr ? *rect : RECT{})
{
    const int w = m_rect.right - m_rect.left, h = m_rect.bottom - m_rect.top;
    CreateCompatibleDC(target);
    // Made from the target, because a fresh memory DC holds a monochrome bitmap and would yield
    // another.
    m_pBitmap->CreateCompatibleBitmap(target, w, h);
    m_hOldBitmap = SelectObject(m_pBitmap->GetSafeHandle());
}

CMemDC::~CMemDC()
{
    if (m_pTarget != nullptr)
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this, 0, 0,
                          SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a DC.
    if (m_hOldBitmap != nullptr)
        SelectObject(m_hOldBitmap);
    delete m_pBitmap;
}
