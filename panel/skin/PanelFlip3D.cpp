/*
 * Plays a card-flip between two panels with Direct3D 9 and shows it through the dialog's own GDI
 * surface. Init takes one picture of each panel as a texture. For each angle, RenderFrame draws
 * the first panel flat and the second turned over it, ReadBack copies the result into a GDI+
 * bitmap, and Compose puts that bitmap into the dialog's surface beneath the host. The back buffer
 * is only a render target here; the dialog does the presenting. SetPanels must precede Init, and
 * frames are skipped unless both m_bInitialised and m_bReady are set.
 */
#include "skin/PanelFlip3D.h"

#include "mfc/Wnd.h"
#include "skin/CriticalSection.h"
#include "skin/SkinDialog.h"
#include "win32/d3dx9.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace Gdiplus;

namespace {

// The field order is dictated by kFlipFvf: position, normal, then one texture coordinate pair.
// That makes 3 + 3 + 2 floats, or 32 bytes, which is also the stride given to SetStreamSource.
struct FlipVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(FlipVertex) == 32);
constexpr DWORD kFlipFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT kQuadVertices = 4;

template <typename T>
void SafeRelease(T*& object)
{
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

// The card's perspective for a panel of width x height pixels: the eye
// stands on the z axis where the 12-degree field of view shows the card
// (half-height 1) exactly; the far plane lies half the panel's height in
// units of the eye's distance away.
struct CardView {
    float eyeZ;
    float farPlane;
    float aspect;
};

// eyeZ is negative, since the eye looks towards positive z, and the factor -0.5 turns the far
// plane positive. For 400 x 200 pixels, tan(6 degrees) is about 0.105, so eyeZ is about -9.51,
// farPlane about 951 and aspect 2. A height of zero would divide by zero; Init refuses such
// panels.
CardView CardViewFor(int width, int height)
{
    const float eyeZ = -1.0f / std::tan(CPanelFlip3D::kFieldOfView / 2);
    return CardView{eyeZ, static_cast<float>(height) * eyeZ * -0.5f,
                    static_cast<float>(width) / static_cast<float>(height)};
}

}  // namespace

CPanelFlip3D::~CPanelFlip3D() { Release(); }

// Only stores the pointers; the panels stay the caller's. Their pictures are taken in
// CreateTextures, so a change made later does not show until that runs again.
BOOL CPanelFlip3D::SetPanels(CLayerWnd* first, CLayerWnd* second)
{
    m_pFirst = first;
    m_pSecond = second;
    return TRUE;
}

// The host may be null, in which case Compose draws nothing under or over the frame. Otherwise it
// is used on every frame and has to outlive the run.
BOOL CPanelFlip3D::SetHost(CLayerWnd* host)
{
    m_pHost = host;
    return TRUE;
}

// ---- Init --------------------------------------------------------------------------

BOOL CPanelFlip3D::Init()
{
    if (m_bInitialised)
        return TRUE;
    // The window, the dialog and the frame's rectangle are all derived from the second panel, so
    // it must already be in an attached tree.
    if (m_pSecond == nullptr || !m_pSecond->IsAttached())
        return FALSE;
    m_pWindow = m_pSecond->GetOwnerDialog();
    m_pDialog = CxSkinDialog::FromElement(m_pSecond);
    if (m_pWindow == nullptr || m_pWindow->GetSafeHwnd() == nullptr || m_pDialog == nullptr)
        return FALSE;
    // Frames go where the panel is in the window, whatever its parent.
    m_pSecond->GetRectInOwner(&m_rect);
    // The size is fixed here for the back buffer, textures, quads and bitmap alike. While
    // m_bInitialised is set Init returns early, so a resized panel needs Release and a new Init.
    m_nWidth = m_rect.right - m_rect.left;
    m_nHeight = m_rect.bottom - m_rect.top;
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return FALSE;
    // The outermost parent becomes Direct3D's focus window, while the device window stays the one
    // that holds the panel.
    CWnd* topLevel = m_pWindow;
    while (CWnd* parent = topLevel->GetParent())
        topLevel = parent;

    HMODULE runtime = ::LoadLibraryW(u"D3D9.DLL");
    if (runtime == nullptr)
        return FALSE;
    ::FreeLibrary(runtime);

    // The order matters: the caps are asked of the created device, and the quads are allocated
    // from it. Any step may fail halfway and leave objects in the members, which Release then
    // clears.
    if (!CreateDevice(topLevel) || !HasNeededCaps() || !CreateQuads()) {
        Release();
        return FALSE;
    }
    SetRenderStates();
    if (m_pFrameBitmap == nullptr)
        m_pFrameBitmap = new Bitmap(m_nWidth, m_nHeight, PixelFormat32bppARGB);
    if (!CreateTextures()) {
        Release();
        return FALSE;
    }
    m_bInitialised = TRUE;
    return TRUE;
}

