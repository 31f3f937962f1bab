#include "Text.h"

#include "base/wstring.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <vector>

namespace kx::draw {
namespace {

std::atomic<TextEngineKind> g_engine{TextEngineKind::Pango};
std::recursive_mutex g_pangoLock;

constexpr char16_t kEllipsis = u'\u2026';

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

PangoContext* SharedContext()
{
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* ctx = pango_font_map_create_context(map);
        g_object_unref(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(ctx, 96.0);
        pango_context_set_round_glyph_positions(ctx, FALSE);
        return ctx;
    }();
    return context;
}

PangoFontDescription* Describe(const FontFace& font)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, ResolveFace(font.family).c_str());
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    const double px = std::clamp(font.pixelSize, 0.5, 2000.0);
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    return desc;
}

// One laid-out line: its text offset, width, top and baseline relative to
// the top of the block.
struct Line {
    double width = 0;
    double top = 0;
    double baseline = 0;
    PangoLayoutLine* pango = nullptr;
    std::u16string fixed;
};

struct Block {
    std::vector<Line> lines;
    double width = 0;   // widest line, no padding
    double height = 0;
    int charsFitted = 0;
    PangoLayout* layout = nullptr;
    ~Block()
    {
        if (layout)
            g_object_unref(layout);
    }
};

std::u16string StripTrailingSpaces(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string::npos;
        if (last)
            end = text.size();
        size_t trimmed = end;
        while (trimmed > start && (text[trimmed - 1] == u' ' || text[trimmed - 1] == u'\t' || text[trimmed - 1] == u'\r'))
            --trimmed;
        out.append(text, start, trimmed - start);
        if (last)
            break;
        out.push_back(u'\n');
        start = end + 1;
    }
    return out;
}

bool Ellipsis(Trim t) { return t == Trim::EllipsisCharacter || t == Trim::EllipsisWord || t == Trim::EllipsisPath; }

