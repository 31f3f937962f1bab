#include "mfc/GdiObject.h"

#include "TempMap.h"
#include "mfc/Dc.h"
#include "win32/winuser.h"

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)

namespace {

struct GdiTemps {
    kx::mfc::TempMap<CGdiObject> map;
    ~GdiTemps()
    {
        map.Clear([](CGdiObject* p) { p->Detach(); });
    }
};

GdiTemps& Temps()
{
    thread_local GdiTemps temps;
    return temps;
}

template <typename T, typename Handle>
T* TempFor(Handle h)
{
    if (h == nullptr)
        return nullptr;
    return Temps().map.Get<T>(h, [](T* p, Handle handle) { p->m_hObject = handle; });
}

constexpr int kPointsPerInch = 72;

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) { return TempFor<CGdiObject>(hObject); }

void CGdiObject::DeleteTempMap()
{
    Temps().map.Clear([](CGdiObject* p) { p->Detach(); });
}

BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (hObject == nullptr)
        return FALSE;
    if (hObject == m_hObject)
        return TRUE;
    DeleteObject();
    m_hObject = hObject;
    return TRUE;
}

HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (m_hObject == nullptr)
        return FALSE;
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return m_hObject != nullptr ? ::GetObjectW(m_hObject, nCount, lpObject) : 0;
}

UINT CGdiObject::GetObjectType() const
{
    return m_hObject != nullptr ? static_cast<UINT>(::GetObjectType(m_hObject)) : 0;
}

BOOL CGdiObject::CreateStockObject(int nIndex)
{
    // Stock objects are shared; deleting them is refused by the stand-in.
    return Attach(::GetStockObject(nIndex));
}

CBitmap* CBitmap::FromHandle(HBITMAP hBitmap) { return TempFor<CBitmap>(hBitmap); }

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    if (pDC == nullptr)
        return FALSE;
    return Attach(::CreateCompatibleBitmap(pDC->m_hDC, nWidth, nHeight));
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const
{
    return pBitMap != nullptr ? GetObject(sizeof(BITMAP), pBitMap) : 0;
}

CFont* CFont::FromHandle(HFONT hFont) { return TempFor<CFont>(hFont); }

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont)
{
    if (lpLogFont == nullptr)
        return FALSE;
    return Attach(::CreateFontIndirectW(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename)
{
    return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC)
{
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfHeight = nPointSize;
    if (lpszFaceName != nullptr) {
        for (int i = 0; i < LF_FACESIZE - 1 && lpszFaceName[i] != 0; ++i)
            lf.lfFaceName[i] = lpszFaceName[i];
    }
    return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTW* lpLogFont, CDC* pDC)
{
    if (lpLogFont == nullptr)
        return FALSE;
    HDC hDC = pDC != nullptr ? pDC->m_hDC : ::GetDC(nullptr);
    int dpi = hDC != nullptr ? ::GetDeviceCaps(hDC, LOGPIXELSY) : 96;
    if (pDC == nullptr && hDC != nullptr)
        ::ReleaseDC(nullptr, hDC);
    if (dpi <= 0)
        dpi = 96;
    LOGFONTW lf = *lpLogFont;
    // Tenths of a point to pixels, rounded; negative asks for the em height.
    int tenths = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    lf.lfHeight = -((tenths * dpi + kPointsPerInch * 5) / (kPointsPerInch * 10));
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* pLogFont) const
{
    return pLogFont != nullptr ? GetObject(sizeof(LOGFONTW), pLogFont) : 0;
}

CRgn* CRgn::FromHandle(HRGN hRgn) { return TempFor<CRgn>(hRgn); }

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return Attach(::CreateRectRgn(x1, y1, x2, y2)); }

BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect)
{
    if (lpRect == nullptr)
        return FALSE;
    return Attach(::CreateRectRgnIndirect(lpRect));
}

void CRgn::SetRectRgn(int x1, int y1, int x2, int y2)
{
    if (m_hObject != nullptr)
        ::SetRectRgn(*this, x1, y1, x2, y2);
}

void CRgn::SetRectRgn(LPCRECT lpRect)
{
    if (lpRect != nullptr)
        SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom);
}

int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode)
{
    if (m_hObject == nullptr || pRgn1 == nullptr || (pRgn2 == nullptr && nCombineMode != RGN_COPY))
        return ERROR;
    return ::CombineRgn(*this, *pRgn1, pRgn2 != nullptr ? static_cast<HRGN>(*pRgn2) : nullptr, nCombineMode);
}

int CRgn::CopyRgn(const CRgn* pRgnSrc) { return CombineRgn(pRgnSrc, nullptr, RGN_COPY); }

int CRgn::OffsetRgn(int x, int y) { return m_hObject != nullptr ? ::OffsetRgn(*this, x, y) : ERROR; }

int CRgn::GetRgnBox(LPRECT lpRect) const
{
    return (m_hObject != nullptr && lpRect != nullptr) ? ::GetRgnBox(*this, lpRect) : ERROR;
}

BOOL CRgn::PtInRegion(int x, int y) const { return m_hObject != nullptr ? ::PtInRegion(*this, x, y) : FALSE; }

BOOL CRgn::RectInRegion(LPCRECT lpRect) const
{
    return (m_hObject != nullptr && lpRect != nullptr) ? ::RectInRegion(*this, lpRect) : FALSE;
}

BOOL CRgn::EqualRgn(const CRgn* pRgn) const
{
    return (m_hObject != nullptr && pRgn != nullptr) ? ::EqualRgn(*this, *pRgn) : FALSE;
}

CBrush::CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }

CBrush* CBrush::FromHandle(HBRUSH hBrush) { return TempFor<CBrush>(hBrush); }

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }

CPen* CPen::FromHandle(HPEN hPen) { return TempFor<CPen>(hPen); }

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}
