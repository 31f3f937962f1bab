#include "MarkupScan.h"

#include "base/wstring.h"
#include "win32/gdiplus.h"

#include <cstdlib>

using kx::WideToUtf8;

namespace mornvale::resources {
namespace {

// Titles are the text blocks of this keyed style. A title draws on one
// line and is cut where its control ends, so it must fit in every locale.
constexpr char16_t kTitleTag[] = u"TextBlock";
constexpr char16_t kTitleStyle[] = u"Title";
// A control names no face and no dictionary does: the skin's fallback.
constexpr char16_t kFallbackFace[] = u"Tahoma";

// A number of the markup; 0 when it is none.
double NumberOf(const std::u16string& value) { return std::strtod(WideToUtf8(value).c_str(), nullptr); }

struct TextLook {
    std::u16string family = kFallbackFace;
    double points = 9.0;
    bool bold = false;
};

void Apply(const std::vector<Setter>& setters, TextLook& look)
{
    for (const Setter& s : setters) {
        if (s.property == u"FontFamily")
            look.family = s.value;
        else if (s.property == u"FontSize")
            look.points = NumberOf(s.value);
        else if (s.property == u"FontWeight")
            look.bold = s.value == u"Bold";
    }
}

const std::u16string* AttributeOf(const ScannedElement& e, const char16_t* property)
{
    for (const Setter& a : e.attributes) {
        if (a.property == property)
            return &a.value;
    }
    return nullptr;
}

// Width in pixels of text on one line, measured as the skin measures a caption.
double MeasuredWidth(const std::u16string& text, const TextLook& look)
{
    Gdiplus::Bitmap surface(1, 1);
    Gdiplus::Graphics graphics(&surface);
    const Gdiplus::Font font(look.family.c_str(), static_cast<Gdiplus::REAL>(look.points),
                             look.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    Gdiplus::RectF box;
    graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font, Gdiplus::RectF(0, 0, 0, 0), &box);
    return box.Width;
}

}  // namespace

void CheckTitleWidths(const MarkupScan& scan, const LanguageTables& shown, CResourceReport& report)
{
    // The title look: the first dictionary serving text blocks, its implicit
    // setters, then its title style.
    TextLook titleLook;
    for (const StyleDictionary& d : scan.dictionaries) {
        if (d.root.find(kTitleTag) == std::u16string::npos)
            continue;
        Apply(d.implicit, titleLook);
        if (auto style = d.keyed.find(kTitleStyle); style != d.keyed.end())
            Apply(style->second, titleLook);
        break;
    }
    for (const ScannedFile& file : scan.files) {
        for (const ScannedElement& e : file.elements) {
            const std::u16string* style = AttributeOf(e, u"Style");
            const std::u16string* text = AttributeOf(e, u"Text");
            const std::u16string* width = AttributeOf(e, u"Width");
            if (e.tag != kTitleTag || style == nullptr || *style != kTitleStyle || text == nullptr || text->empty() ||
                width == nullptr)
                continue;
            TextLook look = titleLook;
            Apply(e.attributes, look);
            const double room = NumberOf(*width);
            if (room <= 0)
                continue;  // sized from its text
            for (const auto& [locale, table] : shown) {
                auto found = table.find(*text);
                // A key without text is the language check's report.
                const std::u16string* words = found != table.end() ? &found->second : nullptr;
                if (words == nullptr && text->rfind(u"ml_", 0) == 0)
                    continue;
                const double measured = MeasuredWidth(words != nullptr ? *words : *text, look);
                if (measured > room)
                    report.Add(file.path, "title " + WideToUtf8(e.name) + " (" + WideToUtf8(*text) + ") in " +
                                              WideToUtf8(locale) + " is " + std::to_string(static_cast<int>(measured + 0.5)) +
                                              " px wide, its control " + WideToUtf8(*width) + " px");
            }
        }
    }
}

}  // namespace mornvale::resources
