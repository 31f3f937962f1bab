// A software Direct3D 9 device: fixed-function transform, directional
// lighting, one texture stage, depth test and alpha blending, rasterised
// with the system's rules (pixel centres on whole coordinates, top-left
// fill rule) into straight-alpha A8R8G8B8 surfaces.
#include "GdiObjects.h"
#include "win32/d3dx9.h"
#include "win32/sim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace kx::draw {
namespace {

// The exported Direct3DCreate9 hands out a factory whose CreateDevice builds a device owning a
// back buffer, a float depth buffer and tables of render, stage and sampler state. Most setters
// store values; a draw call combines the matrices, turns vertices into lit clip-space vertices,
// clips each triangle and rasterises it into the current target. Pixel storage is shared between a
// texture and the surfaces taken from it, so rendering to such a surface shows up in the texture.
// Draws are accepted between BeginScene and EndScene, and Present is refused there. Availability,
// the caps override and the live-object count are global to the process.
std::atomic<bool> g_available{true};
std::atomic<unsigned> g_live{0};

// Reference counting shared by the COM classes here. An object is born with one reference, which
// belongs to whoever called new, so the create methods hand out the pointer without a further
// AddRef. The constructor and destructor keep g_live in step with the objects that exist.
template <typename I>
class ComObject : public I {
public:
    ComObject() { ++g_live; }
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is the one interface answered, so asking a texture for its own interface id
        // also ends in E_NOINTERFACE.
        if (riid == IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        // The new count is kept in a local because delete this destroys m_refs before the return
        // value is read. The destructor is virtual, so the derived class's own cleanup runs from
        // here.
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    virtual ~ComObject() { --g_live; }

private:
    std::atomic<ULONG> m_refs{1};
};

// Drops one reference and clears the pointer, so a second call on the same variable does nothing.
// Null is accepted.
template <typename T>
void SafeRelease(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Both formats take four bytes per pixel. The pitch, memcpy and uint32_t indexing elsewhere count
// on that, so admitting a format of another size means changing all of them.
bool Supported(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }
// Largest width or height of a texture, surface or back buffer. DeviceCaps reports the same
// number, so what the caps promise and what creation accepts stay equal.
constexpr UINT kMaxSide = 4096;

// Storage held through shared_ptr by a texture and its surfaces. Rows are packed without padding,
// so pixel (x, y) sits at y * width + x.
struct Pixels {
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    std::vector<uint32_t> data;  // straight ARGB, rows top-down
};

// A view onto a Pixels block with its own lock and DC state. The device reads m_pixels, m_pool and
// m_usage directly to check and carry out copies and rendering.
class Surface9 final : public ComObject<IDirect3DSurface9> {
public:
    Surface9(std::shared_ptr<Pixels> pixels, D3DPOOL pool, DWORD usage) : m_pixels(std::move(pixels)), m_pool(pool), m_usage(usage) {}
    // A DC still open when the last reference goes is closed here, which also writes the GDI
    // drawing back into the pixels that a texture may still share.
    ~Surface9() override
    {
        if (m_dc)
            ReleaseDC(m_dc);
    }
    STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return D3DRTYPE_SURFACE; }
    STDMETHODIMP GetDesc(D3DSURFACE_DESC* d) override
    {
        if (!d)
            return D3DERR_INVALIDCALL;
        *d = D3DSURFACE_DESC{m_pixels->format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_pixels->width, m_pixels->height};
        return D3D_OK;
    }
    // Gives out a direct pointer into the pixel storage, so UnlockRect has nothing to copy. A lock
    // and a DC exclude each other because ReleaseDC overwrites the whole block, which would lose
    // anything written through a lock in the meantime.
    STDMETHODIMP LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override
    {
        if (!locked || m_locked || m_dc)
            return D3DERR_INVALIDCALL;
        RECT r{0, 0, static_cast<LONG>(m_pixels->width), static_cast<LONG>(m_pixels->height)};
        if (rect) {
            if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom || rect->left >= rect->right ||
                rect->top >= rect->bottom)
                return D3DERR_INVALIDCALL;
            r = *rect;
        }
        // The pitch is that of the full row even for a partial rectangle. On a 64-pixel-wide
        // surface it is 256 bytes, and a rectangle starting at (3, 2) begins at pixel 2 * 64 + 3 =
        // 131.
        locked->Pitch = static_cast<INT>(m_pixels->width * 4);
        locked->pBits = m_pixels->data.data() + static_cast<size_t>(r.top) * m_pixels->width + r.left;
        m_locked = true;
        return D3D_OK;
    }
    STDMETHODIMP UnlockRect() override
    {
        if (!m_locked)
            return D3DERR_INVALIDCALL;
        m_locked = false;
        return D3D_OK;
    }
    // Copies the pixels into a temporary GDI surface with premultiplied alpha and returns a DC on
    // it. Drawing done through the DC reaches the Direct3D pixels when ReleaseDC copies it back.
    STDMETHODIMP GetDC(HDC* hdc) override
    {
        if (!hdc || m_dc || m_locked)
            return D3DERR_INVALIDCALL;
        m_surface = Surface::Create(static_cast<int>(m_pixels->width), static_cast<int>(m_pixels->height));
        if (!m_surface)
            return D3DERR_OUTOFVIDEOMEMORY;
        // The top byte of an X8R8G8B8 pixel carries no meaning, so it is set to opaque before
        // premultiplying. Otherwise 0x00FF0000, a valid red, would be scaled by alpha 0 and turn
        // black.
        const bool opaque = m_pixels->format == D3DFMT_X8R8G8B8;
        for (UINT y = 0; y < m_pixels->height; ++y)
            for (UINT x = 0; x < m_pixels->width; ++x) {
                const uint32_t p = m_pixels->data[static_cast<size_t>(y) * m_pixels->width + x];
                m_surface->Row(static_cast<int>(y))[x] = Premultiply(opaque ? (p | 0xFF000000u) : p);
            }
        m_surface->MarkDirty();
        m_dc = CreateSurfaceDC(m_surface);
        *hdc = m_dc;
        return m_dc ? D3D_OK : D3DERR_INVALIDCALL;
    }
    // Accepts just the DC that GetDC returned, copies the whole temporary surface back as straight
    // alpha, then frees the GDI objects. Clearing m_dc lets a later GetDC or LockRect succeed.
    STDMETHODIMP ReleaseDC(HDC hdc) override
    {
        if (!m_dc || hdc != m_dc)
            return D3DERR_INVALIDCALL;
        m_surface->Flush();
        for (UINT y = 0; y < m_pixels->height; ++y)
            for (UINT x = 0; x < m_pixels->width; ++x)
                m_pixels->data[static_cast<size_t>(y) * m_pixels->width + x] = Unpremultiply(m_surface->Row(static_cast<int>(y))[x]);
        // The bitmap handle has to be fetched while the DC still exists. It is deleted after the
        // DC because GDI does not delete a bitmap that is selected into one.
        HGDIOBJ bitmap = GetCurrentObject(m_dc, OBJ_BITMAP);
        DeleteDC(m_dc);
        DeleteObject(bitmap);
        m_dc = nullptr;
        m_surface.reset();
        return D3D_OK;
    }

