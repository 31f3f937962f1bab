// CxSkinStatic and IxSkinStatic: the passive control ("Image" and
// "TextBlock" in markup). It shows a picture fitted by the element's
// stretch mode, or a background colour, optional border lines and a
// caption, and tells nobody anything. When the dialog asks whether a press
// hit an element, a static answers no, so a press on it drags the window.
#pragma once

#include "skin/SkinCtrl.h"

#include <memory>

class IxSkinStatic {
public:
    // Frees the picture and loads path; throws when nothing loads (an
    // empty path included), leaving no picture.
    virtual BOOL SetSkin(const std::u16string& path) = 0;
    // GDI+ string-format flags of the caption; no redraw.
    virtual BOOL SetTextFormatFlags(int flags) = 0;

protected:
    ~IxSkinStatic() = default;
};

class CxSkinStatic : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinStatic {
    DECLARE_DYNAMIC(CxSkinStatic)
public:
    // A measured caption is kept to at most this size.
    static constexpr int kMaxTextWidth = 600;
    static constexpr int kMaxTextHeight = 400;

    CxSkinStatic() = default;
    ~CxSkinStatic() override;

    // ---- Skin object: created, then a side left 0 is taken from the
    // picture or the measured caption --------------------------------------------------
    BOOL Create() override;
    using CxSkinCtrl::Create;

    // ---- IxSkinStatic ----------------------------------------------------------------
    BOOL SetSkin(const std::u16string& path) override;
    BOOL SetTextFormatFlags(int flags) override;

    // ---- Control -------------------------------------------------------------------------
    BOOL Paint(CDC* dc, const RECT* clip) override;
    // Stores the text only when it differs.
    void SetText(const std::u16string& text) override;
    void Draw(CDC* dc, const RECT* clip) override;
    // FALSE while frozen and for the dialog's press test (flag non-zero).
    BOOL HitTest(POINT pt, BOOL childTest) override;
    // A new static, not created, with this one's settings but no picture;
    // the caller owns it and creates it under a parent.
    CxSkinCtrl* Clone() override;
    // The control's copy (target created at this rectangle), then format
    // flags, border colour and border lines; the picture stays behind.
    void CopyTo(CxSkinCtrl* target) override;

    // ---- Own operations --------------------------------------------------------------------
    void SetBorderLineColor(Gdiplus::ARGB colour) { m_borderColour = colour; }
    // "left,top,right,bottom", each a decimal number (non-zero draws that
    // line); a spec of any other number of parts changes nothing.
    void SetBorderLine(const std::u16string& spec);
    // Copies the backdrop buffer to (0, 0) of dc; FALSE without one.
    BOOL CopyBufferTo(HDC dc);

    Gdiplus::Bitmap* GetImage() const { return m_pImage.get(); }
    int GetTextFormatFlags() const { return m_nFormatFlags; }
    Gdiplus::ARGB GetBorderLineColor() const { return m_borderColour; }
    const std::u16string& GetBorderLineSpec() const { return m_strBorderSpec; }
    BOOL HasBorderLine(int side) const { return side >= 0 && side < 4 && m_borderFlags[side] != 0; }
    BOOL IsSizedFromText() const { return m_bSizedFromText; }

private:
    // The caption measured in the control's font, each side capped.
    SIZE MeasureCappedText() const;
    void CopyOwnSettingsTo(CxSkinStatic* target) const;

    std::unique_ptr<Gdiplus::Bitmap> m_pImage;
    int m_nFormatFlags = Gdiplus::StringFormatFlagsNoWrap;
    Gdiplus::ARGB m_borderColour = 0xFFFFFFFF;
    std::u16string m_strBorderSpec;
    int m_borderFlags[4] = {0, 0, 0, 0};  // left, top, right, bottom
    SIZE m_measured{0, 0};
    BOOL m_bSizedFromText = FALSE;
};
