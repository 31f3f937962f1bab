// The software 3D device, driven the way the panel flip drives it: two
// textured quads, one flat under an orthographic projection and one turned
// about its horizontal axis under a perspective one, read back to memory.
#include "support/golden.h"
#include "win32/d3dx9.h"
#include "win32/gdiplus.h"
#include "win32/winbase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr UINT kWidth = 490, kHeight = 66;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
static_assert(sizeof(Vertex) == 32);

template <typename T>
void Release(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

class Flip : public ::testing::Test {
protected:
    void SetUp() override
    {
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DDISPLAYMODE mode{};
        ASSERT_EQ(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode), D3D_OK);
        ASSERT_EQ(d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, mode.Format, D3DFMT_A8R8G8B8, TRUE), D3D_OK);
        ASSERT_EQ(d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, mode.Format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16), D3D_OK);
        D3DCAPS9 caps{};
        ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = kWidth;
        pp.BackBufferHeight = kHeight;
        pp.BackBufferFormat = D3DFMT_A8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D16;
        pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
        pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        const DWORD vp = caps.VertexProcessingCaps ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, vp, &pp, &device), D3D_OK);
        ASSERT_EQ(device->GetDeviceCaps(&caps), D3D_OK);
        ASSERT_GE(caps.MaxTextureWidth, kWidth);
        ASSERT_TRUE(caps.Caps3 & D3DCAPS3_COPY_TO_VIDMEM);

        flatQuad = Quad(kWidth / 2.0f, kHeight / 2.0f, 1.0f);
        turningQuad = Quad(7.4242425f, 1.0f, 0.0f);

        device->SetRenderState(D3DRS_LIGHTING, TRUE);
        device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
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
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_POINT);

        // Second panel: orange with a black bar in the middle; first panel:
        // dark blue with a white line. Drawn through the surfaces' DCs.
        turningTexture = PanelTexture(true, Gdiplus::Color(255, 240, 140, 20), Gdiplus::Color(255, 0, 0, 0));
        flatTexture = PanelTexture(false, Gdiplus::Color(255, 20, 40, 120), Gdiplus::Color(255, 255, 255, 255));
        ASSERT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &readback, nullptr), D3D_OK);
        ASSERT_EQ(device->GetRenderTarget(0, &renderTarget), D3D_OK);
    }

    void TearDown() override
    {
        Release(readback);
        Release(renderTarget);
        Release(flatTexture);
        Release(turningTexture);
        Release(flatQuad);
        Release(turningQuad);
        Release(device);
        Release(d3d);
    }

    IDirect3DVertexBuffer9* Quad(float hx, float hy, float z)
    {
        IDirect3DVertexBuffer9* vb = nullptr;
        EXPECT_EQ(device->CreateVertexBuffer(4 * sizeof(Vertex), D3DUSAGE_WRITEONLY, kFvf, D3DPOOL_DEFAULT, &vb, nullptr), D3D_OK);
        const float du = 0.5f / kWidth, dv = 0.5f / kHeight;
        const Vertex quad[4] = {{-hx, hy, z, 0, 0, 1, du, dv},
                                {hx, hy, z, 0, 0, 1, 1 + du, dv},
                                {hx, -hy, z, 0, 0, 1, 1 + du, 1 + dv},
                                {-hx, -hy, z, 0, 0, 1, du, 1 + dv}};
        void* data = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
        std::memcpy(data, quad, sizeof quad);
        vb->Unlock();
        return vb;
    }

    IDirect3DTexture9* PanelTexture(bool renderTarget, Gdiplus::Color fill, Gdiplus::Color mark)
    {
        IDirect3DSurface9* work = nullptr;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &work, nullptr), D3D_OK);
        HDC dc = nullptr;
        EXPECT_EQ(work->GetDC(&dc), D3D_OK);
        {
            Gdiplus::Graphics g(dc);
            Gdiplus::SolidBrush f(fill), m(mark);
            g.FillRectangle(&f, 0, 0, static_cast<INT>(kWidth), static_cast<INT>(kHeight));
            if (renderTarget)
                g.FillRectangle(&m, 235, 0, 20, static_cast<INT>(kHeight));
            else
                g.FillRectangle(&m, 0, 30, static_cast<INT>(kWidth), 6);
        }
        work->ReleaseDC(dc);
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(kWidth, kHeight, 1, renderTarget ? D3DUSAGE_RENDERTARGET : 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                        &texture, nullptr),
                  D3D_OK);
        IDirect3DSurface9* level = nullptr;
        texture->GetSurfaceLevel(0, &level);
        EXPECT_EQ(device->UpdateSurface(work, nullptr, level, nullptr), D3D_OK);
        level->Release();
        work->Release();
        return texture;
    }

    void RenderFrame(float angle)
    {
        device->SetRenderTarget(0, renderTarget);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0, 0, 0, 0), 1.0f, 0);
        device->BeginScene();
        D3DXMATRIX projection, identity, world, rotation, scaling, view;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoLH(&projection, kWidth, kHeight, 0, 1);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_VIEW, &identity);
        device->SetTexture(0, flatTexture);
        device->SetStreamSource(0, flatQuad, 0, sizeof(Vertex));
        device->SetFVF(kFvf);
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);

        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        D3DVIEWPORT9 viewport{0, 0, kWidth, kHeight, 0, 1};
        device->SetViewport(&viewport);
        const float fov = 0.20943951f;
        const float c = -1.0f / std::tan(fov / 2);
        const float farZ = kHeight * c * -0.5f;
        D3DXMatrixPerspectiveFovLH(&projection, fov, static_cast<float>(kWidth) / kHeight, 1, farZ);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        const float s = 1 - angle * 0.2f / 90;
        D3DXMatrixRotationX(&rotation, angle * 0.017453292f);
        D3DXMatrixScaling(&scaling, s, s, 1);
        D3DXMatrixMultiply(&world, &rotation, &scaling);
        device->SetTransform(D3DTS_WORLD, &world);
        const D3DXVECTOR3 eye(0, 0, c), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&view, &eye, &at, &up);
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTexture(0, turningTexture);
        device->SetStreamSource(0, turningQuad, 0, sizeof(Vertex));
        ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->EndScene();
        ASSERT_EQ(device->GetRenderTargetData(renderTarget, readback), D3D_OK);
    }

    // The frame as straight ARGB rows.
    std::vector<uint32_t> Frame()
    {
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint32_t> px(kWidth * kHeight);
        for (UINT y = 0; y < kHeight; ++y)
            std::memcpy(&px[y * kWidth], static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, kWidth * 4);
        readback->UnlockRect();
        return px;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexBuffer9* flatQuad = nullptr;
    IDirect3DVertexBuffer9* turningQuad = nullptr;
    IDirect3DTexture9* flatTexture = nullptr;
    IDirect3DTexture9* turningTexture = nullptr;
    IDirect3DSurface9* readback = nullptr;
    IDirect3DSurface9* renderTarget = nullptr;
};

