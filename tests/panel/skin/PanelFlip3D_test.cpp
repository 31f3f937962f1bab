// The 3D panel flip on the desktop's software Direct3D 9: frames per run,
// the face-on and edge-on frames against the panels drawn flat, the card's
// corners at 45 degrees against the matrices in double precision (and a
// golden), Init's refusals, and releasing.
#include "support/SkinTestSupport.h"

#include "skin/PanelFlip3D.h"
#include "skin/SkinDraw.h"
#include "skin/SkinPanel.h"
#include "win32/d3d9.h"
#include "win32/screen.h"

#include <cmath>
#include <functional>
#include <numbers>

using namespace kx::skintest;
using kx::drawtest::Picture;

namespace {

// Every pixel differs from its neighbours, so a frame off by half a texel
// blends them and shows.
uint32_t Texels(int x, int y)
{
    // One step right moves red by 37 and blue by 11, one step down moves green by 53, all modulo
    // 256: x = 7 gives 259 & 0xFF = 3. Half a texel of blending therefore shifts red by 18 or
    // more, well past the tolerance of 4 used on whole frames.
    return 0xFF000000u | (static_cast<uint32_t>(x * 37 & 0xFF) << 16) | (static_cast<uint32_t>(y * 53 & 0xFF) << 8) |
           static_cast<uint32_t>((x + y) * 11 & 0xFF);
}
// Red throughout (red 220), in stripes of green.
uint32_t RedStripes(int, int y) { return (y / 10) % 2 ? 0xFFDC7828u : 0xFFDC3028u; }
// Opaque, so a pixel read back inside the host can be compared for equality with nothing beneath
// mixed in.
constexpr Gdiplus::ARGB kHostColour = 0xFF20C040;

struct Layout {
    int width, height;
    // The panels' parent: the root, or a holder panel at holderAt.
    bool nested;
    // Read only when nested is true; a layout at the root leaves it at zero.
    POINT holderAt;
    POINT panelAt;  // in the parent
};

// Fixture for one dialog with two panels in the same place. Build has to run before the other
// helpers, since they read dialog, the panel pointers and inOwner. The panels are plain pointers
// that nothing here deletes, and each Build replaces them.
class PanelFlip3DTest : public SkinDesktop {
protected:
    void TearDown() override
    {
        // The Direct3D switch and the caps override outlive a flip object. A failed ASSERT leaves
        // a test body at once, and one test never switches Direct3D back on itself, so both are
        // reset here for the next test.
        kx::draw::SetDirect3DAvailable(true);
        kx::draw::SetDeviceCapsOverride(nullptr);
        SkinDesktop::TearDown();
    }

    CxSkinPanel* AddPanel(IxSkinObject* parent, POINT at, int width, int height, const std::u16string& picture)
    {
        // Place, size and picture are all set before SetParent and Create. An empty picture name
        // leaves the background unset, which is how the holder panel is made. Create is checked
        // with EXPECT because ASSERT cannot be used in a function that returns a value.
        auto* panel = new CxSkinPanel;
        panel->SetLeft(at.x);
        panel->SetTop(at.y);
        panel->SetWidth(width);
        panel->SetHeight(height);
        if (!picture.empty())
            panel->SetBackgroundImage(LoadBitmapFromFile(picture));
        panel->SetParent(parent);
        EXPECT_TRUE(panel->Create());
        return panel;
    }

    // A 560 x 300 dialog with the first panel shown and the second hidden
    // at the same place, as before a switch.
    void Build(const Layout& layout, uint32_t (*first)(int, int), uint32_t (*second)(int, int))
    {
        // The new dialog is made before the assignment destroys the previous one, so Build can be
        // called repeatedly within a test.
        dialog = MakeDialog(560, 300);
        IxSkinObject* parent = dialog.get();
        if (layout.nested)
            parent = AddPanel(dialog.get(), layout.holderAt, 530, 260, u"");
        const int w = layout.width, h = layout.height;
        firstPanel = AddPanel(parent, layout.panelAt, w, h, WritePicture("flip_first", w, h, first));
        secondPanel = AddPanel(parent, layout.panelAt, w, h, WritePicture("flip_second", w, h, second));
        secondPanel->SetVisible(FALSE, FALSE);
        // First in the parent's coordinates, then moved into the dialog's when there is a holder.
        // For kWideNested the panel at (10, 20) in a holder at (15, 25) gives (25, 45) to (515,
        // 111).
        inOwner = RECT{layout.panelAt.x, layout.panelAt.y, layout.panelAt.x + w, layout.panelAt.y + h};
        if (layout.nested)
            ::OffsetRect(&inOwner, layout.holderAt.x, layout.holderAt.y);
        dialog->Redraw(TRUE);
    }