BOOL CPanelFlip3D::CreateDevice(CWnd* topLevel)
{
    m_pDirect3D = ::Direct3DCreate9(D3D_SDK_VERSION);
    if (m_pDirect3D == nullptr)
        return FALSE;
    D3DDISPLAYMODE mode{};
    D3DCAPS9 caps{};
    if (FAILED(m_pDirect3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)) ||
        FAILED(m_pDirect3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, m_format, TRUE)) ||
        FAILED(m_pDirect3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL,
                                              D3DRTYPE_SURFACE, D3DFMT_D16)) ||
        FAILED(m_pDirect3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)))
        return FALSE;
    D3DPRESENT_PARAMETERS params{};
    // The back buffer matches the panel pixel for pixel, so a frame can be read back and drawn
    // without scaling. The automatic depth buffer takes the same size.
    params.BackBufferWidth = static_cast<UINT>(m_nWidth);
    params.BackBufferHeight = static_cast<UINT>(m_nHeight);
    params.BackBufferFormat = m_format;
    params.BackBufferCount = 1;
    params.MultiSampleType = D3DMULTISAMPLE_NONE;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = m_pWindow->GetSafeHwnd();
    params.Windowed = TRUE;
    params.EnableAutoDepthStencil = TRUE;
    params.AutoDepthStencilFormat = D3DFMT_D16;
    params.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    const DWORD processing =
        caps.VertexProcessingCaps != 0 ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    return SUCCEEDED(m_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, topLevel->GetSafeHwnd(), processing,
                                               &params, &m_pDevice))
               ? TRUE
               : FALSE;
}

BOOL CPanelFlip3D::HasNeededCaps() const
{
    D3DCAPS9 caps{};
    if (FAILED(m_pDevice->GetDeviceCaps(&caps)))
        return FALSE;
    // Textures have the panel's own size, say 300 x 180, so a device limited to square textures is
    // refused, and one limited to powers of two passes only with conditional support for other
    // sizes. The copy capability concerns TextureOf, which uploads from system memory.
    const bool wideEnough = caps.MaxTextureWidth >= static_cast<DWORD>(m_nWidth);
    const bool copies = (caps.Caps3 & D3DCAPS3_COPY_TO_VIDMEM) != 0;
    const bool anyShape = (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) == 0;
    const bool anySize = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) == 0 ||
                         (caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) != 0;
    return wideEnough && copies && anyShape && anySize ? TRUE : FALSE;
}