    // Shared ownership lets a surface outlive the texture it came from, and the other way round.
    std::shared_ptr<Pixels> m_pixels;
    D3DPOOL m_pool;
    DWORD m_usage;

private:
    bool m_locked = false;
    HDC m_dc = nullptr;
    std::shared_ptr<Surface> m_surface;
};

// A texture with a single level. It holds no surface object, just the Pixels block from which
// GetSurfaceLevel makes surfaces on demand.
class Texture9 final : public ComObject<IDirect3DTexture9> {
public:
    Texture9(std::shared_ptr<Pixels> pixels, D3DPOOL pool, DWORD usage) : m_pixels(std::move(pixels)), m_pool(pool), m_usage(usage) {}
    STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return D3DRTYPE_TEXTURE; }
    STDMETHODIMP_(DWORD) GetLevelCount() override { return 1; }
    STDMETHODIMP GetLevelDesc(UINT level, D3DSURFACE_DESC* d) override
    {
        if (level != 0 || !d)
            return D3DERR_INVALIDCALL;
        *d = D3DSURFACE_DESC{m_pixels->format, D3DRTYPE_SURFACE, m_usage, m_pool, D3DMULTISAMPLE_NONE, 0, m_pixels->width, m_pixels->height};
        return D3D_OK;
    }
    // Each call builds a separate surface object over the same pixels, owned by the caller. The
    // pool and usage travel along, so a surface of a D3DUSAGE_RENDERTARGET texture passes the
    // check in SetRenderTarget.
    STDMETHODIMP GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override
    {
        if (level != 0 || !surface)
            return D3DERR_INVALIDCALL;
        *surface = new Surface9(m_pixels, m_pool, m_usage);
        return D3D_OK;
    }
    STDMETHODIMP LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD) override
    {
        if (level != 0 || !locked)
            return D3DERR_INVALIDCALL;
        // Negative coordinates are raised to 0 before the cast, since -1 as a UINT would be a huge
        // offset.
        const UINT left = rect ? static_cast<UINT>(std::max<LONG>(0, rect->left)) : 0;
        const UINT top = rect ? static_cast<UINT>(std::max<LONG>(0, rect->top)) : 0;
        if (left >= m_pixels->width || top >= m_pixels->height)
            return D3DERR_INVALIDCALL;
        locked->Pitch = static_cast<INT>(m_pixels->width * 4);
        locked->pBits = m_pixels->data.data() + static_cast<size_t>(top) * m_pixels->width + left;
        return D3D_OK;
    }
    STDMETHODIMP UnlockRect(UINT level) override { return level == 0 ? D3D_OK : D3DERR_INVALIDCALL; }

    std::shared_ptr<Pixels> m_pixels;
    D3DPOOL m_pool;
    DWORD m_usage;
};

// Vertex bytes in a vector whose length is set at creation. The pointer from Lock refers straight
// into it, and DrawPrimitive reads the same bytes.
class VertexBuffer9 final : public ComObject<IDirect3DVertexBuffer9> {
public:
    VertexBuffer9(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool) : m_data(length), m_usage(usage), m_fvf(fvf), m_pool(pool) {}
    STDMETHODIMP_(D3DRESOURCETYPE) GetType() override { return D3DRTYPE_VERTEXBUFFER; }
    STDMETHODIMP Lock(UINT offset, UINT size, void** data, DWORD) override
    {
        // A size of 0 means the rest of the buffer. The offset is checked first so that the
        // subtraction cannot wrap: with 100 bytes and offset 90, a size of 20 exceeds the
        // remaining 10 and is refused.
        if (!data || offset > m_data.size() || (size != 0 && size > m_data.size() - offset))
            return D3DERR_INVALIDCALL;
        *data = m_data.data() + offset;
        return D3D_OK;
    }
    STDMETHODIMP Unlock() override { return D3D_OK; }
    STDMETHODIMP GetDesc(D3DVERTEXBUFFER_DESC* d) override
    {
        if (!d)
            return D3DERR_INVALIDCALL;
        *d = D3DVERTEXBUFFER_DESC{D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, static_cast<UINT>(m_data.size()), m_fvf};
        return D3D_OK;
    }
    std::vector<uint8_t> m_data;
    DWORD m_usage, m_fvf;
    D3DPOOL m_pool;
};

// Guards the two override variables below, which are set through SetDeviceCapsOverride and read by
// DeviceCaps.
std::mutex g_capsLock;
bool g_capsOverridden = false;
D3DCAPS9 g_capsOverride{};

// Single source for the caps reported by both the factory and the device, which keeps their
// answers alike. An override replaces the whole structure in the reports, but the creation limits
// and the light count in the code stay as they are.
D3DCAPS9 DeviceCaps()
{
    {
        std::lock_guard<std::mutex> g(g_capsLock);
        if (g_capsOverridden)
            return g_capsOverride;
    }
    D3DCAPS9 c{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps3 = D3DCAPS3_COPY_TO_VIDMEM;
    c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    c.TextureCaps = 0;  // any size, not only squares or powers of two
    c.MaxTextureWidth = c.MaxTextureHeight = kMaxSide;
    c.VertexProcessingCaps = D3DVTXPCAPS_DIRECTIONALLIGHTS;
    // Matches the eight slots of Device9::m_lights; the two need to change together.
    c.MaxActiveLights = 8;
    c.MaxStreams = 1;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxSimultaneousTextures = 1;
    return c;
}

// ---- Geometry helpers ----------------------------------------------------------

struct Vec4 {
    float x, y, z, w;
};

// Multiplies a row vector by the matrix, the Direct3D convention, so translation sits in _41 to
// _43. Points pass w = 1 to pick it up.
Vec4 Transform(const D3DMATRIX& m, float x, float y, float z, float w)
{
    return Vec4{x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
                x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

// With row vectors the left matrix acts first: Multiply(world, view) takes a point through world
// and then through view.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    m._11 = m._22 = m._33 = m._44 = 1;
    return m;
}

// A vertex after transform: clip position and attributes.
struct ClipVertex {
    Vec4 pos;
    float color[4];
    float u, v;
};

// Interpolates linearly in clip space, before the division by w, where attributes still vary
// linearly along an edge. t = 0 gives a and t = 1 gives b.
ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex r;
    r.pos = Vec4{a.pos.x + (b.pos.x - a.pos.x) * t, a.pos.y + (b.pos.y - a.pos.y) * t, a.pos.z + (b.pos.z - a.pos.z) * t,
                 a.pos.w + (b.pos.w - a.pos.w) * t};
    for (int i = 0; i < 4; ++i)
        r.color[i] = a.color[i] + (b.color[i] - a.color[i]) * t;
    r.u = a.u + (b.u - a.u) * t;
    r.v = a.v + (b.v - a.v) * t;
    return r;
}

// Clips a polygon to z >= 0 and z <= w (the depth range) and w > 0.
std::vector<ClipVertex> ClipPolygon(std::vector<ClipVertex> poly)
{
    // One pass of polygon clipping against a plane, keeping the side where the distance is not
    // negative. It walks the edges in order, so the winding that culling depends on survives. Each
    // plane can add one vertex to a convex polygon, so a triangle may leave with up to six; one
    // wholly outside leaves an empty list.
    auto clipBy = [&](auto distance) {
        std::vector<ClipVertex> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % poly.size()];
            const float da = distance(a), db = distance(b);
            if (da >= 0)
                out.push_back(a);
            // The edge crosses the plane here, so da and db differ in sign and the divisor is not
            // zero. With da = 1 and db = -3 the crossing lies at t = 1 / 4.
            if ((da >= 0) != (db >= 0))
                out.push_back(Lerp(a, b, da / (da - db)));
        }
        poly.swap(out);
    };
    // The small positive bound on w keeps the later 1 / w finite. There is no pass for x and y,
    // because Rasterize limits its pixel loop to the viewport.
    clipBy([](const ClipVertex& v) { return v.pos.w - 1e-5f; });
    clipBy([](const ClipVertex& v) { return v.pos.z; });
    clipBy([](const ClipVertex& v) { return v.pos.w - v.pos.z; });
    return poly;
}

class Device9;

