#include "skin/LayerDialog.h"

#include "mfc/Wnd.h"
#include "skin/CriticalSection.h"
#include "skin/SkinDraw.h"

#include <algorithm>

using namespace Gdiplus;

IMPLEMENT_DYNAMIC(CLayerDialog, CLayerWnd)

namespace {

// The surface of a window without a background picture.
constexpr ARGB kPlainSurface = 0xFF808080;

}  // namespace

CLayerDialog::CLayerDialog()
{
    m_bitmapHeader.biSize = sizeof(BITMAPINFOHEADER);
    m_bitmapHeader.biPlanes = 1;
    m_bitmapHeader.biBitCount = 32;
    m_bitmapHeader.biCompression = BI_RGB;
    CriticalSectionInit(&m_renderLock);
}

CLayerDialog::~CLayerDialog()
{
    delete m_pBackground;
    delete m_pComposed;
    if (m_memDC.GetSafeHdc() != nullptr && m_hOldBitmap != nullptr)
        m_memDC.SelectObject(m_hOldBitmap);
    if (m_hSurfaceBitmap != nullptr)
        ::DeleteObject(m_hSurfaceBitmap);
    m_backgroundBuffer.Release();
    CriticalSectionDelete(&m_renderLock);
}

// ---- Binding and surface ----------------------------------------------------------

void CLayerDialog::Attach(CWnd* window)
{
    if (window == nullptr || window->GetSafeHwnd() == nullptr)
        return;
    m_pOwner = window;
    window->ModifyStyleEx(0, WS_EX_LAYERED);
    if (m_memDC.GetSafeHdc() == nullptr) {
        CDC* screen = window->GetDC();
        m_memDC.CreateCompatibleDC(screen);
        window->ReleaseDC(screen);
        m_memDC.SetBkMode(TRANSPARENT);
    }
    RegisterSubtree(this);
}

void CLayerDialog::SetTransparency(int percent) { m_nTransparency = percent; }

void CLayerDialog::SetBackgroundImage(const std::u16string& path)
{
    if (path.empty())
        return;
    delete m_pBackground;
    m_pBackground = LoadBitmapFromFile(path);
}

Bitmap* CLayerDialog::NewComposed(int* width, int* height)
{
    delete m_pComposed;
    m_pComposed = nullptr;
    if (m_pBackground != nullptr) {
        if (*width == 0)
            *width = static_cast<int>(m_pBackground->GetWidth());
        if (*height == 0)
            *height = static_cast<int>(m_pBackground->GetHeight());
    }
    m_size = SIZE{*width, *height};
    if (*width > 0 && *height > 0)
        m_pComposed = new Bitmap(*width, *height, PixelFormat32bppARGB);
    return m_pComposed;
}

void CLayerDialog::BuildSurface(int width, int height, GraphicsPath* clip, int borderWidth, ARGB borderColor)
{
    if (Bitmap* composed = NewComposed(&width, &height)) {
        Graphics g(composed);
        if (m_pBackground != nullptr) {
            g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            if (clip != nullptr)
                g.SetClip(clip);
            const RECT all{0, 0, width, height};
            DrawImageStretched(&g, m_pBackground, &all, m_nStretchMode, 0, FALSE);
            if (borderWidth > 0 && clip != nullptr) {
                g.ResetClip();
                Pen border(Color(borderColor), static_cast<REAL>(borderWidth));
                g.DrawPath(&border, clip);
            }
        } else {
            g.Clear(Color(kPlainSurface));
        }
    }
    InstallComposedSurface(width, height);
}

void CLayerDialog::InstallComposedSurface(int width, int height)
{
    CreateBackBuffer(width, height);
    if (m_pComposed != nullptr) {
        HBITMAP surface = nullptr;
        GdipCreateHBITMAPFromBitmap(m_pComposed, &surface, 0);
        if (surface != nullptr)
            SelectSurface(surface);
    }
    PlaceWindow(width, height);
}

void CLayerDialog::CreateBackBuffer(int width, int height)
{
    m_backgroundBuffer.Release();
    CreateSurfaceDib(width, height);
    if (m_pComposed == nullptr || m_memDC.GetSafeHdc() == nullptr)
        return;
    m_backgroundBuffer.Create(&m_memDC, width, height);
    Graphics g(m_backgroundBuffer.GetDC()->GetSafeHdc());
    GdipDrawImageRectI(&g, m_pComposed, 0, 0, width, height);
}

void CLayerDialog::CreateSurfaceDib(int width, int height)
{
    if (m_memDC.GetSafeHdc() == nullptr)
        return;
    if (m_hOldBitmap != nullptr)
        m_memDC.SelectObject(m_hOldBitmap);
    if (m_hSurfaceBitmap != nullptr)
        ::DeleteObject(m_hSurfaceBitmap);
    m_hSurfaceBitmap = nullptr;
    if (m_pComposed == nullptr || width <= 0 || height <= 0)
        return;
    BITMAPINFO info{};
    info.bmiHeader = m_bitmapHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;  // bottom-up rows
    void* bits = nullptr;
    HBITMAP dib = ::CreateDIBSection(m_memDC.GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dib != nullptr)
        SelectSurface(dib);
}

void CLayerDialog::SelectSurface(HBITMAP bitmap)
{
    // oldBitmap keeps what memDC held before any surface.
    HGDIOBJ previous = m_memDC.SelectObject(bitmap);
    if (m_hSurfaceBitmap == nullptr && m_hOldBitmap == nullptr)
        m_hOldBitmap = previous;
    if (m_hSurfaceBitmap != nullptr)
        ::DeleteObject(m_hSurfaceBitmap);
    m_hSurfaceBitmap = bitmap;
}