BOOL CPanelFlip3D::CreateQuads()
{
    // Triangle-fan order: top-left, top-right, bottom-right, bottom-left.
    const float du = 0.5f / static_cast<float>(m_nWidth), dv = 0.5f / static_cast<float>(m_nHeight);
    // Direct3D 9 puts pixel centres on whole coordinates but texel centres on halves, so the
    // texture coordinates are moved by half a texel. At width 200, du is 0.0025 and pixel 0
    // samples exactly the centre of texel 0; without the shift, linear filtering would blur the
    // flat panel.
    auto make = [&](float halfWidth, float halfHeight, float z, IDirect3DVertexBuffer9** quad) {
        const FlipVertex vertices[kQuadVertices] = {
            {-halfWidth, halfHeight, z, 0, 0, 1, du, dv},
            {halfWidth, halfHeight, z, 0, 0, 1, 1 + du, dv},
            {halfWidth, -halfHeight, z, 0, 0, 1, 1 + du, 1 + dv},
            {-halfWidth, -halfHeight, z, 0, 0, 1, du, 1 + dv},
        };
        if (FAILED(m_pDevice->CreateVertexBuffer(sizeof vertices, D3DUSAGE_WRITEONLY, kFlipFvf, D3DPOOL_DEFAULT, quad,
                                                 nullptr)))
            return false;
        void* data = nullptr;
        if (FAILED((*quad)->Lock(0, sizeof vertices, &data, 0)))
            return false;
        std::memcpy(data, vertices, sizeof vertices);
        (*quad)->Unlock();
        return true;
    };
    const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
    // The flat quad is measured in pixels and lies at z 1, the far plane of its orthographic
    // projection, so the card always passes the depth test in front of it. The turning quad has
    // half-height 1, as CardViewFor expects, and half-width w / h to keep the panel's proportions.
    return make(w / 2, h / 2, 1, &m_pFlatQuad) && make(w / h, 1, 0, &m_pTurningQuad) ? TRUE : FALSE;
}

void CPanelFlip3D::SetRenderStates()
{
    IDirect3DDevice9* device = m_pDevice;
    device->SetRenderState(D3DRS_LIGHTING, TRUE);
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    // The light shines against the quads' normal (0, 0, 1), so an unturned quad gets full
    // brightness and the card darkens as it turns, roughly with the cosine of the angle. Alpha is
    // unaffected, because the material's diffuse alpha is 1.
    light.Direction = D3DVECTOR{0, 0, -1};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    D3DMATERIAL9 material{};
    material.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
    device->SetMaterial(&material);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetVertexShader(nullptr);
    device->SetFVF(kFlipFvf);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
}

// ---- Pictures ------------------------------------------------------------------------

BOOL CPanelFlip3D::TextureOf(CLayerWnd* panel, DWORD usage, IDirect3DTexture9** texture)
{
    // CreateTextures calls this twice, so the surface left by the previous call has to go before
    // the member is overwritten.
    SafeRelease(m_pWorkSurface);
    if (panel == nullptr || FAILED(m_pDevice->CreateOffscreenPlainSurface(m_nWidth, m_nHeight, m_format,
                                                                          D3DPOOL_SYSTEMMEM, &m_pWorkSurface, nullptr)))
        return FALSE;
    HDC hdc = nullptr;
    if (FAILED(m_pWorkSurface->GetDC(&hdc)))
        return FALSE;
    {
        CDC dc;
        dc.Attach(hdc);
        panel->Draw(&dc, nullptr);
        // The DC belongs to the surface. Without Detach, the CDC destructor would delete it before
        // ReleaseDC hands it back.
        dc.Detach();
    }
    // The DC must be returned before UpdateSurface, which cannot copy from a surface whose DC is
    // still out. That call also needs a system-memory source and a default-pool destination of one
    // format, hence m_format for both.
    m_pWorkSurface->ReleaseDC(hdc);
    if (FAILED(m_pDevice->CreateTexture(m_nWidth, m_nHeight, 1, usage, m_format, D3DPOOL_DEFAULT, texture, nullptr)))
        return FALSE;
    IDirect3DSurface9* level = nullptr;
    if (FAILED((*texture)->GetSurfaceLevel(0, &level)))
        return FALSE;
    const HRESULT copied = m_pDevice->UpdateSurface(m_pWorkSurface, nullptr, level, nullptr);
    level->Release();
    return SUCCEEDED(copied) ? TRUE : FALSE;
}