// The factory object. Its queries describe one adapter with the HAL device type, and CreateDevice
// applies the same restrictions.
class Direct3D9Impl final : public ComObject<IDirect3D9> {
public:
    STDMETHODIMP_(UINT) GetAdapterCount() override { return 1; }
    STDMETHODIMP GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        if (adapter != 0 || !mode)
            return D3DERR_INVALIDCALL;
        *mode = D3DDISPLAYMODE{static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)), static_cast<UINT>(GetSystemMetrics(SM_CYSCREEN)), 60,
                               D3DFMT_X8R8G8B8};
        return D3D_OK;
    }
    STDMETHODIMP CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || display != D3DFMT_X8R8G8B8 || !Supported(back))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }
    STDMETHODIMP CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype, D3DFORMAT check) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL)
            return D3DERR_NOTAVAILABLE;
        // Depth formats are accepted for surfaces and not for textures. CreateDevice checks the
        // same two formats, and depth is held as floats whichever is chosen.
        if (usage & D3DUSAGE_DEPTHSTENCIL)
            return rtype == D3DRTYPE_SURFACE && (check == D3DFMT_D16 || check == D3DFMT_D24S8) ? D3D_OK : D3DERR_NOTAVAILABLE;
        return Supported(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
    }
    STDMETHODIMP GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        if (adapter != 0 || type != D3DDEVTYPE_HAL || !caps)
            return D3DERR_INVALIDCALL;
        *caps = DeviceCaps();
        return D3D_OK;
    }
    STDMETHODIMP CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                              IDirect3DDevice9** device) override;
};

// Holds the whole pipeline state. m_target is non-null from construction to destruction, because
// SetRenderTarget refuses null, and so the methods use it without checking.
class Device9 final : public ComObject<IDirect3DDevice9> {
public:
    // Expects parameters that CreateDevice has already validated and filled in, as the back buffer
    // size and format are taken from them directly. Render states not named below start at 0,
    // which leaves blending and normalisation of normals off and ambient light black.
    Device9(const D3DPRESENT_PARAMETERS& params) : m_params(params)
    {
        auto back = std::make_shared<Pixels>();
        back->width = params.BackBufferWidth;
        back->height = params.BackBufferHeight;
        back->format = params.BackBufferFormat;
        back->data.assign(static_cast<size_t>(back->width) * back->height, 0);
        m_backBuffer = new Surface9(back, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET);
        // The back buffer is referenced twice, once as itself and once as the current target. The
        // destructor therefore releases both pointers, even when they name the same surface.
        m_target = m_backBuffer;
        m_target->AddRef();
        m_depth.assign(static_cast<size_t>(back->width) * back->height, 1.0f);
        m_viewport = D3DVIEWPORT9{0, 0, back->width, back->height, 0, 1};
        m_world = m_view = m_projection = Identity();
        // Depth testing starts on just when the caller asked for a depth buffer, though m_depth is
        // allocated either way and can be enabled later.
        m_rs[D3DRS_ZENABLE] = params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
        m_rs[D3DRS_ZWRITEENABLE] = TRUE;
        m_rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
        m_rs[D3DRS_CULLMODE] = D3DCULL_CCW;
        m_rs[D3DRS_LIGHTING] = TRUE;
        m_rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
        m_rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
        m_rs[D3DRS_COLORVERTEX] = TRUE;
        m_rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
        m_tss[D3DTSS_COLOROP] = D3DTOP_MODULATE;
        m_tss[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        m_tss[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        m_tss[D3DTSS_ALPHAOP] = D3DTOP_SELECTARG1;
        m_tss[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        m_tss[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        m_samp[D3DSAMP_ADDRESSU] = m_samp[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        m_samp[D3DSAMP_MAGFILTER] = m_samp[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    }
    ~Device9() override
    {
        SafeRelease(m_texture);
        SafeRelease(m_stream);
        SafeRelease(m_target);
        SafeRelease(m_backBuffer);
    }

    STDMETHODIMP TestCooperativeLevel() override { return D3D_OK; }
    STDMETHODIMP GetDeviceCaps(D3DCAPS9* caps) override
    {
        if (!caps)
            return D3DERR_INVALIDCALL;
        *caps = DeviceCaps();
        return D3D_OK;
    }

    // Creates a zero-filled texture of one level. A levels value of 0 passes as well as 1, and a
    // render target has to be in the default pool.
    STDMETHODIMP CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture,
                               HANDLE*) override
    {
        // The output pointer is cleared before the other checks, so a refused call leaves null
        // behind.
        if (!texture)
            return D3DERR_INVALIDCALL;
        *texture = nullptr;
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || levels > 1 || !Supported(format) ||
            ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT))
            return D3DERR_INVALIDCALL;
        auto pixels = std::make_shared<Pixels>();
        pixels->width = width;
        pixels->height = height;
        pixels->format = format;
        pixels->data.assign(static_cast<size_t>(width) * height, 0);
        *texture = new Texture9(pixels, pool, usage);
        return D3D_OK;
    }

    // The length must lie between 1 byte and 64 MiB (64 << 20 = 67108864 bytes).
    STDMETHODIMP CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer, HANDLE*) override
    {
        if (!buffer)
            return D3DERR_INVALIDCALL;
        *buffer = nullptr;
        if (length == 0 || length > (64u << 20))
            return D3DERR_INVALIDCALL;
        *buffer = new VertexBuffer9(length, usage, fvf, pool);
        return D3D_OK;
    }

    STDMETHODIMP CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool, IDirect3DSurface9** surface,
                                             HANDLE*) override
    {
        if (!surface)
            return D3DERR_INVALIDCALL;
        *surface = nullptr;
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !Supported(format) || pool == D3DPOOL_MANAGED)
            return D3DERR_INVALIDCALL;
        auto pixels = std::make_shared<Pixels>();
        pixels->width = width;
        pixels->height = height;
        pixels->format = format;
        pixels->data.assign(static_cast<size_t>(width) * height, 0);
        *surface = new Surface9(pixels, pool, 0);
        return D3D_OK;
    }