void CLayerDialog::PlaceWindow(int width, int height)
{
    int cx = ::GetSystemMetrics(SM_CXSCREEN) / 2, cy = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    if (m_pOwner != nullptr) {
        if (CWnd* parent = m_pOwner->GetParent()) {
            RECT pr;
            parent->GetWindowRect(&pr);
            cx = (pr.left + pr.right) / 2;
            cy = (pr.top + pr.bottom) / 2;
        }
    }
    m_rect = RECT{cx - width / 2, cy - height / 2, cx - width / 2 + width, cy - height / 2 + height};
    if (m_pOwner != nullptr && m_pOwner->GetSafeHwnd() != nullptr)
        m_pOwner->MoveWindow(m_rect.left, m_rect.top, width, height, FALSE);
}

// ---- Rendering ----------------------------------------------------------------------

BYTE CLayerDialog::ConstantAlpha() const
{
    const int percent = std::clamp(m_nTransparency, 0, 100);
    return static_cast<BYTE>((100 - percent) * 255 / 100);
}

void CLayerDialog::Present()
{
    if (m_pOwner == nullptr || m_pOwner->GetSafeHwnd() == nullptr || m_memDC.GetSafeHdc() == nullptr)
        return;
    RECT window;
    m_pOwner->GetWindowRect(&window);
    POINT destination{window.left, window.top};
    SIZE size = m_size;
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, ConstantAlpha(), AC_SRC_ALPHA};
    CDC* screen = m_pOwner->GetDC();
    m_pOwner->UpdateLayeredWindow(screen, &destination, &size, &m_memDC, &source, 0, &blend, ULW_ALPHA);
    m_pOwner->ReleaseDC(screen);
}

void CLayerDialog::RedrawRect(const RECT* rc, BOOL full)
{
    if (m_pOwner == nullptr)
        return;
    CriticalSectionScope render(&m_renderLock);
    if (full) {
        Draw(&m_memDC, nullptr);
    } else if (rc != nullptr) {
        DrawRect(*rc);
    } else {
        Draw(&m_memDC, nullptr);
    }
    Present();
}

void CLayerDialog::DrawRect(const RECT& rc)
{
    CRgn dirty;
    dirty.CreateRectRgnIndirect(&rc);
    m_memDC.SelectClipRgn(&dirty);
    Draw(&m_memDC, &rc);
    CRgn whole;
    whole.CreateRectRgn(0, 0, m_size.cx, m_size.cy);
    m_memDC.SelectClipRgn(&whole);
}

void CLayerDialog::RefreshSelf(CLayerWnd* element)
{
    if (element == nullptr || m_pOwner == nullptr)
        return;
    element->DrawInto(&m_memDC);
    Present();
}

// ---- Hover tracking ----------------------------------------------------------------------

void CLayerDialog::OnMouseMove(UINT flags, POINT pt)
{
    CLayerWnd* element = ElementFromPoint(&pt);
    if (element == nullptr || element->IsContainer()) {
        if (CLayerWnd* hovered = m_pHoveredElement) {
            m_pHoveredElement = nullptr;
            hovered->OnMouseLeave(0, 0);
        } else {
            ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        }
        return;
    }
    if (element == m_pHoveredElement) {
        RECT inOwner;
        element->GetRectInOwner(&inOwner);
        element->OnMouseMove(flags, POINT{pt.x - inOwner.left, pt.y - inOwner.top});
        return;
    }
    if (CLayerWnd* hovered = m_pHoveredElement) {
        m_pHoveredElement = nullptr;
        hovered->OnMouseLeave(0, 0);
    }
    // The leave may have changed the tree: the element must still be there.
    if (!IsRegistered(element) || !element->IsEnabled(TRUE))
        return;
    element->SetHovered(TRUE);
    m_pHoveredElement = element;
    // The first move over a newly hovered element carries the point in
    // client coordinates, not made relative to the element.
    element->OnMouseMove(flags, pt);
}

// ---- Registry -------------------------------------------------------------------------------

BOOL CLayerDialog::IsRegistered(const CLayerWnd* element) const
{
    return element != nullptr && m_attached.count(element) != 0 ? TRUE : FALSE;
}

CLayerWnd* CLayerDialog::FindAttachedElement(const void* candidate) const
{
    // The value is only looked up, never followed, unless it is one of ours.
    auto it = m_attached.find(static_cast<const CLayerWnd*>(candidate));
    return it != m_attached.end() ? const_cast<CLayerWnd*>(*it) : nullptr;
}

void CLayerDialog::RegisterSubtree(CLayerWnd* subtree)
{
    std::vector<CLayerWnd*> joined;
    std::vector<CLayerWnd*> pending{subtree};
    while (!pending.empty()) {
        CLayerWnd* e = pending.back();
        pending.pop_back();
        if (!m_attached.insert(e).second)
            continue;
        joined.push_back(e);
        for (int i = 0; i < e->GetChildCount(); ++i)
            pending.push_back(e->GetChild(i));
    }
    for (CLayerWnd* e : joined)
        if (IsRegistered(e))
            e->OnAttachedToTree();
}

void CLayerDialog::OnSubtreeLeaving(CLayerWnd*) {}

void CLayerDialog::ForgetSubtree(CLayerWnd* subtree)
{
    if (subtree == nullptr)
        return;
    if (subtree->ContainsInSubtree(m_pHoveredElement))
        m_pHoveredElement = nullptr;
    OnSubtreeLeaving(subtree);
    std::vector<CLayerWnd*> pending{subtree};
    while (!pending.empty()) {
        CLayerWnd* e = pending.back();
        pending.pop_back();
        m_attached.erase(e);
        for (int i = 0; i < e->GetChildCount(); ++i)
            pending.push_back(e->GetChild(i));
    }
}