int R(uint32_t p) { return (p >> 16) & 0xff; }
int G(uint32_t p) { return (p >> 8) & 0xff; }
int B(uint32_t p) { return p & 0xff; }

TEST_F(Flip, FaceOnTheTurningPanelCoversTheFrame)
{
    RenderFrame(0);
    const auto px = Frame();
    // Every pixel is the second panel, fully lit, texel for texel.
    EXPECT_EQ(px[10 * kWidth + 100], 0xFFF08C14u);
    EXPECT_EQ(px[10 * kWidth + 245], 0xFF000000u);
    EXPECT_EQ(px[0], 0xFFF08C14u);
    EXPECT_EQ(px[(kHeight - 1) * kWidth + kWidth - 1], 0xFFF08C14u);
}

TEST_F(Flip, FrameAtFortyFiveDegrees)
{
    RenderFrame(45);
    const auto px = Frame();
    // The turned panel spans rows 14 to 55; above and below it the flat
    // panel shows. Its light is the z of the turned normal, which the
    // scaling (0.9, 0.9, 1) tilts further: (0, -sin a / 0.9, cos a), normalised.
    const double a = 45 * M_PI / 180, ny = -std::sin(a) / 0.9, nz = std::cos(a);
    const double lit = nz / std::sqrt(ny * ny + nz * nz);
    const uint32_t middle = px[33 * kWidth + 100];
    EXPECT_NEAR(R(middle), 240 * lit, 2);
    EXPECT_NEAR(G(middle), 140 * lit, 2);
    EXPECT_NEAR(B(middle), 20 * lit, 2);
    EXPECT_EQ(px[5 * kWidth + 100], 0xFF142878u);
    EXPECT_EQ(px[62 * kWidth + 100], 0xFF142878u);
    EXPECT_EQ(px[33 * kWidth + 245] & 0xFFFFFF, 0u);  // the black bar
    // The far (top) edge is narrower than the near one.
    auto turned = [&](UINT y, UINT x) { return R(px[y * kWidth + x]) > 120; };
    EXPECT_FALSE(turned(16, 20));
    EXPECT_TRUE(turned(50, 20));
    for (UINT y = 0; y < 12; ++y)
        EXPECT_FALSE(turned(y, 100)) << y;
    // No pixel is left uncovered: the flat panel lies exactly on the far
    // depth the frame was cleared to.
    size_t holes = 0;
    for (uint32_t p : px)
        holes += (p >> 24) != 0xFF;
    EXPECT_EQ(holes, 0u);
    kx::drawtest::Picture pic;
    pic.width = kWidth;
    pic.height = kHeight;
    pic.pixels = px;  // opaque, so straight equals premultiplied
    EXPECT_TRUE(kx::drawtest::MatchesGolden(pic, "flip_45", 6, 40));
}

