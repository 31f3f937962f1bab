#include "MarkupScan.h"

#include "base/wstring.h"
#include "win32/gdiplus.h"

#include <cstdlib>

using kx::WideToUtf8;

namespace mornvale::resources {
namespace {

// A text block draws its text on one line unless it wraps, and cuts it
// where its control ends, so a one-line text must fit in every locale.
constexpr char16_t kTextTag[] = u"TextBlock";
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

void CheckTextWidths(const MarkupScan& scan, const LanguageTables& shown, CResourceReport& report)
{
    // The look: the first dictionary serving text blocks (its implicit
    // setters, then the element's keyed style), then the element's own.
    const StyleDictionary* dictionary = nullptr;
    for (const StyleDictionary& d : scan.dictionaries) {
        if (d.root.find(kTextTag) != std::u16string::npos) {
            dictionary = &d;
            break;
        }
    }
    for (const ScannedFile& file : scan.files) {
        for (const ScannedElement& e : file.elements) {
            const std::u16string* style = AttributeOf(e, u"Style");
            const std::u16string* text = AttributeOf(e, u"Text");
            const std::u16string* width = AttributeOf(e, u"Width");
            const std::u16string* wrap = AttributeOf(e, u"TextWrapping");
            if (e.tag != kTextTag || text == nullptr || text->empty() || width == nullptr ||
                (wrap != nullptr && *wrap != u"NoWrap"))
                continue;
            TextLook look;
            if (dictionary != nullptr) {
                Apply(dictionary->implicit, look);
                auto keyed = style != nullptr ? dictionary->keyed.find(*style) : dictionary->keyed.end();
                if (keyed != dictionary->keyed.end())
                    Apply(keyed->second, look);
            }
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
                    report.Add(file.path, "text " + WideToUtf8(e.name) + " (" + WideToUtf8(*text) + ") in " +
                                              WideToUtf8(locale) + " is " + std::to_string(static_cast<int>(measured + 0.5)) +
                                              " px wide, its control " + WideToUtf8(*width) + " px");
            }
        }
    }
}

}  // namespace mornvale::resources
