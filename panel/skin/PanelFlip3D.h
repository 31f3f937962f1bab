// CPanelFlip3D: a switch between two panels of a skin dialog played as a
// card that turns about its horizontal axis, drawn with Direct3D 9. Each
// frame is rendered offscreen, read back into a bitmap and composed into
// the dialog's layered surface at the second panel's place, with the host
// element (the panel switch button) drawn over it, and presented.
//
//   first panel    drawn flat: an orthographic quad that fills the frame
//   second panel   the card: a quad of the panel's aspect (half-width
//                  width / height, half-height 1) turned about x by the
//                  angle and shrunk to 1 - angle / 450, seen through a 12
//                  degree perspective from where, face-on, it fills the
//                  frame exactly
//
// Frame: the panels' pictures are drawn through a system-memory surface's
// device context into textures once, at Init; both quads sample their
// texels at the centres (coordinates offset by half a texel), one white
// directional light along the view darkens the card as it turns, and the
// card is alpha-blended over the flat panel.
//
// Use (the main window's panel switch): SetPanels, SetHost, Init (FALSE:
// play the show animation instead), lock the dialog's input, Run, swap
// the two panels' visibility, unlock; then Release (or Uninit) and delete.
// Everything runs on the user-interface thread; the projection is derived
// from each flip's own panel size.
#pragma once

#include "skin/LayerWnd.h"
#include "win32/d3d9.h"

#include <array>

class CWnd;
class CxSkinDialog;

class CPanelFlip3D {
public:
    static constexpr int kFrames = 12;
    // The card's angles in degrees: forward ends edge-on (90), backward
    // face-on (0).
    static constexpr std::array<int, kFrames> kForwardAngles = {3, 6, 9, 12, 22, 32, 42, 52, 62, 72, 82, 90};
    static constexpr std::array<int, kFrames> kBackwardAngles = {80, 70, 60, 50, 40, 30, 20, 10, 7, 4, 1, 0};
    // Vertical field of view of the card's perspective (12 degrees).
    static constexpr float kFieldOfView = 0.20943951f;
    static constexpr float kRadiansPerDegree = 0.017453292f;
    // The card shrinks by this fraction of its size at 90 degrees.
    static constexpr float kShrinkAtEdgeOn = 0.2f;

    CPanelFlip3D() = default;
    ~CPanelFlip3D();
    CPanelFlip3D(const CPanelFlip3D&) = delete;
    CPanelFlip3D& operator=(const CPanelFlip3D&) = delete;

    // The panel drawn flat and the panel that turns.
    BOOL SetPanels(CLayerWnd* first, CLayerWnd* second);
    // The element drawn over every frame.
    BOOL SetHost(CLayerWnd* host);
    // Device, quads, states and both pictures; TRUE at once when done
    // before. FALSE (with nothing left created) without a usable Direct3D 9,
    // for a second panel that is not attached or has an empty rectangle,
    // or when the device lacks a capability the flip needs.
    BOOL Init();
    // The twelve frames, one after the other, forward or backward.
    void Run(BOOL forward);
    // One frame at angle degrees, presented; nothing before Init.
    void RenderFrame(int angle);
    // Releases every object once (and forgets it); harmless to repeat.
    void Release();
    void Uninit() { Release(); }

    BOOL IsInitialised() const { return m_bInitialised; }
    // The second panel's rectangle in the owner window, where frames go.
    const RECT& GetFrameRect() const { return m_rect; }
    // The picture of the last frame rendered (null before Init).
    Gdiplus::Bitmap* GetFrameBitmap() const { return m_pFrameBitmap; }

private:
    BOOL CreateDevice(CWnd* topLevel);
    BOOL HasNeededCaps() const;
    BOOL CreateQuads();
    void SetRenderStates();
    BOOL CreateTextures();
    // The panel drawn into workSurface and copied into a new texture.
    BOOL TextureOf(CLayerWnd* panel, DWORD usage, IDirect3DTexture9** texture);
    void ReleaseTextures();
    BOOL ReadBack();
    void Compose();

    CWnd* m_pWindow = nullptr;
    BOOL m_bInitialised = FALSE;
    BOOL m_bReady = FALSE;
    D3DFORMAT m_format = D3DFMT_A8R8G8B8;
    IDirect3D9* m_pDirect3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DSurface9* m_pWorkSurface = nullptr;
    IDirect3DSurface9* m_pReadbackSurface = nullptr;
    IDirect3DVertexBuffer9* m_pFlatQuad = nullptr;
    IDirect3DVertexBuffer9* m_pTurningQuad = nullptr;
    IDirect3DTexture9* m_pFlatTexture = nullptr;
    IDirect3DTexture9* m_pTurningTexture = nullptr;
    Gdiplus::Bitmap* m_pFrameBitmap = nullptr;
    RECT m_rect{};
    int m_nWidth = 0;
    int m_nHeight = 0;
    IDirect3DSurface9* m_pRenderTarget = nullptr;
    CLayerWnd* m_pFirst = nullptr;
    CLayerWnd* m_pSecond = nullptr;
    CLayerWnd* m_pHost = nullptr;
    CxSkinDialog* m_pDialog = nullptr;
};
