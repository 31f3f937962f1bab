#include "MarkupScan.h"

#include "base/wstring.h"
#include "win32/gdiplus.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

using kx::WideToUtf8;

namespace mornvale::resources {
namespace {

// A text block draws its text on one line unless it wraps, and cuts it
// where its control ends, so a one-line text must fit in every locale.
constexpr char16_t kTextTag[] = u"TextBlock";
// Buttons, check boxes and radio buttons draw their text inside the
// control, this far from either side, wrapped at spaces onto lines the
// control's height cuts; a word wider than that breaks.
const char16_t* const kCaptionTags[] = {u"Button", u"RepeatButton", u"CheckBox", u"RadioButton"};
constexpr double kCaptionInset = 2;
// A combo box shows the chosen item's text on one line in its label box
// (Label.Width), cut with an ellipsis.
constexpr char16_t kComboTag[] = u"ComboBox";
constexpr char16_t kComboItemTag[] = u"ComboBoxItem";
// A menu is at most MaxWidth wide; an item needs its text, its title
// column and this much more (with a content picture: its width and 14).
constexpr char16_t kMenuTag[] = u"SkinMenu";
constexpr char16_t kMenuItemTag[] = u"SkinMenuItem";
constexpr double kMenuItemPadding = 10;
constexpr double kMenuItemContentPadding = 14;
// An item's looks, each with its own font.
const char16_t* const kMenuLooks[] = {u"Normal.", u"Over."};
// A control names no face and no dictionary does: the skin's fallback.
constexpr char16_t kFallbackFace[] = u"Tahoma";

// A number of the markup; 0 when it is none.
double NumberOf(const std::u16string& value) { return std::strtod(WideToUtf8(value).c_str(), nullptr); }

struct TextLook {
    std::u16string family = kFallbackFace;
    double points = 9.0;
    bool bold = false;
};

// The font setters among setters; prefix names a menu item's look ("Normal.").
void Apply(const std::vector<Setter>& setters, TextLook& look, const std::u16string& prefix = {})
{
    const bool item = !prefix.empty();
    for (const Setter& s : setters) {
        if (s.property.rfind(prefix, 0) != 0)
            continue;
        const std::u16string property = s.property.substr(prefix.size());
        if (property == (item ? u"Text.FontName" : u"FontFamily"))
            look.family = s.value;
        else if (property == (item ? u"Text.FontHeight" : u"FontSize"))
            look.points = NumberOf(s.value);
        else if (property == (item ? u"Text.FontWeight" : u"FontWeight"))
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

double NumberAttribute(const ScannedElement& e, const char16_t* property)
{
    const std::u16string* value = AttributeOf(e, property);
    return value != nullptr ? NumberOf(*value) : 0;
}

// The dictionary a tag's controls take their look from: the first whose
// root name holds the tag, as a load picks it.
const StyleDictionary* DictionaryOf(const MarkupScan& scan, const std::u16string& tag)
{
    for (const StyleDictionary& d : scan.dictionaries) {
        if (d.root.find(tag) != std::u16string::npos)
            return &d;
    }
    return nullptr;
}

// The look: the dictionary's implicit setters, then the element's keyed
// style, then the element's own attributes.
TextLook LookOf(const MarkupScan& scan, const ScannedElement& e, const std::u16string& prefix = {})
{
    TextLook look;
    if (const StyleDictionary* dictionary = DictionaryOf(scan, e.tag)) {
        Apply(dictionary->implicit, look, prefix);
        const std::u16string* style = AttributeOf(e, u"Style");
        auto keyed = style != nullptr ? dictionary->keyed.find(*style) : dictionary->keyed.end();
        if (keyed != dictionary->keyed.end())
            Apply(keyed->second, look, prefix);
    }
    Apply(e.attributes, look, prefix);
    return look;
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

// Height in pixels of text wrapped into width, and its widest word.
struct Wrapped {
    double height = 0;
    double widestWord = 0;
};

Wrapped MeasuredWrapped(const std::u16string& text, const TextLook& look, double width)
{
    Gdiplus::Bitmap surface(1, 1);
    Gdiplus::Graphics graphics(&surface);
    const Gdiplus::Font font(look.family.c_str(), static_cast<Gdiplus::REAL>(look.points),
                             look.bold ? Gdiplus::FontStyleBold : Gdiplus::FontStyleRegular, Gdiplus::UnitPoint);
    const Gdiplus::StringFormat wrapping(0);
    Gdiplus::RectF box;
    graphics.MeasureString(text.c_str(), static_cast<INT>(text.size()), &font,
                           Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(width), 0), &wrapping, &box);
    Wrapped wrapped;
    wrapped.height = box.Height;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find(u' ', start), text.size());
        if (end > start)
            wrapped.widestWord = std::max(wrapped.widestWord, MeasuredWidth(text.substr(start, end - start), look));
        start = end + 1;
    }
    return wrapped;
}

std::string Pixels(double width) { return std::to_string(static_cast<int>(width + 0.5)); }

// The text a control shows in a locale: the locale's text of a key, a
// literal as it stands; null for a key without text (the language check's
// report).
const std::u16string* ShownText(const std::map<std::u16string, std::u16string>& table, const std::u16string& text)
{
    auto found = table.find(text);
    if (found != table.end())
        return &found->second;
    return text.rfind(u"ml_", 0) == 0 ? nullptr : &text;
}

std::string Quoted(const ScannedElement& e, const std::u16string& text, const std::u16string& locale)
{
    return "text " + WideToUtf8(e.name) + " (" + WideToUtf8(text) + ") in " + WideToUtf8(locale);
}

// One text to fit on one line: its key (or literal), the looks it is
// drawn in (the widest counts), the room it has and what that room is.
struct FittedText {
    const ScannedElement* element;
    const std::u16string* text;
    std::vector<TextLook> looks;
    double room;  // pixels for the text itself
    std::string roomName;
};

class CWidthCheck {
public:
    CWidthCheck(const MarkupScan& scan, const LanguageTables& shown, CResourceReport& report)
        : m_scan(scan), m_shown(shown), m_report(report)
    {
    }

