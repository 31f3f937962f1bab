// CLayerDialog: the root element of a skinned window's tree and the owner of
// its pixels. The window is a per-pixel-alpha layered window: nothing is
// painted through the system's paint cycle; the tree is rendered into a
// 32-bit premultiplied surface selected into memDC and handed to the
// system with UpdateLayeredWindow after every change.
//
// The root also keeps the registry of its attached elements (itself and
// every element of its tree). Only registered elements are reached by the
// window's element messages, and only they may become the hovered, focus or
// capture element; an element leaving the tree is forgotten with its
// subtree (ForgetSubtree), so no reference outlives it.
#pragma once

#include "skin/LayerBuffer.h"
#include "skin/LayerWnd.h"
#include "win32/winbase.h"

#include <string>
#include <unordered_set>

class CLayerDialog : public CLayerWnd {
    DECLARE_DYNAMIC(CLayerDialog)
public:
    CLayerDialog();
    ~CLayerDialog() override;

    // Draws element over the current surface (no background, no lock) and
    // presents: the fast path of an element that repaints its whole area.
    void RefreshSelf(CLayerWnd* element) override;
    // Renders (the whole surface, or only rc when full is FALSE) and presents.
    void RedrawRect(const RECT* rc, BOOL full) override;
    // Renders the surface within rc (the background and the tree clipped to
    // it) without presenting; the caller holds the render lock.
    void DrawRect(const RECT& rc);
    // Hover tracking of the skin dialog: pt in client coordinates.
    void OnMouseMove(UINT flags, POINT pt) override;

    // Takes effect at the next present.
    virtual void SetTransparency(int percent);
    // Loads the background picture (an empty path changes nothing; a
    // picture that cannot be loaded leaves none). BuildSurface uses it.
    virtual void SetBackgroundImage(const std::u16string& path);
    // Composes the background at width x height (0: the picture's size)
    // clipped to clip with a border, (re)creates the surface and centres
    // the window on its parent window or on the screen.
    virtual void BuildSurface(int width, int height, Gdiplus::GraphicsPath* clip, int borderWidth,
                              Gdiplus::ARGB borderColor);

    // Binds the root to its window: owner, WS_EX_LAYERED, memDC. Elements
    // already in the tree become attached.
    void Attach(CWnd* window);
    void CreateBackBuffer(int width, int height);
    void CreateSurfaceDib(int width, int height);

    int GetTransparency() const { return m_nTransparency; }
    SIZE GetSurfaceSize() const { return m_size; }
    CDC* GetMemDC() { return &m_memDC; }
    // Held while the surface is rendered and presented; whoever composes
    // into the surface from outside the tree takes it too.
    CRITICAL_SECTION* GetRenderLock() { return &m_renderLock; }
    CLayerWnd* GetHoveredElement() const { return m_pHoveredElement; }
    // Presents the surface as it is now.
    void Present();

    // ---- Registry of attached elements ---------------------------------------
    BOOL IsRegistered(const CLayerWnd* element) const;
    // The attached element at that address, or null (any other value, a
    // freed element or another window's element, is not one).
    CLayerWnd* FindAttachedElement(const void* candidate) const;
    // Registers subtree and everything below it, then tells each of them.
    void RegisterSubtree(CLayerWnd* subtree);
    // Drops every reference to subtree and everything below it.
    void ForgetSubtree(CLayerWnd* subtree);

protected:
    // Called by ForgetSubtree before the registry lets go: the dialog drops
    // its capture, focus and tooltip references within subtree.
    virtual void OnSubtreeLeaving(CLayerWnd* subtree);
    // Constant alpha of the present: 255 at 0 %, 127 at 50 %, 0 at 100 %.
    BYTE ConstantAlpha() const;
    // The first step of BuildSurface: a zero side is taken from the
    // background picture, the size stored, and a new composed bitmap of
    // that size made (null, and none kept, when a side is not positive).
    Gdiplus::Bitmap* NewComposed(int* width, int* height);
    // The last step of BuildSurface, for roots that compose their own
    // background into m_pComposed (width x height, null for none): the
    // background buffer and the surface from it, then the window centred
    // on its parent window or on the screen.
    void InstallComposedSurface(int width, int height);

    CLayerWnd* m_pHoveredElement = nullptr;
    CDC m_memDC;
    HGDIOBJ m_hOldBitmap = nullptr;
    HBITMAP m_hSurfaceBitmap = nullptr;
    BITMAPINFOHEADER m_bitmapHeader{};
    Gdiplus::Bitmap* m_pBackground = nullptr;
    CLayerBuffer m_backgroundBuffer;
    Gdiplus::Bitmap* m_pComposed = nullptr;
    SIZE m_size{0, 0};
    int m_nTransparency = 0;
    CRITICAL_SECTION m_renderLock;

private:
    void SelectSurface(HBITMAP bitmap);
    void PlaceWindow(int width, int height);

    std::unordered_set<const CLayerWnd*> m_attached;
};