BOOL CPanelFlip3D::CreateTextures()
{
    ReleaseTextures();
    // The second panel becomes the turning card and the first the flat background. Objects created
    // before a failure stay in the members until ReleaseTextures.
    if (m_pFirst == nullptr || !TextureOf(m_pSecond, D3DUSAGE_RENDERTARGET, &m_pTurningTexture) ||
        !TextureOf(m_pFirst, 0, &m_pFlatTexture))
        return FALSE;
    // GetRenderTargetData copies only into a system-memory surface with the target's size and
    // format. GetRenderTarget adds a reference, which ReleaseTextures gives back.
    if (FAILED(m_pDevice->CreateOffscreenPlainSurface(m_nWidth, m_nHeight, m_format, D3DPOOL_SYSTEMMEM,
                                                      &m_pReadbackSurface, nullptr)) ||
        FAILED(m_pDevice->GetRenderTarget(0, &m_pRenderTarget)))
        return FALSE;
    m_bReady = TRUE;
    return TRUE;
}

void CPanelFlip3D::ReleaseTextures()
{
    SafeRelease(m_pWorkSurface);
    SafeRelease(m_pReadbackSurface);
    SafeRelease(m_pFlatTexture);
    SafeRelease(m_pTurningTexture);
    SafeRelease(m_pRenderTarget);
    m_bReady = FALSE;
}

void CPanelFlip3D::Release()
{
    // Resources go before the device that made them, and the device before its Direct3D object.
    // Each pointer is nulled, so calling this again, as the destructor may after a failed Init,
    // does nothing.
    ReleaseTextures();
    delete m_pFrameBitmap;
    m_pFrameBitmap = nullptr;
    SafeRelease(m_pFlatQuad);
    SafeRelease(m_pTurningQuad);
    SafeRelease(m_pDevice);
    SafeRelease(m_pDirect3D);
    m_bInitialised = FALSE;
}

// ---- Frames ------------------------------------------------------------------------------

void CPanelFlip3D::Run(BOOL forward)
{
    // Runs synchronously, with no pause between angles, so the speed depends on how fast frames
    // render and compose.
    for (int angle : forward ? kForwardAngles : kBackwardAngles)
        RenderFrame(angle);
}

void CPanelFlip3D::RenderFrame(int angle)
{
    if (!m_bInitialised || !m_bReady)
        return;
    IDirect3DDevice9* device = m_pDevice;
    device->SetRenderTarget(0, m_pRenderTarget);
    // Depth is cleared to 1, the value at which the flat quad is drawn; the default less-or-equal
    // test still lets it through.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0, 0, 0, 0), 1.0f, 0);
    device->BeginScene();

    // The first panel, flat; copied, not blended, on every frame alike.
    D3DXMATRIX identity, projection;
    D3DXMatrixIdentity(&identity);
    // One unit equals one pixel: for 400 x 200 the quad's corners at ±200 and ±100 fall on the
    // target's edges. All three matrices are set again because the previous frame left the card's
    // perspective in them.
    D3DXMatrixOrthoLH(&projection, static_cast<float>(m_nWidth), static_cast<float>(m_nHeight), 0, 1);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    if (FAILED(device->SetTexture(0, m_pFlatTexture))) {
        // Every exit after BeginScene has to end the scene, or the next frame's BeginScene would
        // fail.
        device->EndScene();
        return;
    }
    device->SetStreamSource(0, m_pFlatQuad, 0, sizeof(FlipVertex));
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);

    // The second panel, turned.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    const D3DVIEWPORT9 viewport{0, 0, static_cast<DWORD>(m_nWidth), static_cast<DWORD>(m_nHeight), 0, 1};
    device->SetViewport(&viewport);
    const CardView view = CardViewFor(m_nWidth, m_nHeight);
    D3DXMatrixPerspectiveFovLH(&projection, kFieldOfView, view.aspect, 1, view.farPlane);
    // The card loses size in proportion to the angle: nothing at 0, half of kShrinkAtEdgeOn at 45
    // and all of it at 90.
    const float shrink = 1 - static_cast<float>(angle) * kShrinkAtEdgeOn / 90;
    D3DXMATRIX rotation, scaling, world, lookAt;
    D3DXMatrixRotationX(&rotation, static_cast<float>(angle) * kRadiansPerDegree);
    D3DXMatrixScaling(&scaling, shrink, shrink, 1);
    // The left matrix applies first, so the card turns and is then shrunk in x and y only. In the
    // reverse order its height would shrink before turning into depth, weakening the perspective
    // as well.
    D3DXMatrixMultiply(&world, &rotation, &scaling);
    const D3DXVECTOR3 eye(0, 0, view.eyeZ), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtLH(&lookAt, &eye, &at, &up);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetTransform(D3DTS_VIEW, &lookAt);
    if (FAILED(device->SetTexture(0, m_pTurningTexture))) {
        device->EndScene();
        return;
    }
    device->SetStreamSource(0, m_pTurningQuad, 0, sizeof(FlipVertex));
    device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->EndScene();

    if (ReadBack())
        Compose();
}