    // Copies a rectangle from a system-memory surface to a default-pool one of the same format,
    // without scaling. The whole destination area has to fit; nothing is clipped.
    STDMETHODIMP UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination, const POINT* destPoint) override
    {
        // The cast is unchecked and relies on the surface having been made by this implementation.
        // The same holds for textures, vertex buffers and render targets passed to the device.
        auto* src = static_cast<Surface9*>(source);
        auto* dst = static_cast<Surface9*>(destination);
        if (!src || !dst || src->m_pool != D3DPOOL_SYSTEMMEM || dst->m_pool != D3DPOOL_DEFAULT || src->m_pixels->format != dst->m_pixels->format)
            return D3DERR_INVALIDCALL;
        RECT r{0, 0, static_cast<LONG>(src->m_pixels->width), static_cast<LONG>(src->m_pixels->height)};
        if (sourceRect) {
            if (sourceRect->left < 0 || sourceRect->top < 0 || sourceRect->right > r.right || sourceRect->bottom > r.bottom ||
                sourceRect->left >= sourceRect->right || sourceRect->top >= sourceRect->bottom)
                return D3DERR_INVALIDCALL;
            r = *sourceRect;
        }
        // Without a destination point the block keeps its source position: a source rectangle
        // starting at (10, 20) lands at (10, 20).
        const LONG dx = destPoint ? destPoint->x : r.left, dy = destPoint ? destPoint->y : r.top;
        const LONG w = r.right - r.left, h = r.bottom - r.top;
        if (dx < 0 || dy < 0 || dx + w > static_cast<LONG>(dst->m_pixels->width) || dy + h > static_cast<LONG>(dst->m_pixels->height))
            return D3DERR_INVALIDCALL;
        // Copied row by row since the two surfaces may differ in width. memcpy is enough because
        // the pools were required to differ, and surfaces sharing one Pixels block have the same
        // pool.
        for (LONG y = 0; y < h; ++y)
            std::memcpy(&dst->m_pixels->data[static_cast<size_t>(dy + y) * dst->m_pixels->width + dx],
                        &src->m_pixels->data[static_cast<size_t>(r.top + y) * src->m_pixels->width + r.left], static_cast<size_t>(w) * 4);
        return D3D_OK;
    }

    // Reads a render target back into system memory as one whole-buffer copy, which is why size
    // and format must match exactly.
    STDMETHODIMP GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override
    {
        auto* src = static_cast<Surface9*>(renderTarget);
        auto* dst = static_cast<Surface9*>(destination);
        if (!src || !dst || dst->m_pool != D3DPOOL_SYSTEMMEM || !(src->m_usage & D3DUSAGE_RENDERTARGET) ||
            src->m_pixels->width != dst->m_pixels->width || src->m_pixels->height != dst->m_pixels->height ||
            src->m_pixels->format != dst->m_pixels->format)
            return D3DERR_INVALIDCALL;
        dst->m_pixels->data = src->m_pixels->data;
        return D3D_OK;
    }

    STDMETHODIMP SetRenderTarget(DWORD index, IDirect3DSurface9* target) override
    {
        auto* t = static_cast<Surface9*>(target);
        if (index != 0 || !t || !(t->m_usage & D3DUSAGE_RENDERTARGET))
            return D3DERR_INVALIDCALL;
        // The new target is referenced before the old one is released. In the other order, setting
        // the current target again could destroy it while it is still needed.
        t->AddRef();
        SafeRelease(m_target);
        m_target = t;
        // A new target resets the viewport to its full area, so a custom viewport has to be set
        // after this call.
        m_viewport = D3DVIEWPORT9{0, 0, t->m_pixels->width, t->m_pixels->height, 0, 1};
        // One depth buffer serves all targets. It is reallocated, with every value back at 1, when
        // the new target has more pixels than it holds, and otherwise keeps its old contents.
        if (m_depth.size() < static_cast<size_t>(t->m_pixels->width) * t->m_pixels->height)
            m_depth.assign(static_cast<size_t>(t->m_pixels->width) * t->m_pixels->height, 1.0f);
        return D3D_OK;
    }

    STDMETHODIMP GetRenderTarget(DWORD index, IDirect3DSurface9** target) override
    {
        if (index != 0 || !target)
            return D3DERR_INVALIDCALL;
        // The returned pointer carries its own reference, which the caller has to release.
        m_target->AddRef();
        *target = m_target;
        return D3D_OK;
    }

    STDMETHODIMP BeginScene() override
    {
        if (m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = true;
        return D3D_OK;
    }
    STDMETHODIMP EndScene() override
    {
        if (!m_inScene)
            return D3DERR_INVALIDCALL;
        m_inScene = false;
        return D3D_OK;
    }

    // Fills colour, depth or both, without blending and regardless of BeginScene. With a count of
    // 0 the viewport is cleared; otherwise each rectangle is first cut to the viewport and the
    // target.
    STDMETHODIMP Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) override
    {
        if (count > 0 && !rects)
            return D3DERR_INVALIDCALL;
        Pixels& px = *m_target->m_pixels;
        const D3DRECT whole{static_cast<LONG>(m_viewport.X), static_cast<LONG>(m_viewport.Y), static_cast<LONG>(m_viewport.X + m_viewport.Width),
                            static_cast<LONG>(m_viewport.Y + m_viewport.Height)};
        const DWORD n = count ? count : 1;
        for (DWORD i = 0; i < n; ++i) {
            const D3DRECT r = count ? rects[i] : whole;
            // A rectangle outside the viewport ends up with its right edge at or left of its left
            // edge, and the loops below do not run. For example, x from 700 to 800 in a 640-wide
            // viewport becomes 700 to 640.
            const LONG x1 = std::max<LONG>(0, std::max(r.x1, whole.x1)), y1 = std::max<LONG>(0, std::max(r.y1, whole.y1));
            const LONG x2 = std::min<LONG>(static_cast<LONG>(px.width), std::min(r.x2, whole.x2));
            const LONG y2 = std::min<LONG>(static_cast<LONG>(px.height), std::min(r.y2, whole.y2));
            for (LONG y = y1; y < y2; ++y)
                for (LONG x = x1; x < x2; ++x) {
                    const size_t at = static_cast<size_t>(y) * px.width + x;
                    if (flags & D3DCLEAR_TARGET)
                        px.data[at] = color;
                    if ((flags & D3DCLEAR_ZBUFFER) && at < m_depth.size())
                        m_depth[at] = z;
                }
        }
        return D3D_OK;
    }

    // Succeeds once the scene is closed and leaves the back buffer's pixels as they are.
    STDMETHODIMP Present(const RECT*, const RECT*, HWND, const void*) override { return m_inScene ? D3DERR_INVALIDCALL : D3D_OK; }

    // Stores the matrix alone. The product and the normal matrix are worked out at the next draw,
    // so the three transforms may be set in any order.
    STDMETHODIMP SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) override
    {
        if (!m)
            return D3DERR_INVALIDCALL;
        if (state == D3DTS_WORLD)
            m_world = *m;
        else if (state == D3DTS_VIEW)
            m_view = *m;
        else if (state == D3DTS_PROJECTION)
            m_projection = *m;
        else
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    STDMETHODIMP GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override
    {
        if (!m)
            return D3DERR_INVALIDCALL;
        if (state == D3DTS_WORLD)
            *m = m_world;
        else if (state == D3DTS_VIEW)
            *m = m_view;
        else if (state == D3DTS_PROJECTION)
            *m = m_projection;
        else
            return D3DERR_INVALIDCALL;
        return D3D_OK;
    }
    // The checks use the current target's size, so a target switch has to come before the viewport
    // meant for it.
    STDMETHODIMP SetViewport(const D3DVIEWPORT9* v) override
    {
        if (!v || v->X + v->Width > m_target->m_pixels->width || v->Y + v->Height > m_target->m_pixels->height || v->MinZ > v->MaxZ)
            return D3DERR_INVALIDCALL;
        m_viewport = *v;
        return D3D_OK;
    }
    STDMETHODIMP GetViewport(D3DVIEWPORT9* v) override
    {
        if (!v)
            return D3DERR_INVALIDCALL;
        *v = m_viewport;
        return D3D_OK;
    }
    STDMETHODIMP SetMaterial(const D3DMATERIAL9* material) override
    {
        if (!material)
            return D3DERR_INVALIDCALL;
        m_material = *material;
        return D3D_OK;
    }
    // Stores the light without switching it on. LightEnable keeps its flag separately, so the two
    // calls may come in either order.
    STDMETHODIMP SetLight(DWORD index, const D3DLIGHT9* light) override
    {
        if (!light || index >= m_lights.size())
            return D3DERR_INVALIDCALL;
        m_lights[index].light = *light;
        return D3D_OK;
    }
    STDMETHODIMP LightEnable(DWORD index, BOOL enable) override
    {
        if (index >= m_lights.size())
            return D3DERR_INVALIDCALL;
        m_lights[index].enabled = enable != FALSE;
        return D3D_OK;
    }
    // The state number indexes the table directly. Any value is stored unchecked, and how an
    // unknown one behaves is decided where the state is read in Fetch or Rasterize.
    STDMETHODIMP SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        if (static_cast<DWORD>(state) >= m_rs.size())
            return D3DERR_INVALIDCALL;
        m_rs[state] = value;
        return D3D_OK;
    }
    STDMETHODIMP GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        if (static_cast<DWORD>(state) >= m_rs.size() || !value)
            return D3DERR_INVALIDCALL;
        *value = m_rs[state];
        return D3D_OK;
    }
    // Null unbinds the texture. As in SetRenderTarget, the new reference is taken before the old
    // one is dropped, so rebinding the same texture does not free it.
    STDMETHODIMP SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override
    {
        if (stage != 0)
            return D3DERR_INVALIDCALL;
        auto* t = static_cast<Texture9*>(texture);
        if (t)
            t->AddRef();
        SafeRelease(m_texture);
        m_texture = t;
        return D3D_OK;
    }
    STDMETHODIMP SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        if (stage != 0 || static_cast<DWORD>(type) >= m_tss.size())
            return D3DERR_INVALIDCALL;
        m_tss[type] = value;
        return D3D_OK;
    }
    STDMETHODIMP SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override
    {
        if (sampler != 0 || static_cast<DWORD>(type) >= m_samp.size())
            return D3DERR_INVALIDCALL;
        m_samp[type] = value;
        return D3D_OK;
    }
    STDMETHODIMP SetFVF(DWORD fvf) override
    {
        m_fvf = fvf;
        return D3D_OK;
    }
    // Null, which selects the fixed-function path, is the one value accepted.
    STDMETHODIMP SetVertexShader(IDirect3DVertexShader9* shader) override { return shader ? D3DERR_INVALIDCALL : D3D_OK; }
    // Offset and stride are stored as given and checked against the buffer when DrawPrimitive
    // runs. The device keeps a reference, so the caller may release the buffer after binding it.
    STDMETHODIMP SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override
    {
        if (stream != 0)
            return D3DERR_INVALIDCALL;
        auto* b = static_cast<VertexBuffer9*>(buffer);
        if (b)
            b->AddRef();
        SafeRelease(m_stream);
        m_stream = b;
        m_streamOffset = offset;
        m_streamStride = stride;
        return D3D_OK;
    }

    // The offset counts bytes while start counts vertices, so the first vertex read lies at offset
    // + start * stride.
    STDMETHODIMP DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override
    {
        if (!m_stream || m_streamStride == 0)
            return D3DERR_INVALIDCALL;
        return Draw(type, m_stream->m_data.data(), m_stream->m_data.size(), m_streamOffset, start, count, m_streamStride);
    }

    // Draws from the caller's memory, which is read during the call and not kept. The size passed
    // on is computed from the count and stride, so the caller has to supply that many bytes. The
    // bound stream is left alone.
    STDMETHODIMP DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) override
    {
        if (!data || stride == 0)
            return D3DERR_INVALIDCALL;
        const UINT vertices = VertexCount(type, count);
        return Draw(type, static_cast<const uint8_t*>(data), static_cast<size_t>(vertices) * stride, 0, 0, count, stride);
    }

