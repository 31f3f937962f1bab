// CxSkinCtrl and IxSkinCtrl: the base of every skinned control. A control
// is an element of the tree (CLayerWnd) and a skin object (through which
// markup creates it and it finds its page handler), and offers IxSkinCtrl,
// through which markup sets each common attribute and pages change it at
// run time. It keeps what every control shares (layout box, name, tag,
// text and font, colours, alignment, tooltip, cursor, opacity, a 2D
// transform about an origin, freezing, a fan-shaped clip, a backdrop
// cache) and paints nothing: each control class paints itself.
//
// Setters store without redrawing unless they take a redraw flag.
#pragma once

#include "skin/LayerBuffer.h"
#include "skin/LayerWnd.h"
#include "skin/SkinObject.h"

#include <string>

class IxSkinCtrl {
public:
    virtual BOOL Create(const RECT* rect, CLayerWnd* parent, int id) = 0;
    virtual BOOL Paint(CDC* dc, const RECT* clip) = 0;
    // Copies what lies under the control in dc into the backdrop cache.
    virtual BOOL CaptureBackdrop(CDC* dc) = 0;
    virtual BOOL IsContainerControl() = 0;
    // The element's Redraw(full).
    virtual void Invalidate(BOOL full) = 0;
    virtual void PostCreate() = 0;
    virtual void SetRotateAngle(double degrees, BOOL redraw) = 0;
    virtual void SetScale(double scaleX, double scaleY, BOOL redraw) = 0;
    virtual void SetName(const std::u16string& name) = 0;
    virtual std::u16string GetName() = 0;
    virtual void SetLeft(int left) = 0;
    virtual void SetTop(int top) = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    virtual void SetText(const std::u16string& text) = 0;
    virtual void SetBackground(Gdiplus::ARGB colour) = 0;
    virtual void SetForeground(Gdiplus::ARGB colour) = 0;
    virtual void SetDisabledForeground(Gdiplus::ARGB colour) = 0;
    // Throws CxSkinControlsException* above 200 points.
    virtual void SetFontSize(unsigned int size) = 0;
    // Bits: 1 bold, 2 italic, 4 underline.
    virtual void SetFontStyle(int style) = 0;
    virtual void SetFontFamily(const std::u16string& family) = 0;
    virtual void SetTag(const std::u16string& tag) = 0;
    virtual std::u16string GetTag() = 0;
    virtual void SetToolTip(const std::u16string& text) = 0;
    virtual void SetTransparency(int percent) = 0;
    // 0 left/top, 1 centre, 2 right/bottom.
    virtual void SetTextHAlign(int align) = 0;
    virtual void SetTextVAlign(int align) = 0;
    virtual void SetScaleX(double scale) = 0;
    virtual void SetScaleY(double scale) = 0;
    virtual void SetCursor(LPCWSTR id, BOOL system) = 0;
    virtual void SetFreeze(BOOL freeze) = 0;
    virtual void SetEnabled(BOOL enable, BOOL redraw) = 0;
    // 0..179: the drawing is clipped to an upward wedge of that opening
    // with its apex at the middle of the bottom edge; 180 or more: no clip.
    virtual void SetClipAngle(int degrees, BOOL redraw) = 0;

    // The name pages know it by.
    void Redraw(BOOL full) { Invalidate(full); }

protected:
    ~IxSkinCtrl() = default;
};

class CxSkinCtrl : public CLayerWnd, public CxSkinObject, public virtual IxSkinCtrl {
    DECLARE_DYNAMIC(CxSkinCtrl)
public:
    CxSkinCtrl();
    ~CxSkinCtrl() override;

    // ---- IxSkinObject --------------------------------------------------------
    // Creates the element at the layout box under the parent, then PostCreate.
    BOOL Create() override;
    std::u16string GetType() override { return u"control"; }
    void SetId(int id) override { m_nControlId = id; }
    // The element parent becomes the parent's element (a dialog's root
    // layer, or a control); null is ignored.
    void SetParent(IxSkinObject* parent) override;