BOOL CPanelFlip3D::ReadBack()
{
    if (FAILED(m_pDevice->GetRenderTargetData(m_pRenderTarget, m_pReadbackSurface)))
        return FALSE;
    D3DSURFACE_DESC desc{};
    m_pReadbackSurface->GetDesc(&desc);
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8)
        return TRUE;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pReadbackSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return FALSE;
    // Rows are copied one by one because each side has its own row length. A 201-pixel row carries
    // 804 bytes, but Pitch and Stride may be larger.
    const Rect all(0, 0, m_nWidth, m_nHeight);
    BitmapData frame{};
    if (m_pFrameBitmap->LockBits(&all, ImageLockModeWrite, PixelFormat32bppARGB, &frame) == Ok) {
        // Both hold blue, green, red and alpha bytes per pixel.
        for (int y = 0; y < m_nHeight; ++y)
            std::memcpy(static_cast<BYTE*>(frame.Scan0) + static_cast<ptrdiff_t>(y) * frame.Stride,
                        static_cast<const BYTE*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                        static_cast<size_t>(m_nWidth) * 4);
        m_pFrameBitmap->UnlockBits(&frame);
    }
    m_pReadbackSurface->UnlockRect();
    return TRUE;
}

void CPanelFlip3D::Compose()
{
    // The dialog's own redraws render into the same surface.
    CriticalSectionScope render(m_pDialog->GetRenderLock());
    std::vector<CLayerWnd*> frameRedraws;
    // These elements repaint before the frame is drawn, so that their output cannot cover it.
    m_pDialog->CollectFrameRedrawElements(frameRedraws);
    for (CLayerWnd* e : frameRedraws)
        e->Redraw(FALSE);
    CDC* surface = m_pDialog->GetMemDC();
    // The host is drawn over what lies beneath it, as the dialog draws it
    // (itself included): drawn over its last frame instead, its translucent
    // edges would darken from frame to frame where the frame does not reach.
    RECT host{};
    if (m_pHost != nullptr) {
        m_pHost->GetRectInOwner(&host);
        // This restores the whole host area first; the frame then goes on top, and the host is
        // repeated below only where the two overlap.
        m_pDialog->DrawRect(host);
    }
    {
        // The inner scope destroys the Graphics before plain GDI drawing resumes on the same DC.
        // Passing width and height keeps the bitmap at its pixel size, whatever its resolution.
        Graphics g(surface->GetSafeHdc());
        g.DrawImage(m_pFrameBitmap, m_rect.left, m_rect.top, m_nWidth, m_nHeight);
    }
    // Over the frame where they meet.
    RECT over;
    // With the host at (0, 0, 300, 200) and the frame at (20, 40, 320, 240), over becomes (20, 40,
    // 300, 200). If they do not meet, the host drawn by DrawRect is left as it is.
    if (m_pHost != nullptr && ::IntersectRect(&over, &host, &m_rect)) {
        CRgn meet;
        meet.CreateRectRgnIndirect(&over);
        surface->SelectClipRgn(&meet);
        m_pHost->DrawInto(surface);
        // The surface is shared with the dialog's own drawing, which would stay clipped to this
        // overlap if the region were left selected.
        surface->SelectClipRgn(nullptr);
    }
    // With the dialog's constant alpha, from its transparency.
    m_pDialog->Present();
}