private:
    // Vertices used by a number of primitives: two triangles need 6 as a list but 4 as a strip or
    // fan. Unsupported types give 0, which Draw treats as an invalid call.
    static UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives)
    {
        switch (type) {
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
        }
    }

    HRESULT Draw(D3DPRIMITIVETYPE type, const uint8_t* data, size_t size, UINT offset, UINT start, UINT count, UINT stride);
    ClipVertex Fetch(const uint8_t* v) const;
    void Rasterize(const ClipVertex (&tri)[3]);
    void Sample(float u, float v, float out[4]) const;

    D3DPRESENT_PARAMETERS m_params;
    Surface9* m_backBuffer = nullptr;
    Surface9* m_target = nullptr;
    // One float per pixel, laid out with the current target's width. 1 is the far end of the
    // range.
    std::vector<float> m_depth;
    D3DVIEWPORT9 m_viewport{};
    D3DMATRIX m_world, m_view, m_projection;
    D3DMATERIAL9 m_material{};
    struct LightSlot {
        D3DLIGHT9 light{};
        bool enabled = false;
    };
    std::array<LightSlot, 8> m_lights{};
    std::array<DWORD, 256> m_rs{};
    std::array<DWORD, 32> m_tss{};
    std::array<DWORD, 16> m_samp{};
    Texture9* m_texture = nullptr;
    VertexBuffer9* m_stream = nullptr;
    UINT m_streamOffset = 0, m_streamStride = 0;
    DWORD m_fvf = 0;
    bool m_inScene = false;
    // World, view and projection combined. Draw sets it before the first Fetch; until then it has
    // no defined value.
    D3DMATRIX m_wvp;
    float m_normalMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // row-major 3 x 3
    void UpdateNormalMatrix();
};

// Decodes one vertex from raw bytes and computes its clip position and final vertex colour. Draw
// has to refresh m_wvp and m_normalMatrix first and check that the stride covers the fields read
// here.
ClipVertex Device9::Fetch(const uint8_t* v) const
{
    ClipVertex out{};
    float p[3];
    // memcpy is used because an arbitrary stride or offset may leave the floats unaligned.
    std::memcpy(p, v, sizeof p);
    // Running byte offset past the position. Fields follow the fixed FVF order of normal, diffuse,
    // specular and texture coordinates, so each optional field must advance it, even specular,
    // whose value is not used.
    size_t at = 12;
    out.pos = Transform(m_wvp, p[0], p[1], p[2], 1.0f);
    float normal[3] = {0, 0, 0};
    const bool hasNormal = (m_fvf & D3DFVF_NORMAL) != 0;
    if (hasNormal) {
        std::memcpy(normal, v + at, sizeof normal);
        at += 12;
    }
    float diffuse[4] = {1, 1, 1, 1};
    const bool hasDiffuse = (m_fvf & D3DFVF_DIFFUSE) != 0;
    if (hasDiffuse) {
        DWORD c;
        std::memcpy(&c, v + at, 4);
        at += 4;
        // Colours are packed as ARGB. 0xFF804020 gives red 128 / 255, green 64 / 255, blue 32 /
        // 255 and alpha 1.
        diffuse[0] = ((c >> 16) & 0xff) / 255.0f;
        diffuse[1] = ((c >> 8) & 0xff) / 255.0f;
        diffuse[2] = (c & 0xff) / 255.0f;
        diffuse[3] = (c >> 24) / 255.0f;
    }
    if (m_fvf & D3DFVF_SPECULAR)
        at += 4;
    if (m_fvf & D3DFVF_TEX1) {
        float uv[2];
        std::memcpy(uv, v + at, sizeof uv);
        out.u = uv[0];
        out.v = uv[1];
    }
    if (m_rs[D3DRS_LIGHTING]) {
        // The vertex colour stands in for the material's diffuse colour if the render states allow
        // it and the format has one. Otherwise the material applies, and it is all zero until
        // SetMaterial is called.
        const bool fromVertex = m_rs[D3DRS_COLORVERTEX] && hasDiffuse && m_rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
        const float md[4] = {fromVertex ? diffuse[0] : m_material.Diffuse.r, fromVertex ? diffuse[1] : m_material.Diffuse.g,
                             fromVertex ? diffuse[2] : m_material.Diffuse.b, fromVertex ? diffuse[3] : m_material.Diffuse.a};
        // Normal into world space by the inverse transpose of the world
        // matrix, so that scaling keeps it perpendicular to the surface.
        const float* nm = m_normalMatrix;
        float n[3] = {normal[0] * nm[0] + normal[1] * nm[3] + normal[2] * nm[6], normal[0] * nm[1] + normal[1] * nm[4] + normal[2] * nm[7],
                      normal[0] * nm[2] + normal[1] * nm[5] + normal[2] * nm[8]};
        // When this state is off, scaling affects brightness: a uniform world scale of 2 makes the
        // transformed normal half as long, which halves the diffuse term.
        if (m_rs[D3DRS_NORMALIZENORMALS]) {
            const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (len > 0)
                for (float& c : n)
                    c /= len;
        }
        const DWORD amb = m_rs[D3DRS_AMBIENT];
        const float ambient[3] = {((amb >> 16) & 0xff) / 255.0f, ((amb >> 8) & 0xff) / 255.0f, (amb & 0xff) / 255.0f};
        float sum[3] = {m_material.Emissive.r + ambient[0] * m_material.Ambient.r, m_material.Emissive.g + ambient[1] * m_material.Ambient.g,
                        m_material.Emissive.b + ambient[2] * m_material.Ambient.b};
        // Lights add up and are clamped once at the end. A slot is passed over if it is disabled,
        // not directional or the vertex has no normal, and its ambient share is then dropped too.
        for (const LightSlot& slot : m_lights) {
            if (!slot.enabled || slot.light.Type != D3DLIGHT_DIRECTIONAL || !hasNormal)
                continue;
            // The stored direction is the way the light travels, so it is negated to point towards
            // the light. Light travelling along (0, 0, 1) onto a normal of (0, 0, -1) gives a dot
            // product of 1, and a face turned away is held at 0.
            float l[3] = {-slot.light.Direction.x, -slot.light.Direction.y, -slot.light.Direction.z};
            const float len = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
            if (len == 0)
                continue;
            const float ndotl = std::max(0.0f, (n[0] * l[0] + n[1] * l[1] + n[2] * l[2]) / len);
            sum[0] += md[0] * slot.light.Diffuse.r * ndotl + m_material.Ambient.r * slot.light.Ambient.r;
            sum[1] += md[1] * slot.light.Diffuse.g * ndotl + m_material.Ambient.g * slot.light.Ambient.g;
            sum[2] += md[2] * slot.light.Diffuse.b * ndotl + m_material.Ambient.b * slot.light.Ambient.b;
        }
        for (int i = 0; i < 3; ++i)
            out.color[i] = std::clamp(sum[i], 0.0f, 1.0f);
        // Lights do not affect alpha; it comes straight from the chosen diffuse colour.
        out.color[3] = std::clamp(md[3], 0.0f, 1.0f);
    } else {
        std::copy(diffuse, diffuse + 4, out.color);
    }
    return out;
}