TEST_F(Flip, EdgeOnLeavesTheFlatPanel)
{
    RenderFrame(90);
    const auto px = Frame();
    EXPECT_EQ(px[5 * kWidth + 100], 0xFF142878u);
    EXPECT_EQ(px[33 * kWidth + 100], 0xFFFFFFFFu);  // the flat panel's white line
    EXPECT_EQ(px[60 * kWidth + 100], 0xFF142878u);
}

TEST(Direct3D, MisuseIsRefused)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    pp.BackBufferWidth = pp.BackBufferHeight = 8;
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device), D3D_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    device->CreateVertexBuffer(3 * 12, 0, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vb, nullptr);
    device->SetStreamSource(0, vb, 0, 12);
    device->SetFVF(D3DFVF_XYZ);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
    device->BeginScene();
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 1, 1), D3DERR_INVALIDCALL);  // past the buffer's end
    device->EndScene();
    void* data = nullptr;
    EXPECT_EQ(vb->Lock(30, 10, &data, 0), D3DERR_INVALIDCALL);
    vb->Release();
    device->Release();
    d3d->Release();
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
}

// The runtime is found the way the flip probes it; switched off, the probe
// fails and the flip falls back to its show animation.
TEST(Direct3D, RuntimeCanBeSwitchedOff)
{
    HMODULE d3d9 = LoadLibraryW(u"D3D9.DLL");
    ASSERT_NE(d3d9, nullptr);
    typedef IDirect3D9*(WINAPI * Create)(UINT);
    auto create = reinterpret_cast<Create>(reinterpret_cast<void (*)()>(GetProcAddress(d3d9, "Direct3DCreate9")));
    ASSERT_NE(create, nullptr);
    IDirect3D9* d3d = create(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    d3d->Release();
    FreeLibrary(d3d9);

    kx::draw::SetDirect3DAvailable(false);
    EXPECT_EQ(LoadLibraryW(u"D3D9.DLL"), nullptr);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    kx::draw::SetDirect3DAvailable(true);
    HMODULE again = LoadLibraryW(u"d3d9.dll");
    EXPECT_NE(again, nullptr);
    FreeLibrary(again);
}

}  // namespace