    void AddHost()
    {
        // A 30 x 30 square inside the panels' top right corner; for kWideNested it covers (475,
        // 55) to (505, 85). It takes its place from inOwner, so it comes after Build.
        host = AddProbe(dialog.get(), nullptr, "host",
                        RECT{inOwner.right - 40, inOwner.top + 10, inOwner.right - 10, inOwner.top + 40}, kHostColour);
    }

    // The panels' area as presented.
    Picture Shown() const
    {
        // Crops the window's last presented picture, row by row from the top. Coordinates in the
        // result therefore count from the panels' top left corner, and hold what was presented
        // last, be it an ordinary redraw or a flip frame.
        const Picture all = PresentedPicture(dialog->GetSafeHwnd());
        Picture part{inOwner.right - inOwner.left, inOwner.bottom - inOwner.top, {}};
        for (int y = inOwner.top; y < inOwner.bottom; ++y)
            for (int x = inOwner.left; x < inOwner.right; ++x)
                part.pixels.push_back(all.At(x, y));
        return part;
    }

    // The panels' area with only `shown` visible, drawn the ordinary way.
    Picture DrawnFlat(CxSkinPanel* shown)
    {
        CxSkinPanel* other = shown == firstPanel ? secondPanel : firstPanel;
        // Both visibilities are remembered and put back below, followed by another redraw, so the
        // window ends as it was found. The tests take this reference before Init, while the panels
        // are still drawn the ordinary way.
        const BOOL wasShown = shown->IsVisible(), otherShown = other->IsVisible();
        shown->SetVisible(TRUE, FALSE);
        other->SetVisible(FALSE, FALSE);
        dialog->Redraw(TRUE);
        Picture flat = Shown();
        shown->SetVisible(wasShown, FALSE);
        other->SetVisible(otherShown, FALSE);
        dialog->Redraw(TRUE);
        return flat;
    }

    // A running total for the window that already includes the redraws in Build, so tests compare
    // differences and not the value itself.
    unsigned Presents() const { return kx::screen::GetPresentCount(dialog->GetSafeHwnd()); }

    std::unique_ptr<CxSkinDialog> dialog;
    CxSkinPanel* firstPanel = nullptr;
    CxSkinPanel* secondPanel = nullptr;
    CProbeCtrl* host = nullptr;
    // The panels' rectangle in the dialog's coordinates, right and bottom exclusive.
    RECT inOwner{};
};

// Pixels (inside `skip`, when given, excepted) further apart than tolerance.
int Mismatches(const Picture& a, const Picture& b, int tolerance, const RECT* skip = nullptr)
{
    // Counts pixels, not channels. The size comes from a, so b must be at least as large.
    int bad = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            // PtInRect leaves out the right and bottom edges, so skip covers exactly the pixels of
            // a rectangle given in picture coordinates.
            const POINT pt{x, y};
            if (skip != nullptr && ::PtInRect(skip, pt))
                continue;
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            // Goes through all four bytes, alpha included. With tolerance 4, red 100 against 105
            // counts and 100 against 104 does not. The casts to int keep a negative difference
            // from wrapping round as unsigned.
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)) > tolerance) {
                    ++bad;
                    // One channel is enough; without the break a pixel could be counted up to four
                    // times.
                    break;
                }
        }
    return bad;
}

// ---- The card's projection in double precision -----------------------------------

struct Mat4 {
    // Starts at zero, which Multiply needs because it adds into its result, and PerspectiveFovLH
    // needs for the entries it does not set.
    double m[4][4]{};
};

Mat4 Identity()
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        r.m[i][i] = 1;
    return r;
}