// Common path of both draw calls: validate, refresh the matrices, transform all the vertices, then
// clip and rasterise triangle by triangle. Vertices shared within a strip or fan are transformed
// once.
HRESULT Device9::Draw(D3DPRIMITIVETYPE type, const uint8_t* data, size_t size, UINT offset, UINT start, UINT count, UINT stride)
{
    // Positions must be untransformed. The second test also turns away formats that contain the
    // XYZRHW bit along with the XYZ bit.
    if (!m_inScene || !(m_fvf & D3DFVF_XYZ) || (m_fvf & D3DFVF_XYZRHW))
        return D3DERR_INVALIDCALL;
    const UINT vertices = VertexCount(type, count);
    if (vertices == 0)
        return D3DERR_INVALIDCALL;
    // Computed in 64 bits so that a large start or stride does not wrap before the comparison with
    // the size. The last vertex has to be present with its full stride.
    const uint64_t end = offset + (static_cast<uint64_t>(start) + vertices) * stride;
    // Bytes Fetch will read for this format; the terms mirror its steps. Position, normal and one
    // texture coordinate pair need 12 + 12 + 8 = 32.
    UINT needed = 12 + ((m_fvf & D3DFVF_NORMAL) ? 12 : 0) + ((m_fvf & D3DFVF_DIFFUSE) ? 4 : 0) + ((m_fvf & D3DFVF_SPECULAR) ? 4 : 0) +
                  ((m_fvf & D3DFVF_TEX1) ? 8 : 0);
    if (end > size || stride < needed)
        return D3DERR_INVALIDCALL;
    m_wvp = Multiply(Multiply(m_world, m_view), m_projection);
    UpdateNormalMatrix();
    std::vector<ClipVertex> v(vertices);
    for (UINT i = 0; i < vertices; ++i)
        v[i] = Fetch(data + offset + static_cast<size_t>(start + i) * stride);
    auto triangle = [&](UINT a, UINT b, UINT c) {
        std::vector<ClipVertex> poly = ClipPolygon({v[a], v[b], v[c]});
        // Splits the clipped polygon into a fan around its first vertex; five vertices give three
        // triangles. The test is written as k + 1 < size because size - 1 would wrap for an empty
        // polygon.
        for (size_t k = 1; k + 1 < poly.size(); ++k) {
            const ClipVertex tri[3] = {poly[0], poly[k], poly[k + 1]};
            Rasterize(tri);
        }
    };
    for (UINT p = 0; p < count; ++p) {
        switch (type) {
        case D3DPT_TRIANGLELIST: triangle(3 * p, 3 * p + 1, 3 * p + 2); break;
        // Odd strip triangles swap their first two vertices. Strip winding alternates, and without
        // the swap culling would remove every second triangle.
        case D3DPT_TRIANGLESTRIP: p % 2 ? triangle(p + 1, p, p + 2) : triangle(p, p + 1, p + 2); break;
        case D3DPT_TRIANGLEFAN: triangle(0, p + 1, p + 2); break;
        default: break;
        }
    }
    return D3D_OK;
}

// Rebuilds the matrix for normals from the upper 3 x 3 part of the world matrix. A scale of 2
// along x has determinant 2 and cofactors 1, 2, 2 on the diagonal, so the result is 0.5, 1, 1.
void Device9::UpdateNormalMatrix()
{
    const D3DMATRIX& w = m_world;
    const float a[9] = {w._11, w._12, w._13, w._21, w._22, w._23, w._31, w._32, w._33};
    const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[4] * a[6]);
    // A nearly singular matrix, such as one that flattens the model to a plane, has no usable
    // inverse. The matrix itself is then used, which avoids dividing by almost zero.
    if (std::fabs(det) < 1e-12f) {
        std::copy(a, a + 9, m_normalMatrix);
        return;
    }
    // (A^-1)^T is the cofactor matrix divided by the determinant.
    const float cof[9] = {a[4] * a[8] - a[5] * a[7], a[5] * a[6] - a[3] * a[8], a[3] * a[7] - a[4] * a[6],
                          a[2] * a[7] - a[1] * a[8], a[0] * a[8] - a[2] * a[6], a[1] * a[6] - a[0] * a[7],
                          a[1] * a[5] - a[2] * a[4], a[2] * a[3] - a[0] * a[5], a[0] * a[4] - a[1] * a[3]};
    for (int i = 0; i < 9; ++i)
        m_normalMatrix[i] = cof[i] / det;
}

// Looks up the bound texture and writes red, green, blue and alpha in the range 0 to 1.
void Device9::Sample(float u, float v, float out[4]) const
{
    // Without a texture the sample is opaque black. Under the default MODULATE stage that makes
    // the colour black, so drawing with vertex colour alone needs a stage operation that selects
    // the other argument.
    if (!m_texture) {
        out[0] = out[1] = out[2] = 0;
        out[3] = 1;
        return;
    }
    const Pixels& px = *m_texture->m_pixels;
    const int w = static_cast<int>(px.width), h = static_cast<int>(px.height);
    // Maps a texel index of any sign into 0 to n - 1. Modes other than clamp, border and mirror
    // wrap around; the extra + n corrects the negative remainder of C++, so -1 with n = 4 becomes
    // 3.
    auto address = [](int i, int n, DWORD mode) {
        if (mode == D3DTADDRESS_CLAMP || mode == D3DTADDRESS_BORDER)
            return std::clamp(i, 0, n - 1);
        if (mode == D3DTADDRESS_MIRROR) {
            // The pattern repeats every 2 * n texels, with the second half reversed. For n = 4,
            // index 4 maps to 3 and index -1 becomes 7 and then 0.
            int m = ((i % (2 * n)) + 2 * n) % (2 * n);
            return m < n ? m : 2 * n - 1 - m;
        }
        return ((i % n) + n) % n;
    };
    auto texel = [&](int x, int y, float c[4]) {
        uint32_t p = px.data[static_cast<size_t>(address(y, h, m_samp[D3DSAMP_ADDRESSV])) * px.width + address(x, w, m_samp[D3DSAMP_ADDRESSU])];
        if (px.format == D3DFMT_X8R8G8B8)
            p |= 0xFF000000u;
        c[0] = ((p >> 16) & 0xff) / 255.0f;
        c[1] = ((p >> 8) & 0xff) / 255.0f;
        c[2] = (p & 0xff) / 255.0f;
        c[3] = (p >> 24) / 255.0f;
    };
    // Texel centres lie at half coordinates, so half a texel is subtracted. With u = 0.5 on a
    // 4-texel row fx is 1.5: point sampling takes texel 2, while linear filtering mixes texels 1
    // and 2 equally.
    const float fx = u * w - 0.5f, fy = v * h - 0.5f;
    if (m_samp[D3DSAMP_MAGFILTER] != D3DTEXF_LINEAR) {
        texel(static_cast<int>(std::floor(fx + 0.5f)), static_cast<int>(std::floor(fy + 0.5f)), out);
        return;
    }
    // floor is needed because a plain cast rounds towards zero, which would give the wrong cell
    // and a negative weight for coordinates just below 0. The neighbours may fall outside the
    // texture and are brought back by address.
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float tx = fx - x0, ty = fy - y0;
    float c00[4], c10[4], c01[4], c11[4];
    texel(x0, y0, c00);
    texel(x0 + 1, y0, c10);
    texel(x0, y0 + 1, c01);
    texel(x0 + 1, y0 + 1, c11);
    for (int i = 0; i < 4; ++i)
        out[i] = (c00[i] * (1 - tx) + c10[i] * tx) * (1 - ty) + (c01[i] * (1 - tx) + c11[i] * tx) * ty;
}

