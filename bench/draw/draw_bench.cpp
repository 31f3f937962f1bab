// A full redraw of an 800 x 600 layered surface as a skinned window does
// it: the background picture stretched, image buttons in three slices with
// captions, dimmed buttons through a colour matrix, labels trimmed with an
// ellipsis and a banded gradient; then presented with UpdateLayeredWindow.
// Reference: one SRCCOPY block transfer of the same surface.
#include "win32/gdiplus.h"
#include "win32/sim.h"
#include "win32/winuser.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Gdiplus;

namespace {

constexpr int kW = 800, kH = 600;

struct Scene {
    HDC dc = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ old = nullptr;
    HDC copyDc = nullptr;
    HBITMAP copyDib = nullptr;
    HGDIOBJ copyOld = nullptr;
    std::unique_ptr<Bitmap> backdrop;
    std::unique_ptr<Bitmap> button;
    HWND window = nullptr;

    static HBITMAP Dib(HDC dc)
    {
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kW, kH, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    }

    Scene()
    {
        namespace fs = std::filesystem;
        const fs::path root = fs::temp_directory_path() / ("kx-draw-bench-" + std::to_string(getpid()));
        std::error_code ec;
        fs::create_directories(root / "C", ec);
        fs::copy_file(fs::path(KX_DEMO_DIR) / "backdrop.png", root / "C" / "backdrop.png", fs::copy_options::overwrite_existing, ec);
        kx::win32::SetFileSystemRoot(root.string());
        backdrop = std::make_unique<Bitmap>(u"C:\\backdrop.png");
        button = std::make_unique<Bitmap>(120, 36, PixelFormat32bppARGB);
        {
            Graphics g(button.get());
            LinearGradientBrush fill(RectF(0, -1, 120, 38), Color(255, 70, 140, 230), Color(255, 20, 60, 140), LinearGradientModeVertical);
            g.FillRectangle(&fill, 0, 0, 120, 36);
            Pen edge(Color(200, 255, 255, 255), 1);
            g.DrawRectangle(&edge, 0, 0, 119, 35);
        }
        dc = CreateCompatibleDC(nullptr);
        dib = Dib(dc);
        old = SelectObject(dc, dib);
        copyDc = CreateCompatibleDC(nullptr);
        copyDib = Dib(copyDc);
        copyOld = SelectObject(copyDc, copyDib);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"DrawBenchWindow";
        RegisterClassExW(&wc);
        window = CreateWindowExW(WS_EX_LAYERED, wc.lpszClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    }

    ~Scene()
    {
        DestroyWindow(window);
        SelectObject(copyDc, copyOld);
        DeleteObject(copyDib);
        DeleteDC(copyDc);
        SelectObject(dc, old);
        DeleteObject(dib);
        DeleteDC(dc);
    }

    void Redraw()
    {
        Graphics g(dc);
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        g.DrawImage(backdrop.get(), Rect(0, 0, kW, kH));

        Font caption(u"Tahoma", 9, FontStyleRegular, UnitPoint);
        Font label(u"Tahoma", 8, FontStyleRegular, UnitPoint);
        SolidBrush white(Color(255, 240, 244, 250));
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        centred.SetLineAlignment(StringAlignmentCenter);
        StringFormat trimmed;
        trimmed.SetFormatFlags(StringFormatFlagsNoWrap);
        trimmed.SetTrimming(StringTrimmingEllipsisCharacter);
        ColorMatrix grey = {{{0.299f, 0.299f, 0.299f, 0, 0},
                             {0.587f, 0.587f, 0.587f, 0, 0},
                             {0.114f, 0.114f, 0.114f, 0, 0},
                             {0, 0, 0, 0.5f, 0},
                             {0, 0, 0, 0, 1}}};
        ImageAttributes dimmed;
        dimmed.SetColorMatrix(&grey, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap);

        for (int i = 0; i < 24; ++i) {
            const int x = 20 + (i % 6) * 130, y = 300 + (i / 6) * 60, w = 110 + (i % 3) * 5, h = 36;
            const ImageAttributes* attrs = i % 6 == 5 ? &dimmed : nullptr;
            // Three slices: 15-pixel caps, the middle stretched.
            g.DrawImage(button.get(), Rect(x, y, 15, h), 0, 0, 15, 36, UnitPixel, attrs);
            g.DrawImage(button.get(), Rect(x + 15, y, w - 30, h), 15, 0, 90, 36, UnitPixel, attrs);
            g.DrawImage(button.get(), Rect(x + w - 15, y, 15, h), 105, 0, 15, 36, UnitPixel, attrs);
            g.DrawString(u"Speaker setting", -1, &caption, RectF(REAL(x), REAL(y), REAL(w), REAL(h)), &centred, &white);
        }
        for (int i = 0; i < 40; ++i)
            g.DrawString(u"Virtual surround headphone level and room size", -1, &label,
                         RectF(REAL(20 + (i % 4) * 190), REAL(40 + (i / 4) * 24), 170, 20), &trimmed, &white);
        const ARGB stops[3] = {0xFFFF4040, 0xFF40FF40, 0xFF4040FF};
        for (int i = 0; i < 2; ++i) {
            const RectF band(REAL(20 + i * 380), 560, 380, 24);
            g.SetClip(band);
            LinearGradientBrush fill(RectF(band.X - 1, band.Y, band.Width + 2, band.Height), Color(stops[i]), Color(stops[i + 1]),
                                     LinearGradientModeHorizontal);
            g.FillRectangle(&fill, 20.0f, 560.0f, 760.0f, 24.0f);
        }
        g.ResetClip();
    }

    void Present()
    {
        POINT dst{0, 0}, origin{0, 0};
        SIZE size{kW, kH};
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        UpdateLayeredWindow(window, nullptr, &dst, &size, dc, &origin, 0, &blend, ULW_ALPHA);
    }
};

Scene& TheScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void BM_BlitReference800x600(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(BitBlt(s.copyDc, 0, 0, kW, kH, s.dc, 0, 0, SRCCOPY));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Redraw800x600(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        s.Redraw();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RedrawAndPresent800x600(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.Redraw();
        s.Present();
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_BlitReference800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw800x600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedrawAndPresent800x600)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