// With row vectors the left factor acts first: p * (a * b) turns p by a and then by b.
Mat4 Multiply(const Mat4& a, const Mat4& b)
{
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Left-handed, row vectors (p * M), as the 3D utility library defines them.
Mat4 RotationX(double a)
{
    // Takes (0, 1, 0) to (0, cos a, sin a). A positive angle therefore sends the card's top edge
    // towards +z, away from an eye on the negative z axis.
    Mat4 r = Identity();
    r.m[1][1] = std::cos(a);
    r.m[1][2] = std::sin(a);
    r.m[2][1] = -std::sin(a);
    r.m[2][2] = std::cos(a);
    return r;
}

Mat4 Scaling(double sx, double sy, double sz)
{
    Mat4 r = Identity();
    r.m[0][0] = sx;
    r.m[1][1] = sy;
    r.m[2][2] = sz;
    return r;
}

// The three axes become the columns of the matrix, and the last row holds the eye's negated
// position along each of them. up must not be parallel to the viewing direction, or normalise
// would divide by zero. For the eye at (0, 0, c) looking at the origin the axes stay as they are
// and z is moved by -c, so depth counts from the eye.
Mat4 LookAtLH(const double eye[3], const double at[3], const double up[3])
{
    auto normalise = [](double v[3]) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
    };
    auto cross = [](const double a[3], const double b[3], double out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    double z[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
    normalise(z);
    double x[3], y[3];
    cross(up, z, x);
    normalise(x);
    cross(z, x, y);
    Mat4 r = Identity();
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
    }
    r.m[3][0] = -dot(x, eye);
    r.m[3][1] = -dot(y, eye);
    r.m[3][2] = -dot(z, eye);
    return r;
}

Mat4 PerspectiveFovLH(double fovY, double aspect, double zn, double zf)
{
    Mat4 r;
    // For 12 degrees this is 1 / tan(6 degrees), about 9.514, the same as the eye's distance in
    // CardCorner. The two cancel at the card's plane, so a face-on card with half height 1 fills
    // the frame exactly.
    const double yScale = 1 / std::tan(fovY / 2);
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    // Copies the view depth into w; dividing by it later makes the far edge of the card narrower
    // than the near one.
    r.m[2][3] = 1;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

// Where the card's corner (x, y) lands in a width x height frame at angle
// degrees: the card is width / height wide and 2 high, turned, shrunk,
// seen from (0, 0, c) with c = -1 / tan(6 degrees) through a 12-degree
// perspective whose far plane is height * c * -0.5.
std::array<double, 2> CardCorner(double x, double y, double angle, int width, int height)
{
    const double fov = 12 * std::numbers::pi / 180, c = -1 / std::tan(fov / 2);
    // Falls in a line from 1 face-on to 0.9 at 45 degrees and 0.8 edge-on.
    const double shrink = 1 - angle * 0.2 / 90;
    const double eye[3] = {0, 0, c}, at[3] = {0, 0, 0}, up[3] = {0, 1, 0};
    // The shrinking comes after the turn and leaves z alone, so the depth of an edge depends on
    // the angle alone. At 45 degrees y = 1 becomes 0.707 * 0.9 = 0.636, while z stays 0.707.
    const Mat4 world = Multiply(RotationX(angle * std::numbers::pi / 180), Scaling(shrink, shrink, 1));
    const Mat4 all = Multiply(Multiply(world, LookAtLH(eye, at, up)),
                              PerspectiveFovLH(fov, static_cast<double>(width) / height, 1, height * c * -0.5));
    double v[4];
    const double p[4] = {x, y, 0, 1};
    for (int j = 0; j < 4; ++j)
        v[j] = p[0] * all.m[0][j] + p[1] * all.m[1][j] + p[2] * all.m[2][j] + p[3] * all.m[3][j];
    // Divides by w and turns y over, since frame rows count downwards. In a 300 x 200 frame at 45
    // degrees the top left corner lands near (24.3, 40.8) and the bottom left near (4.2, 168.8).
    // The depth in v[2] is not read, so the near and far planes do not affect the result.
    return {(v[0] / v[3] + 1) / 2 * width, (1 - v[1] / v[3]) / 2 * height};
}

// ---- Tests ------------------------------------------------------------------------------

const Layout kWideNested{490, 66, true, POINT{15, 25}, POINT{10, 20}};
const Layout kTallAtRoot{300, 200, false, POINT{0, 0}, POINT{40, 50}};

TEST_F(PanelFlip3DTest, EachRunPresentsTwelveFramesForwardAndBackward)
{
    Build(kWideNested, RedStripes, Texels);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    ASSERT_TRUE(flip.Init());
    // Read after Init, so anything presented while setting up stays out of the count. The same
    // base serves both runs, hence 12 and then 24.
    const unsigned before = Presents();
    flip.Run(TRUE);
    EXPECT_EQ(Presents() - before, 12u);
    flip.Run(FALSE);
    EXPECT_EQ(Presents() - before, 24u);
}

TEST_F(PanelFlip3DTest, FaceOnTheFrameIsTheSecondPanelAsDrawnFlatAtItsPlaceInTheWindow)
{
    // One layout has a holder between the dialog and the panels and the other has none, so a frame
    // placed in the parent's coordinates would show in the first.
    for (const Layout& layout : {kWideNested, kTallAtRoot}) {
        Build(layout, RedStripes, Texels);
        const Picture flat = DrawnFlat(secondPanel);
        CPanelFlip3D flip;
        flip.SetPanels(firstPanel, secondPanel);
        ASSERT_TRUE(flip.Init()) << layout.width;
        EXPECT_TRUE(::EqualRect(&flip.GetFrameRect(), &inOwner)) << "in the owner, not in the parent";
        // The backward run ends face-on; a single frame at 0 is the same.
        if (layout.nested)
            flip.Run(FALSE);
        else
            flip.RenderFrame(0);
        EXPECT_EQ(Mismatches(Shown(), flat, 4), 0) << layout.width << " x " << layout.height;
    }
}

TEST_F(PanelFlip3DTest, EdgeOnTheFrameIsTheFirstPanelWithTheHostOverIt)
{
    // The picture sensitive to half-texel shifts goes on the first panel here, because that is the
    // one compared.
    Build(kWideNested, Texels, Gradient);
    AddHost();
    const Picture flat = DrawnFlat(firstPanel);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    flip.SetHost(host);
    ASSERT_TRUE(flip.Init());
    flip.Run(TRUE);  // ends edge-on
    const Picture shown = Shown();
    RECT hostInFrame;
    // Moved from the dialog's coordinates into those of Shown: (475, 55) less (25, 45) gives (450,
    // 10). The host's area is left out of the comparison and checked by its own colour instead.
    host->GetRect(&hostInFrame);
    ::OffsetRect(&hostInFrame, -inOwner.left, -inOwner.top);
    EXPECT_EQ(Mismatches(shown, flat, 4, &hostInFrame), 0);
    EXPECT_EQ(shown.At(hostInFrame.left + 5, hostInFrame.top + 5), kHostColour);
}

// A host beside the panels (the main window's switch) is drawn in every frame
// over what lies beneath it, not over its own last frame: after a run its
// half-transparent pixels are those of an ordinary redraw.
TEST_F(PanelFlip3DTest, AHostBesideThePanelsIsDrawnOnceOverItsBackgroundInEveryFrame)
{
    Build(kWideNested, Texels, Gradient);
    const RECT beside{inOwner.right + 4, inOwner.top, inOwner.right + 24, inOwner.top + 20};
    // Alpha 0x60 covers about 38 percent. Drawn a second time over itself it would cover about 61
    // percent, so a repeated draw changes the pixel compared below.
    host = AddProbe(dialog.get(), nullptr, "host", beside, 0x6020C040);
    dialog->Redraw(TRUE);
    const uint32_t drawn = PresentedPicture(dialog->GetSafeHwnd()).At(beside.left + 5, beside.top + 5);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    flip.SetHost(host);
    ASSERT_TRUE(flip.Init());
    const int drawsBefore = host->draws;
    flip.Run(TRUE);
    EXPECT_GT(host->draws, drawsBefore);  // its state shows in the frames
    EXPECT_EQ(PresentedPicture(dialog->GetSafeHwnd()).At(beside.left + 5, beside.top + 5), drawn);
    flip.Run(FALSE);
    EXPECT_EQ(PresentedPicture(dialog->GetSafeHwnd()).At(beside.left + 5, beside.top + 5), drawn);
}

// The flat panel is copied into every frame alike: blended over the cleared
// frame, as the states left by Init would have it on the first frame, its
// alpha would come out squared.
TEST_F(PanelFlip3DTest, AHalfTransparentFirstPanelKeepsItsAlphaInEveryFrame)
{
    Build(kWideNested, [](int, int) { return 0x80C04020u; }, Texels);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    ASSERT_TRUE(flip.Init());
    for (int frame = 0; frame < 2; ++frame) {
        flip.RenderFrame(90);
        const Picture picture = kx::drawtest::FromBitmap(*flip.GetFrameBitmap());
        const uint32_t p = picture.At(20, 30);
        // Squared, 0x80 would come out near 0x40, far outside the margin of 1. The picture is one
        // flat colour, so any point would do; two frames are drawn because the first and the later
        // ones start from different states.
        EXPECT_NEAR(kx::drawtest::Alpha(p), 0x80, 1) << "frame " << frame;
        EXPECT_NEAR(kx::drawtest::Red(p), 0xC0, 2) << "frame " << frame;
    }
}

TEST_F(PanelFlip3DTest, AtFortyFiveDegreesTheCardsCornersLieWhereTheMatricesPutThem)
{
    Build(kTallAtRoot, RedStripes, Gradient);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    ASSERT_TRUE(flip.Init());
    flip.RenderFrame(45);
    const Picture shown = Shown();
    const int w = kTallAtRoot.width, h = kTallAtRoot.height;
    // The card is lit at cos 45 degrees: its red stays far below the first
    // panel's 220.
    auto onCard = [&](double x, double y) {
        return kx::drawtest::Red(shown.At(static_cast<int>(x), static_cast<int>(y))) < 160;
    };
    // Half the card's width in its own units, where half its height is 1: 300 / 200 = 1.5. The
    // corners follow clockwise from the top left.
    const double a = static_cast<double>(w) / h;
    std::array<double, 2> corners[4] = {CardCorner(-a, 1, 45, w, h), CardCorner(a, 1, 45, w, h),
                                        CardCorner(a, -1, 45, w, h), CardCorner(-a, -1, 45, w, h)};
    const double cx = (corners[0][0] + corners[1][0] + corners[2][0] + corners[3][0]) / 4;
    const double cy = (corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1]) / 4;
    // At 45 degrees the top edge is about 251 pixels long and the bottom edge about 292.
    EXPECT_LT(corners[1][0] - corners[0][0], corners[2][0] - corners[3][0]) << "the top edge recedes";
    for (const auto& corner : corners) {
        // Samples 3 pixels from the corner on the line to the card's centre, one point inwards and
        // one outwards, so the rounding of a coordinate to a pixel cannot decide the outcome.
        const double dx = cx - corner[0], dy = cy - corner[1], n = std::hypot(dx, dy);
        const double inX = corner[0] + 3 * dx / n, inY = corner[1] + 3 * dy / n;
        const double outX = corner[0] - 3 * dx / n, outY = corner[1] - 3 * dy / n;
        EXPECT_TRUE(onCard(inX, inY)) << "inside the corner at " << corner[0] << ", " << corner[1];
        // Keeps the lookup inside the picture. The bottom corners come closest to the edge: the
        // left one's outer point has x of about 1.4.
        if (outX >= 0 && outX < w && outY >= 0 && outY < h) {
            EXPECT_FALSE(onCard(outX, outY)) << "outside the corner at " << corner[0] << ", " << corner[1];
        }
    }
    EXPECT_TRUE(kx::drawtest::MatchesGolden(shown, "skin_panel_flip_45", 8, 40));
}

TEST_F(PanelFlip3DTest, InitRefusesWhatCannotFlipAndLeavesNothingCreated)
{
    D3DCAPS9 caps{};
    {
        // The real caps are read first, so that each case below changes one field and is refused
        // or accepted for that field alone.
        IDirect3D9* runtime = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(runtime, nullptr);
        runtime->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
        runtime->Release();
    }
    auto withCaps = [&](std::function<void(D3DCAPS9&)> change) {
        // Captures by value, so caps must be filled in before withCaps is called. Each case then
        // changes its own fresh copy, and the changes do not add up.
        return [=] {
            D3DCAPS9 changed = caps;
            change(changed);
            kx::draw::SetDeviceCapsOverride(&changed);
        };
    };
    // The panels are 300 x 200: a width limit of 299 is one short, and the size is neither square
    // nor made of powers of two. The last case adds the conditional flag to the refused
    // power-of-two one and is accepted.
    const struct {
        const char* what;
        std::function<void()> arrange;
        BOOL emptySecond;
        BOOL accepted;
    } cases[] = {
        {"no Direct3D 9", [] { kx::draw::SetDirect3DAvailable(false); }, FALSE, FALSE},
        {"an empty second panel", [] {}, TRUE, FALSE},
        {"textures narrower than the panel", withCaps([](D3DCAPS9& c) { c.MaxTextureWidth = 299; }), FALSE, FALSE},
        {"no copies to video memory", withCaps([](D3DCAPS9& c) { c.Caps3 = 0; }), FALSE, FALSE},
        {"square textures only", withCaps([](D3DCAPS9& c) { c.TextureCaps = D3DPTEXTURECAPS_SQUAREONLY; }), FALSE, FALSE},
        {"powers of two only", withCaps([](D3DCAPS9& c) { c.TextureCaps = D3DPTEXTURECAPS_POW2; }), FALSE, FALSE},
        {"powers of two, other sizes with conditions",
         withCaps([](D3DCAPS9& c) { c.TextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_NONPOW2CONDITIONAL; }), FALSE,
         TRUE},
    };
    for (const auto& c : cases) {
        // Rebuilt for each case, which also undoes the emptied second panel of an earlier one. It
        // runs before arrange, so the scene itself is drawn under normal conditions.
        Build(kTallAtRoot, RedStripes, Gradient);
        if (c.emptySecond) {
            const RECT empty{40, 50, 40, 50};
            secondPanel->SetRect(&empty, FALSE);
        }
        c.arrange();
        const unsigned alive = kx::draw::LiveDirect3DObjects();
        {
            // The inner scope ends the flip before the last count. A refused Init must have let go
            // of its objects already inside it; an accepted one is released by the destructor.
            CPanelFlip3D flip;
            flip.SetPanels(firstPanel, secondPanel);
            EXPECT_EQ(flip.Init(), c.accepted) << c.what;
            EXPECT_EQ(flip.IsInitialised(), c.accepted) << c.what;
            if (!c.accepted) {
                EXPECT_EQ(kx::draw::LiveDirect3DObjects(), alive) << c.what;
                EXPECT_EQ(flip.GetFrameBitmap(), nullptr) << c.what;
            }
        }
        EXPECT_EQ(kx::draw::LiveDirect3DObjects(), alive) << c.what;
        kx::draw::SetDirect3DAvailable(true);
        kx::draw::SetDeviceCapsOverride(nullptr);
    }

    // Direct3D and the caps are back to normal here, so the one thing left to refuse is a panel
    // that was given no parent and not created.
    CxSkinPanel detached;
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, &detached);
    EXPECT_FALSE(flip.Init()) << "a second panel in no window";
}