// Draws one clipped triangle: project, cull, then walk the bounding box with three edge functions.
// Each covered pixel goes through the depth test, texture stage, blend and write. Each w must be
// positive, which ClipPolygon has seen to.
void Device9::Rasterize(const ClipVertex (&tri)[3])
{
    Pixels& target = *m_target->m_pixels;
    struct Screen {
        float x, y, z, invW;
        float attr[6];  // colour and texture coordinates divided by w
    } s[3];
    for (int i = 0; i < 3; ++i) {
        const Vec4& p = tri[i].pos;
        const float invW = 1.0f / p.w;
        // Positions snap to 1/256 pixel, as rasterisers hold them in fixed point.
        s[i].x = std::round((m_viewport.X + (p.x * invW + 1.0f) * 0.5f * m_viewport.Width) * 256.0f) / 256.0f;
        s[i].y = std::round((m_viewport.Y + (1.0f - p.y * invW) * 0.5f * m_viewport.Height) * 256.0f) / 256.0f;
        s[i].z = m_viewport.MinZ + p.z * invW * (m_viewport.MaxZ - m_viewport.MinZ);
        s[i].invW = invW;
        // Attributes are divided by w because those quotients, unlike the attributes themselves,
        // vary linearly across the screen. The pixel loop undoes the division.
        for (int k = 0; k < 4; ++k)
            s[i].attr[k] = tri[i].color[k] * invW;
        s[i].attr[4] = tri[i].u * invW;
        s[i].attr[5] = tri[i].v * invW;
    }
    // Twice the signed area. Zero means the corners fall on one line, and returning early avoids a
    // division by zero in the weights below.
    const float area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (area == 0)
        return;
    // On screen (y down) a positive area runs clockwise.
    const DWORD cull = m_rs[D3DRS_CULLMODE];
    if ((cull == D3DCULL_CW && area > 0) || (cull == D3DCULL_CCW && area < 0))
        return;
    // Since pixel centres sit on whole coordinates, the box runs from the rounded-up minimum to
    // the rounded-down maximum. Corners between x = 2.25 and 5.75 give pixels 3 to 5, and a
    // triangle that misses all centres leaves the range empty.
    const int minX = std::max<int>(static_cast<int>(m_viewport.X), static_cast<int>(std::ceil(std::min({s[0].x, s[1].x, s[2].x}))));
    const int maxX = std::min<int>(static_cast<int>(m_viewport.X + m_viewport.Width) - 1, static_cast<int>(std::floor(std::max({s[0].x, s[1].x, s[2].x}))));
    const int minY = std::max<int>(static_cast<int>(m_viewport.Y), static_cast<int>(std::ceil(std::min({s[0].y, s[1].y, s[2].y}))));
    const int maxY = std::min<int>(static_cast<int>(m_viewport.Y + m_viewport.Height) - 1, static_cast<int>(std::floor(std::max({s[0].y, s[1].y, s[2].y}))));
    // Flips the edge values of anticlockwise triangles so that inside is positive for both
    // windings.
    const float sign = area > 0 ? 1.0f : -1.0f;
    // Edge i is opposite vertex i; a pixel on an edge belongs to the
    // triangle only for top and left edges.
    auto edge = [&](int a, int b, float px, float py) { return sign * ((s[b].x - s[a].x) * (py - s[a].y) - (s[b].y - s[a].y) * (px - s[a].x)); };
    // With the winding made clockwise, a top edge runs to the right and a left edge runs upwards.
    // Two triangles sharing an edge traverse it in opposite directions, so one of them owns the
    // pixels on it, and blended meshes show neither seams nor double hits.
    auto topLeft = [&](int a, int b) {
        const float dx = (s[b].x - s[a].x) * sign, dy = (s[b].y - s[a].y) * sign;
        return (dy == 0 && dx > 0) || dy < 0;
    };
    const bool tl[3] = {topLeft(1, 2), topLeft(2, 0), topLeft(0, 1)};
    // Also requires enough depth values for the target, as the pixel index below is used on
    // m_depth without a further check.
    const bool zEnable = m_rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_depth.size() >= static_cast<size_t>(target.width) * target.height;
    const bool zWrite = m_rs[D3DRS_ZWRITEENABLE] != 0;
    const DWORD zFunc = m_rs[D3DRS_ZFUNC];
    const bool blend = m_rs[D3DRS_ALPHABLENDENABLE] != 0;
    const float absArea = std::fabs(area);
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            const float px = static_cast<float>(x), py = static_cast<float>(y);
            const float w0 = edge(1, 2, px, py), w1 = edge(2, 0, px, py), w2 = edge(0, 1, px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            if ((w0 == 0 && !tl[0]) || (w1 == 0 && !tl[1]) || (w2 == 0 && !tl[2]))
                continue;
            // The three edge values add up to the full area, so these weights add up to 1. Each
            // one is 1 at its own corner.
            const float b0 = w0 / absArea, b1 = w1 / absArea, b2 = w2 / absArea;
            // Depth is clamped to the viewport's range, as the depth buffer holds it.
            const float z = std::clamp(b0 * s[0].z + b1 * s[1].z + b2 * s[2].z, m_viewport.MinZ, m_viewport.MaxZ);
            const size_t at = static_cast<size_t>(y) * target.width + x;
            if (zEnable) {
                // The test comes before texturing, so hidden pixels cost no sampling. A comparison
                // value outside the known set lets the pixel pass.
                const float d = m_depth[at];
                bool pass = true;
                switch (zFunc) {
                case D3DCMP_NEVER: pass = false; break;
                case D3DCMP_LESS: pass = z < d; break;
                case D3DCMP_EQUAL: pass = z == d; break;
                case D3DCMP_LESSEQUAL: pass = z <= d; break;
                case D3DCMP_GREATER: pass = z > d; break;
                case D3DCMP_NOTEQUAL: pass = z != d; break;
                case D3DCMP_GREATEREQUAL: pass = z >= d; break;
                default: break;
                }
                if (!pass)
                    continue;
            }
            // Perspective correction. Midway on screen between w = 1 with u = 0 and w = 3 with u =
            // 1, u / w is 1 / 6 and 1 / w is 2 / 3, so u is 0.25 and not 0.5.
            const float invW = b0 * s[0].invW + b1 * s[1].invW + b2 * s[2].invW;
            float attr[6];
            for (int k = 0; k < 6; ++k)
                attr[k] = (b0 * s[0].attr[k] + b1 * s[1].attr[k] + b2 * s[2].attr[k]) / invW;
            float tex[4];
            Sample(attr[4], attr[5], tex);
            const float* diffuse = attr;
            // The mask drops the modifier bits of the argument. Anything but the texture reads the
            // interpolated vertex colour, which is also what D3DTA_CURRENT stands for in the first
            // stage.
            auto arg = [&](DWORD a, int ch) { return (a & 0xF) == D3DTA_TEXTURE ? tex[ch] : diffuse[ch]; };
            auto op = [&](DWORD o, DWORD a1, DWORD a2, int ch) {
                switch (o) {
                case D3DTOP_SELECTARG1: return arg(a1, ch);
                case D3DTOP_SELECTARG2: return arg(a2, ch);
                case D3DTOP_MODULATE: return arg(a1, ch) * arg(a2, ch);
                case D3DTOP_MODULATE2X: return std::min(1.0f, 2 * arg(a1, ch) * arg(a2, ch));
                case D3DTOP_ADD: return std::min(1.0f, arg(a1, ch) + arg(a2, ch));
                // An operation not listed above, D3DTOP_DISABLE included, passes the vertex colour
                // through.
                default: return diffuse[ch];
                }
            };
            float src[4];
            for (int ch = 0; ch < 3; ++ch)
                src[ch] = op(m_tss[D3DTSS_COLOROP], m_tss[D3DTSS_COLORARG1], m_tss[D3DTSS_COLORARG2], ch);
            // Alpha has its own operation and arguments. The constructor's defaults take it from
            // the texture alone, so vertex alpha has no effect until the alpha operation is
            // changed.
            src[3] = op(m_tss[D3DTSS_ALPHAOP], m_tss[D3DTSS_ALPHAARG1], m_tss[D3DTSS_ALPHAARG2], 3);
            uint32_t& dstPixel = target.data[at];
            float out[4];
            if (blend) {
                const float dst[4] = {((dstPixel >> 16) & 0xff) / 255.0f, ((dstPixel >> 8) & 0xff) / 255.0f, (dstPixel & 0xff) / 255.0f,
                                      (dstPixel >> 24) / 255.0f};
                // For the alpha channel the colour factors use alpha, since ch is then 3. A factor
                // outside this list counts as 1.
                auto factor = [&](DWORD f, int ch) {
                    switch (f) {
                    case D3DBLEND_ZERO: return 0.0f;
                    case D3DBLEND_ONE: return 1.0f;
                    case D3DBLEND_SRCCOLOR: return src[ch];
                    case D3DBLEND_INVSRCCOLOR: return 1 - src[ch];
                    case D3DBLEND_SRCALPHA: return src[3];
                    case D3DBLEND_INVSRCALPHA: return 1 - src[3];
                    case D3DBLEND_DESTALPHA: return dst[3];
                    case D3DBLEND_INVDESTALPHA: return 1 - dst[3];
                    default: return 1.0f;
                    }
                };
                // Alpha is blended with the same factors as colour. Half-transparent red over
                // opaque black, using SRCALPHA and INVSRCALPHA, gives red 0.5 and alpha 0.5 * 0.5
                // + 1 * 0.5 = 0.75.
                for (int ch = 0; ch < 4; ++ch)
                    out[ch] = std::clamp(src[ch] * factor(m_rs[D3DRS_SRCBLEND], ch) + dst[ch] * factor(m_rs[D3DRS_DESTBLEND], ch), 0.0f, 1.0f);
            } else {
                for (int ch = 0; ch < 4; ++ch)
                    out[ch] = std::clamp(src[ch], 0.0f, 1.0f);
            }
            // Rounds to the nearest step, so 0.5 becomes 128. The input has been clamped to 0 to
            // 1, which keeps a channel from spilling into its neighbour when the bytes are joined.
            auto to8 = [](float c) { return static_cast<uint32_t>(std::lround(c * 255.0f)); };
            dstPixel = (to8(out[3]) << 24) | (to8(out[0]) << 16) | (to8(out[1]) << 8) | to8(out[2]);
            // Depth is stored just for pixels that passed the test, and not at all while testing
            // is off, whatever the write state says.
            if (zEnable && zWrite)
                m_depth[at] = z;
        }
    }
}