    // ---- IxSkinCtrl -------------------------------------------------------------
    BOOL Create(const RECT* rect, CLayerWnd* parent, int id) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    BOOL CaptureBackdrop(CDC* dc) override;
    BOOL IsContainerControl() override { return FALSE; }
    void Invalidate(BOOL full) override;
    void PostCreate() override;
    void SetRotateAngle(double degrees, BOOL redraw) override;
    void SetScale(double scaleX, double scaleY, BOOL redraw) override;
    void SetName(const std::u16string& name) override { m_strName = name; }
    std::u16string GetName() override { return m_strName; }
    void SetLeft(int left) override { m_nLeft = left; }
    void SetTop(int top) override { m_nTop = top; }
    void SetWidth(int width) override { m_nWidth = width; }
    void SetHeight(int height) override { m_nHeight = height; }
    void SetText(const std::u16string& text) override { m_strText = text; }
    void SetBackground(Gdiplus::ARGB colour) override;
    void SetForeground(Gdiplus::ARGB colour) override { m_foreground = colour; }
    void SetDisabledForeground(Gdiplus::ARGB colour) override { m_disabledForeground = colour; }
    void SetFontSize(unsigned int size) override;
    void SetFontStyle(int style) override { m_nFontStyle = style; }
    void SetFontFamily(const std::u16string& family) override { m_strFontFamily = family; }
    void SetTag(const std::u16string& tag) override { m_strTag = tag; }
    std::u16string GetTag() override { return m_strTag; }
    void SetToolTip(const std::u16string& text) override { m_strToolTip = text; }
    void SetTransparency(int percent) override { m_nTransparency = percent; }
    void SetTextHAlign(int align) override { m_nTextHAlign = align; }
    void SetTextVAlign(int align) override { m_nTextVAlign = align; }
    void SetScaleX(double scale) override { m_scaleX = scale; }
    void SetScaleY(double scale) override { m_scaleY = scale; }
    void SetCursor(LPCWSTR id, BOOL system) override;
    void SetFreeze(BOOL freeze) override { m_bFreeze = freeze; }
    void SetEnabled(BOOL enable, BOOL redraw) override;
    void SetClipAngle(int degrees, BOOL redraw) override;

    // ---- Element operations ----------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    // The layout box of a control with its own transform; else (also while
    // an animation's frame matrix applies) the element rectangle, which
    // holds the transformed shape's bounding box.
    void GetPaintRect(RECT* out) const override;
    // Focus and capture, then routing to the children.
    void OnLButtonDown(UINT flags, POINT pt) override;
    // Focus, then routing to the children.
    void OnRButtonDown(UINT flags, POINT pt) override;
    // FALSE while frozen.
    BOOL HitTest(POINT pt, BOOL flag) override;
    BOOL IsContainer() override { return FALSE; }
    // A control that joins an attached tree again registers its tooltip.
    void OnAttachedToTree() override;
    virtual CxSkinCtrl* Clone() { return nullptr; }
    // Creates target at this element's rectangle under its parent, then
    // CopySettingsTo.
    virtual void CopyTo(CxSkinCtrl* target);
    virtual void EmptyHook() {}
    // The control's cursor on (or the standard arrow off); nothing for a
    // control whose cursor is the standard arrow.
    virtual void SetCursorActive(BOOL on);

    using CLayerWnd::Redraw;

    // ---- Shared by the control classes -------------------------------------------
    // A show animation's frame matrix or level, or the control's own
    // rotation, scale or shear.
    BOOL IsTransformed() const;
    // Rotation, scale or shear of the control itself.
    BOOL HasOwnTransform() const;
    // Re-centres the element rectangle at the layout size and, transformed,
    // makes it the bounding box of the turned, scaled and sheared box.
    void UpdateTransform(BOOL redraw);
    // Quality modes, and the control's world transform about its origin.
    void ApplyTransform(Gdiplus::Graphics* graphics) const;
    void ResetTransform(Gdiplus::Graphics* graphics) const;
    // (width + 5, height) of the text in the control's font; (0, 0) empty.
    SIZE MeasureText() const;
    void AutoSize();
    // The text registered for this control with the dialog's tooltip.
    void UpdateToolTipText(const std::u16string& text);

