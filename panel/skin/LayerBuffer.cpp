#include "skin/LayerBuffer.h"

void CLayerBuffer::Init()
{
    m_pDC = nullptr;
    m_pBitmap = nullptr;
    m_hOldBitmap = nullptr;
}

BOOL CLayerBuffer::Create(CDC* compatibleWith, int cx, int cy)
{
    if (compatibleWith == nullptr)
        return FALSE;
    Release();
    m_pDC = new CDC;
    m_pDC->CreateCompatibleDC(compatibleWith);
    m_pBitmap = new CBitmap;
    m_pBitmap->CreateCompatibleBitmap(compatibleWith, cx, cy);
    m_hOldBitmap = m_pDC->SelectObject(m_pBitmap->GetSafeHandle());
    return TRUE;
}

BOOL CLayerBuffer::Release()
{
    if (m_pDC != nullptr && m_hOldBitmap != nullptr)
        m_pDC->SelectObject(m_hOldBitmap);
    delete m_pDC;
    delete m_pBitmap;
    Init();
    return TRUE;
}