// Validates the request and fills in missing size and format in the caller's structure, so the
// caller can read back what was chosen. The new device is returned with one reference.
HRESULT Direct3D9Impl::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** device)
{
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !params)
        return D3DERR_INVALIDCALL;
    // At least one vertex processing mode must be named, though all of them lead to the same
    // software path.
    if (!(flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)))
        return D3DERR_INVALIDCALL;
    if (!params->Windowed)
        return D3DERR_NOTAVAILABLE;
    HWND window = params->hDeviceWindow ? params->hDeviceWindow : focus;
    // A size of 0 is taken from the client area, each side on its own. Without a window, or with
    // an empty client area, it stays 0 and the check below refuses it.
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0) {
        RECT rc{0, 0, 0, 0};
        if (window)
            GetClientRect(window, &rc);
        if (params->BackBufferWidth == 0)
            params->BackBufferWidth = static_cast<UINT>(std::max<LONG>(0, rc.right - rc.left));
        if (params->BackBufferHeight == 0)
            params->BackBufferHeight = static_cast<UINT>(std::max<LONG>(0, rc.bottom - rc.top));
    }
    if (params->BackBufferFormat == D3DFMT_UNKNOWN)
        params->BackBufferFormat = D3DFMT_X8R8G8B8;
    if (params->BackBufferWidth == 0 || params->BackBufferHeight == 0 || params->BackBufferWidth > kMaxSide ||
        params->BackBufferHeight > kMaxSide || !Supported(params->BackBufferFormat) || params->BackBufferCount > 1 ||
        params->MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (params->EnableAutoDepthStencil && params->AutoDepthStencilFormat != D3DFMT_D16 && params->AutoDepthStencilFormat != D3DFMT_D24S8)
        return D3DERR_INVALIDCALL;
    *device = new Device9(*params);
    return D3D_OK;
}

IDirect3D9* Create() { return new Direct3D9Impl(); }

// Adds or removes D3D9.DLL as a built-in module whose one listed export is Direct3DCreate9.
void RegisterModule(bool on)
{
    if (on)
        kx::win32::RegisterBuiltinModule(u"D3D9.DLL", {{"Direct3DCreate9", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Direct3DCreate9))}});
    else
        kx::win32::UnregisterBuiltinModule(u"D3D9.DLL");
}

// The runtime is installed from the start, as on a machine with Direct3D.
const bool g_registered = [] {
    RegisterModule(true);
    return true;
}();

}  // namespace

// Switches the runtime on or off for new callers. Objects created earlier keep working, as the
// flag is not consulted after Direct3DCreate9.
void SetDirect3DAvailable(bool available)
{
    (void)g_registered;
    // exchange returns the previous value, so the module is registered or removed just on a real
    // change. Calling this with true at startup does nothing, because registration has already
    // happened.
    if (g_available.exchange(available) != available)
        RegisterModule(available);
}

bool Direct3DAvailable() { return g_available; }

// Counts every living COM object, including those the runtime holds itself. One factory and one
// fresh device make 3, as the device owns its back buffer surface.
unsigned LiveDirect3DObjects() { return g_live; }

// Copies the given caps for later queries by existing and new devices alike; null brings the
// built-in values back.
void SetDeviceCapsOverride(const D3DCAPS9* caps)
{
    std::lock_guard<std::mutex> g(g_capsLock);
    g_capsOverridden = caps != nullptr;
    if (caps != nullptr)
        g_capsOverride = *caps;
}

}  // namespace kx::draw

// Returns null if the runtime is switched off or the caller was built against another SDK version.
// Otherwise each call makes a new factory, which the caller releases.
IDirect3D9* WINAPI Direct3DCreate9(UINT sdkVersion)
{
    if (!kx::draw::Direct3DAvailable() || sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return kx::draw::Create();
}