    void CheckFile(const ScannedFile& file)
    {
        // The combo box or menu whose items follow, while they do.
        const ScannedElement* owner = nullptr;
        for (const ScannedElement& e : file.elements) {
            if (owner != nullptr && e.depth <= owner->depth)
                owner = nullptr;
            if (e.tag == kComboTag || e.tag == kMenuTag)
                owner = &e;
            if (e.tag == kTextTag)
                CheckTextBlock(file, e);
            else if (std::find(std::begin(kCaptionTags), std::end(kCaptionTags), e.tag) != std::end(kCaptionTags))
                CheckCaption(file, e);
            else if (e.tag == kComboItemTag && owner != nullptr && owner->tag == kComboTag)
                CheckComboItem(file, *owner, e);
            else if (e.tag == kMenuItemTag && owner != nullptr && owner->tag == kMenuTag)
                CheckMenuItem(file, *owner, e);
        }
    }

private:
    void CheckTextBlock(const ScannedFile& file, const ScannedElement& e)
    {
        const std::u16string* wrap = AttributeOf(e, u"TextWrapping");
        if (wrap != nullptr && *wrap != u"NoWrap")
            return;
        const double width = NumberAttribute(e, u"Width");
        // Without a width it is sized from its text.
        Check(file, {&e, AttributeOf(e, u"Text"), {LookOf(m_scan, e)}, width, "its control " + Pixels(width) + " px"});
    }

    void CheckCaption(const ScannedFile& file, const ScannedElement& e)
    {
        // Without both sizes the control takes its picture's and grows to its text.
        const double width = NumberAttribute(e, u"Width"), height = NumberAttribute(e, u"Height");
        const std::u16string* text = AttributeOf(e, u"Text");
        const double room = width - 2 * kCaptionInset;
        if (width <= 0 || height <= 0 || room <= 0 || text == nullptr || text->empty())
            return;
        const TextLook look = LookOf(m_scan, e);
        for (const auto& [locale, table] : m_shown) {
            const std::u16string* words = ShownText(table, *text);
            if (words == nullptr)
                continue;
            const Wrapped wrapped = MeasuredWrapped(*words, look, room);
            if (wrapped.widestWord > room)
                m_report.Add(file.path, Quoted(e, *text, locale) + " has a word " + Pixels(wrapped.widestWord) +
                                            " px wide, its caption " + Pixels(room) + " px");
            else if (wrapped.height > height)
                m_report.Add(file.path, Quoted(e, *text, locale) + " wraps to " + Pixels(wrapped.height) +
                                            " px high in its caption " + Pixels(room) + " px wide, its control " +
                                            Pixels(height) + " px high");
        }
    }

    void CheckComboItem(const ScannedFile& file, const ScannedElement& combo, const ScannedElement& item)
    {
        const double label = NumberAttribute(combo, u"Label.Width");
        Check(file, {&item, AttributeOf(item, u"Content"), {LookOf(m_scan, combo)}, label,
                     "the label of " + WideToUtf8(combo.name) + " " + Pixels(label) + " px"});
    }

    void CheckMenuItem(const ScannedFile& file, const ScannedElement& menu, const ScannedElement& item)
    {
        const double most = NumberAttribute(menu, u"MaxWidth");
        if (most <= 0)
            return;  // the menu is as wide as its widest item
        double needs = NumberAttribute(item, u"TitleWidth") + kMenuItemPadding;
        if (const std::u16string* content = AttributeOf(item, u"Normal.Image.Content"))
            needs += PictureWidth(*content) + kMenuItemContentPadding - kMenuItemPadding;
        std::vector<TextLook> looks;
        for (const char16_t* prefix : kMenuLooks)
            looks.push_back(LookOf(m_scan, item, prefix));
        Check(file, {&item, AttributeOf(item, u"Content"), looks, most - needs,
                     "the menu's " + Pixels(most) + " px leave it " + Pixels(most - needs)});
    }

    double PictureWidth(const std::u16string& path) const
    {
        Gdiplus::Bitmap picture((m_scan.skinFolder + path).c_str());
        return picture.GetLastStatus() == Gdiplus::Ok ? picture.GetWidth() : 0;
    }

    void Check(const ScannedFile& file, const FittedText& fitted)
    {
        if (fitted.text == nullptr || fitted.text->empty() || fitted.room <= 0)
            return;
        for (const auto& [locale, table] : m_shown) {
            const std::u16string* words = ShownText(table, *fitted.text);
            if (words == nullptr)
                continue;
            double measured = 0;
            for (const TextLook& look : fitted.looks)
                measured = std::max(measured, MeasuredWidth(*words, look));
            if (measured > fitted.room)
                m_report.Add(file.path, Quoted(*fitted.element, *fitted.text, locale) + " is " + Pixels(measured) +
                                            " px wide, " + fitted.roomName);
        }
    }

    const MarkupScan& m_scan;
    const LanguageTables& m_shown;
    CResourceReport& m_report;
};

}  // namespace

void CheckTextWidths(const MarkupScan& scan, const LanguageTables& shown, CResourceReport& report)
{
    CWidthCheck check(scan, shown, report);
    for (const ScannedFile& file : scan.files)
        check.CheckFile(file);
}

}  // namespace mornvale::resources
