// The drop list's rows: the look of a row in each of its two states
// (DropListStyle: 0 normal, 1 highlighted) and one row (CDropListItem)
// with its texts, data and place. Fonts and pictures are shared: the list
// makes them, each row keeps those it was given, so a picture replaced
// later does not pull one away from a row.
#pragma once

#include "win32/gdiplus.h"

#include <array>
#include <memory>
#include <string>

inline constexpr int kDropListNormal = 0;
inline constexpr int kDropListSelected = 1;
inline constexpr int kDropListStates = 2;

struct DropListStyle {
    std::u16string fontName;
    int fontStyle = 0;
    int fontSize = 10;  // points
    Gdiplus::ARGB backColour = 0xFF000000;
    Gdiplus::ARGB textColour = 0xFF000000;
    std::shared_ptr<Gdiplus::Font> font;  // made with the first row
    std::shared_ptr<Gdiplus::Bitmap> picture;
};

class CDropListItem {
public:
    CDropListItem(std::u16string text, const std::array<DropListStyle, kDropListStates>& styles);

    const std::u16string& GetText() const { return m_text; }
    void SetText(const std::u16string& text) { m_text = text; }
    const std::u16string& GetName() const { return m_name; }
    void SetName(const std::u16string& name) { m_name = name; }
    INT_PTR GetData() const { return m_data; }
    void SetData(INT_PTR data) { m_data = data; }
    BOOL IsTruncated() const { return m_bTruncated; }

    // Client coordinates of the list; a size of (0, 0) while out of view.
    void SetRect(POINT position, SIZE size);
    RECT GetRect() const;
    BOOL HitTest(POINT pt) const;
    // TRUE only when pt enters the row (inside now, not before).
    BOOL TrackHover(POINT pt);
    // The state's picture over the row, then the text (cut with an
    // ellipsis when it does not fit, which marks the row truncated).
    void Draw(Gdiplus::Graphics& graphics, BOOL highlighted);
    // The wider of the text in the two states' fonts, plus 1.
    int Measure(Gdiplus::Graphics& graphics) const;

private:
    struct Look {
        std::shared_ptr<Gdiplus::Font> font;
        std::shared_ptr<Gdiplus::Bitmap> picture;
        Gdiplus::ARGB backColour = 0;
        Gdiplus::ARGB textColour = 0;
    };

    std::u16string m_text;
    std::u16string m_name;
    INT_PTR m_data = 0;
    BOOL m_bTruncated = FALSE;
    BOOL m_bInside = FALSE;
    POINT m_position{0, 0};
    SIZE m_size{0, 0};
    std::array<Look, kDropListStates> m_looks;
};

// The width of text in font without a bound (0 for a missing font).
float NaturalTextWidth(Gdiplus::Graphics& graphics, const std::u16string& text, const Gdiplus::Font* font);