    // ---- State the control classes read ----------------------------------------------
    int GetLeft() const { return m_nLeft; }
    int GetTop() const { return m_nTop; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    const std::u16string& GetText() const { return m_strText; }
    const std::u16string& GetToolTip() const { return m_strToolTip; }
    void SetToolTipKey(const std::u16string& key) { m_strToolTipKey = key; }
    const std::u16string& GetToolTipKey() const { return m_strToolTipKey; }
    double GetRotateAngle() const { return m_rotateAngle; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    void SetSkew(double skewX, double skewY) { m_skewX = skewX; m_skewY = skewY; }
    double GetSkewX() const { return m_skewX; }
    double GetSkewY() const { return m_skewY; }
    void SetOrigin(double originX, double originY) { m_originX = originX; m_originY = originY; }
    double GetOriginX() const { return m_originX; }
    double GetOriginY() const { return m_originY; }
    int GetTransparency() const { return m_nTransparency; }
    // The wedge for the control's current size (rebuilt once it was resized).
    const Gdiplus::GraphicsPath* GetClipPath() const;
    int GetClipAngle() const { return m_nClipAngle; }
    HCURSOR GetCursorHandle() const { return m_hCursor; }
    BOOL IsCursorActive() const { return m_bCursorActive; }
    BOOL IsFrozen() const { return m_bFreeze; }
    BOOL HasBackground() const { return m_bHasBackground; }
    void ClearBackground() { m_bHasBackground = FALSE; }
    Gdiplus::ARGB GetBackground() const { return m_background; }
    Gdiplus::ARGB GetForeground() const { return m_foreground; }
    Gdiplus::ARGB GetDisabledForeground() const { return m_disabledForeground; }
    double GetFontSize() const { return m_fontSize; }
    const std::u16string& GetFontFamily() const { return m_strFontFamily; }
    int GetFontStyle() const { return m_nFontStyle; }
    int GetTextHAlign() const { return m_nTextHAlign; }
    int GetTextVAlign() const { return m_nTextVAlign; }
    CLayerBuffer& GetBackdrop() { return m_backdrop; }
    BOOL IsTextTranslated() const { return m_bTextTranslated; }
    void SetTextTranslated(BOOL translated) { m_bTextTranslated = translated; }
    IxSkinObject* GetParentObject() const { return m_pParentObject; }
    // The markup control id (SetId).
    int GetControlId() const { return m_nControlId; }

    // The process's standard arrow, shared by every control, never destroyed.
    static HCURSOR StandardArrow();

protected:
    // The common settings CopyTo carries over (text, colours, font,
    // alignment, size), without creating target: what a clone starts from.
    void CopySettingsTo(CxSkinCtrl* target);
    // Registers the control's tooltip text with the dialog's tooltip when
    // it has one, the control is attached and it is not registered yet.
    void RegisterToolTip();

    IxSkinObject* m_pParentObject = nullptr;
    CLayerWnd* m_pParentElement = nullptr;  // the element parent until Create
    int m_nControlId = 1;
    std::u16string m_strName;
    int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
    Gdiplus::Matrix* m_pMatrix = nullptr;
    double m_rotateAngle = 0;
    double m_scaleX = 1.0, m_scaleY = 1.0;
    double m_skewX = 0, m_skewY = 0;
    double m_originX = 0.5, m_originY = 0.5;
    int m_nTransparency = 0;
    // The clip wedge of m_nWedgeAngle degrees for a client area of m_wedgeSize;
    // a negative SetClipAngle keeps the wedge it had.
    void BuildClipWedge(int degrees) const;
    mutable Gdiplus::GraphicsPath* m_pClipPath = nullptr;
    mutable SIZE m_wedgeSize{0, 0};
    mutable int m_nWedgeAngle = 361;
    int m_nClipAngle = 361;
    HCURSOR m_hCursor;
    BOOL m_bCursorActive = FALSE;
    std::u16string m_strToolTip;
    std::u16string m_strToolTipKey;
    std::u16string m_strTag;
    std::u16string m_strText;
    BOOL m_bFreeze = FALSE;
    BOOL m_bHasBackground = FALSE;
    Gdiplus::ARGB m_background = 0xFF000000;
    Gdiplus::ARGB m_foreground = 0xFFD3D3D3;
    Gdiplus::ARGB m_disabledForeground = 0xFF808080;
    double m_fontSize = 10.0;
    std::u16string m_strFontFamily;
    int m_nFontStyle = 0;
    int m_nTextHAlign = 1;
    int m_nTextVAlign = 1;
    CLayerBuffer m_backdrop;
    BOOL m_bTextTranslated = TRUE;
};