// Fixed-advance layout: advance = em / 2, line height = em.
void LayFixed(const std::u16string& text, const FontFace& font, const TextBox& box, Block& block)
{
    const double advance = font.pixelSize * 0.5;
    const double lineHeight = font.pixelSize;
    const double avail = box.width > 0 ? std::max(0.0, box.width - 2 * box.padding) : 0;
    std::vector<std::u16string> lines;
    size_t start = 0;
    bool trimmedAny = false;
    size_t fittedAt = 0;
    while (true) {
        size_t end = text.find(u'\n', start);
        std::u16string para = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (box.width > 0 && box.wrap && advance > 0) {
            const size_t perLine = std::max<size_t>(1, static_cast<size_t>(avail / advance + 1e-9));
            while (para.size() > perLine) {
                size_t cut = para.rfind(u' ', perLine);
                size_t next;
                if (cut == std::u16string::npos || cut == 0) {
                    cut = perLine;
                    next = perLine;
                } else {
                    next = cut + 1;
                }
                lines.push_back(para.substr(0, cut));
                para.erase(0, next);
            }
        } else if (box.width > 0 && Ellipsis(box.trim) && para.size() * advance > avail + 1e-9) {
            size_t keep = static_cast<size_t>(std::max(0.0, avail / advance - 1 + 1e-9));
            para = para.substr(0, keep) + kEllipsis;
            if (!trimmedAny) {
                trimmedAny = true;
                fittedAt = start + keep;
            }
        }
        lines.push_back(para);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    double y = 0;
    for (auto& s : lines) {
        Line line;
        line.fixed = s;
        line.width = s.size() * advance;
        line.top = y;
        line.baseline = y + lineHeight * 0.8;
        y += lineHeight;
        block.width = std::max(block.width, line.width);
        block.lines.push_back(std::move(line));
    }
    block.height = y;
    block.charsFitted = static_cast<int>(trimmedAny ? fittedAt : text.size());
}

void LayPango(const std::u16string& text, const FontFace& font, const TextBox& box, Block& block)
{
    PangoLayout* layout = pango_layout_new(SharedContext());
    block.layout = layout;
    PangoFontDescription* desc = Describe(font);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (font.underline || font.strikeout) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeout)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    const std::string utf8 = WideToUtf8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    const double avail = box.width > 0 ? std::max(1.0, box.width - 2 * box.padding) : 0;
    if (box.width > 0 && box.wrap) {
        pango_layout_set_width(layout, static_cast<int>(avail * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (Ellipsis(box.trim) && box.height > 0) {
            pango_layout_set_height(layout, static_cast<int>(box.height * PANGO_SCALE));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    } else if (box.width > 0 && Ellipsis(box.trim)) {
        pango_layout_set_width(layout, static_cast<int>(avail * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        Line line;
        line.pango = pango_layout_iter_get_line_readonly(iter);
        PangoRectangle logical;
        pango_layout_line_get_extents(line.pango, nullptr, &logical);
        int y0 = 0, y1 = 0;
        pango_layout_iter_get_line_yrange(iter, &y0, &y1);
        line.width = static_cast<double>(logical.width) / PANGO_SCALE;
        line.top = static_cast<double>(y0) / PANGO_SCALE;
        line.baseline = static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        block.width = std::max(block.width, line.width);
        block.lines.push_back(line);
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    PangoRectangle total;
    pango_layout_get_extents(layout, nullptr, &total);
    block.height = static_cast<double>(total.height) / PANGO_SCALE;
    block.charsFitted = static_cast<int>(text.size());
    if (pango_layout_is_ellipsized(layout)) {
        // Characters shown before the ellipsis: the longest prefix whose
        // width plus the ellipsis fits.
        PangoLayout* probe = pango_layout_copy(layout);
        pango_layout_set_width(probe, -1);
        pango_layout_set_ellipsize(probe, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_height(probe, -1);
        auto widthOf = [&](const std::u16string& s) {
            const std::string u = WideToUtf8(s);
            pango_layout_set_text(probe, u.c_str(), static_cast<int>(u.size()));
            int w = 0, h = 0;
            pango_layout_get_size(probe, &w, &h);
            return static_cast<double>(w) / PANGO_SCALE;
        };
        size_t lo = 0, hi = text.size();
        while (lo < hi) {
            size_t mid = (lo + hi + 1) / 2;
            if (widthOf(text.substr(0, mid) + kEllipsis) <= avail)
                lo = mid;
            else
                hi = mid - 1;
        }
        g_object_unref(probe);
        block.charsFitted = static_cast<int>(lo);
    }
}

void Lay(const std::u16string& rawText, const FontFace& font, const TextBox& box, Block& block)
{
    const std::u16string text = box.measureTrailingSpaces ? rawText : StripTrailingSpaces(rawText);
    if (GetTextEngine() == TextEngineKind::FixedAdvance)
        LayFixed(text, font, box, block);
    else
        LayPango(text, font, box, block);
    if (!box.measureTrailingSpaces && block.charsFitted == static_cast<int>(text.size()))
        block.charsFitted = static_cast<int>(rawText.size());
}

// Top-left of the block and left of each line in box space.
double BlockTop(const Block& block, const TextBox& box)
{
    if (box.height > 0)
        return box.y + (box.height - block.height) * box.vAlign / 2.0;
    return box.y - block.height * box.vAlign / 2.0;
}

double LineLeft(const Line& line, const TextBox& box)
{
    if (box.width > 0) {
        const double avail = box.width - 2 * box.padding;
        return box.x + box.padding + (avail - line.width) * box.hAlign / 2.0;
    }
    const double full = line.width + 2 * box.padding;
    return box.x + box.padding - full * box.hAlign / 2.0;
}

void DrawFixedLine(cairo_t* cr, const Line& line, double x, double baseline, const FontFace& font)
{
    const double advance = font.pixelSize * 0.5;
    const double ascent = font.pixelSize * 0.8;
    for (size_t i = 0; i < line.fixed.size(); ++i) {
        const char16_t c = line.fixed[i];
        if (c == u' ' || c == u'\t')
            continue;
        const double left = x + i * advance + advance * 0.1;
        if (c == kEllipsis) {
            cairo_rectangle(cr, left, baseline - advance * 0.2, advance * 0.8, advance * 0.2);
            continue;
        }
        cairo_rectangle(cr, left, baseline - ascent * 0.75, advance * 0.8, ascent * 0.75);
    }
}

}  // namespace

void SetTextEngine(TextEngineKind kind) { g_engine = kind; }
TextEngineKind GetTextEngine() { return g_engine; }

bool FontFaceInstalled(const std::string& family)
{
    if (family.empty())
        return false;
    static std::mutex lock;
    static std::map<std::string, bool> known;
    const std::string key = Lower(family);
    std::lock_guard<std::mutex> guard(lock);
    auto it = known.find(key);
    if (it != known.end())
        return it->second;
    bool found = false;
    if (FcInit()) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        found = set && set->nfont > 0;
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
    }
    known[key] = found;
    return found;
}

std::string ResolveFace(const std::string& family)
{
    return FontFaceInstalled(family) ? family : std::string(kFallbackFace);
}

FontMetricsPx MeasureFont(const FontFace& font)
{
    FontMetricsPx m;
    if (GetTextEngine() == TextEngineKind::FixedAdvance) {
        m.ascent = font.pixelSize * 0.8;
        m.descent = font.pixelSize * 0.2;
        m.lineHeight = font.pixelSize;
        m.averageCharWidth = m.maxCharWidth = font.pixelSize * 0.5;
        return m;
    }
    std::lock_guard<std::recursive_mutex> guard(g_pangoLock);
    PangoFontDescription* desc = Describe(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(SharedContext(), desc, nullptr);
    m.ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    m.descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    m.lineHeight = static_cast<double>(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
    if (m.lineHeight < m.ascent + m.descent)
        m.lineHeight = m.ascent + m.descent;
    m.averageCharWidth = static_cast<double>(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE;
    m.maxCharWidth = std::max(m.averageCharWidth, static_cast<double>(pango_font_metrics_get_approximate_digit_width(metrics)) / PANGO_SCALE) * 1.6;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(desc);
    return m;
}

TextExtent MeasureText(const std::u16string& text, const FontFace& font, const TextBox& box)
{
    TextExtent extent;
    if (text.empty())
        return extent;
    std::lock_guard<std::recursive_mutex> guard(g_pangoLock);
    Block block;
    Lay(text, font, box, block);
    extent.width = block.width + 2 * box.padding;
    extent.height = block.height;
    if (box.width > 0)
        extent.width = std::min(extent.width, box.width);
    if (box.height > 0)
        extent.height = std::min(extent.height, box.height);
    extent.charsFitted = block.charsFitted;
    extent.lines = static_cast<int>(block.lines.size());
    return extent;
}

void DrawText(cairo_t* cr, const std::u16string& text, const FontFace& font, const TextBox& box)
{
    if (text.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(g_pangoLock);
    Block block;
    Lay(text, font, box, block);
    cairo_save(cr);
    if (box.clip && box.width > 0 && box.height > 0) {
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
    }
    const double top = BlockTop(block, box);
    for (const Line& line : block.lines) {
        const double x = LineLeft(line, box);
        const double baseline = top + line.baseline;
        if (line.pango) {
            cairo_move_to(cr, x, baseline);
            pango_cairo_show_layout_line(cr, line.pango);
        } else {
            cairo_new_path(cr);
            DrawFixedLine(cr, line, x, baseline, font);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

void AppendTextPath(cairo_t* cr, const std::u16string& text, const FontFace& font, const TextBox& box)
{
    if (text.empty())
        return;
    std::lock_guard<std::recursive_mutex> guard(g_pangoLock);
    Block block;
    Lay(text, font, box, block);
    const double top = BlockTop(block, box);
    for (const Line& line : block.lines) {
        const double x = LineLeft(line, box);
        const double baseline = top + line.baseline;
        if (line.pango) {
            cairo_move_to(cr, x, baseline);
            pango_cairo_layout_line_path(cr, line.pango);
        } else {
            DrawFixedLine(cr, line, x, baseline, font);
        }
    }
}

}  // namespace kx::draw

// fontconfig keeps its configuration and caches for the life of the process;
// the leak checker is told so instead of reporting them at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\nleak:libharfbuzz.so\n";
}