TEST_F(PanelFlip3DTest, WithoutDirect3DTheCallerShowsThePanelWithTheShowAnimation)
{
    Build(kTallAtRoot, RedStripes, Gradient);
    kx::draw::SetDirect3DAvailable(false);
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    const unsigned before = Presents();
    // What a caller does when Init refuses: hide the first panel without a redraw, then let the
    // second show itself.
    if (!flip.Init()) {
        firstPanel->SetVisible(FALSE, FALSE);
        secondPanel->PlayShowAnimation(TRUE);
    }
    EXPECT_EQ(Presents() - before, 20u) << "the fade's frames";
    EXPECT_TRUE(secondPanel->IsVisible());
}

TEST_F(PanelFlip3DTest, ReleaseAndUninitReleaseEachObjectOnceAndAFlipCanInitAgain)
{
    Build(kTallAtRoot, RedStripes, Gradient);
    const unsigned alive = kx::draw::LiveDirect3DObjects();
    CPanelFlip3D flip;
    flip.SetPanels(firstPanel, secondPanel);
    ASSERT_TRUE(flip.Init());
    EXPECT_GT(kx::draw::LiveDirect3DObjects(), alive);
    // A second Init on a live flip succeeds too; one Release afterwards must still bring the count
    // back to where it began.
    EXPECT_TRUE(flip.Init()) << "once is enough";
    flip.Release();
    EXPECT_EQ(kx::draw::LiveDirect3DObjects(), alive);
    EXPECT_FALSE(flip.IsInitialised());
    // Nothing is left to release by now. The pair is called in the other order at the end, so each
    // is tried both first and second.
    flip.Uninit();
    EXPECT_EQ(kx::draw::LiveDirect3DObjects(), alive);
    const unsigned before = Presents();
    flip.RenderFrame(30);
    EXPECT_EQ(Presents(), before) << "no frame after Release";
    // SetPanels is not called again: the panels survive a Release.
    ASSERT_TRUE(flip.Init());
    flip.RenderFrame(30);
    EXPECT_EQ(Presents(), before + 1);
    flip.Uninit();
    flip.Release();
    EXPECT_EQ(kx::draw::LiveDirect3DObjects(), alive);
}

}  // namespace
