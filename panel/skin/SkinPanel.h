// CxSkinPanel and IxSkinPanel: the container control ("Canvas" in markup).
// A panel paints an optional background picture and then its children into
// an offscreen picture, which it copies onto the layer, or draws there with
// its transform and transparency. It keeps a scroll position within a scroll
// range per axis: scrolling moves every child control by the change, in 20
// steps drawn one after the other; the wheel scrolls it and tells the page
// handler (IxSkinPanelListener::OnScroll). A panel takes neither focus nor
// capture when clicked and registers no tooltip of its own.
#pragma once

#include "skin/SkinCtrl.h"

#include <vector>

class IxSkinPanel {
public:
    // Takes ownership of image (the previous one is freed); no redraw.
    virtual BOOL SetBackgroundImage(Gdiplus::Bitmap* image) = 0;
    // A negative range is stored as 0 (0: the axis does not scroll).
    virtual void SetScrollRange(int range, BOOL vertical) = 0;
    virtual int GetScrollRange(BOOL vertical) = 0;
    // Any value, not clamped; moves the children in 20 steps or in one.
    virtual void SetScrollPos(int pos, BOOL vertical, BOOL animate) = 0;
    virtual int GetScrollPos(BOOL vertical) = 0;
    // Distance of a wheel notch or a ScrollForward; negative is ignored.
    virtual void SetPageSize(int size, BOOL vertical) = 0;
    virtual int GetPageSize(BOOL vertical) = 0;
    virtual void ScrollForward(BOOL vertical) = 0;
    virtual void ScrollBackward(BOOL vertical) = 0;
    // 0 none, 1 two-dimensional, 2 three-dimensional flip; stored only.
    virtual void SetAnimateStyle(int style) = 0;
    virtual int GetAnimateStyle() = 0;

    // The names the pages know them by.
    void SetScrollStep(int size, BOOL vertical) { SetPageSize(size, vertical); }
    int GetScrollStep(BOOL vertical) { return GetPageSize(vertical); }
    void ScrollBack(BOOL vertical) { ScrollBackward(vertical); }

protected:
    ~IxSkinPanel() = default;
};

// The steps of a scroll: total split into steps whole-pixel moves that
// differ by at most one and add up to total exactly (the last step takes
// the rest). Empty for steps of 0 or less.
std::vector<int> SplitScrollMove(int total, int steps);

class CxSkinPanel : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinPanel {
    DECLARE_DYNAMIC(CxSkinPanel)
public:
    // Scroll moves are animated in this many steps.
    static constexpr int kScrollSteps = 20;

    CxSkinPanel() = default;
    ~CxSkinPanel() override;

    // ---- Element and control ---------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    // Only routes the press; no focus, no capture.
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnRButtonDown(UINT flags, POINT pt) override;
    BOOL OnMouseWheel(UINT flags, short delta, POINT pt) override;
    BOOL IsContainer() override { return TRUE; }
    // Creates the element once; no PostCreate.
    BOOL Create() override;
    using CxSkinCtrl::Create;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    BOOL CaptureBackdrop(CDC* dc) override;
    BOOL IsContainerControl() override { return TRUE; }
    // A panel registers no tooltip, also when it joins a tree again.
    void OnAttachedToTree() override {}

    // ---- IxSkinPanel -------------------------------------------------------------------
    BOOL SetBackgroundImage(Gdiplus::Bitmap* image) override;
    void SetScrollRange(int range, BOOL vertical) override;
    int GetScrollRange(BOOL vertical) override { return vertical ? m_range.cy : m_range.cx; }
    void SetScrollPos(int pos, BOOL vertical, BOOL animate) override;
    int GetScrollPos(BOOL vertical) override { return vertical ? m_target.y : m_target.x; }
    void SetPageSize(int size, BOOL vertical) override;
    int GetPageSize(BOOL vertical) override { return vertical ? m_page.cy : m_page.cx; }
    void ScrollForward(BOOL vertical) override;
    void ScrollBackward(BOOL vertical) override;
    void SetAnimateStyle(int style) override { m_nAnimateStyle = style; }
    int GetAnimateStyle() override { return m_nAnimateStyle; }

    Gdiplus::Bitmap* GetBackgroundImage() const { return m_pBackgroundImage; }

private:
    // Moves the target by delta, clamped to 0..range; FALSE (and no change)
    // for an axis that does not scroll. TRUE when the target changed.
    BOOL ScrollBy(BOOL vertical, int delta);
    // Moves the children from the applied position to the target.
    void ApplyScroll(int steps);
    // Transparency of the composition while a fade runs: the panel's own
    // opacity (as the unanimated paint shows it) scaled by the fade level.
    int FadedTransparency() const;
    // The background picture, fitted and with the control's transparency.
    void PaintBackground(Gdiplus::Graphics* graphics, int width, int height);

    Gdiplus::Bitmap* m_pBackgroundImage = nullptr;
    POINT m_applied{0, 0};
    POINT m_target{0, 0};
    SIZE m_range{0, 0};
    SIZE m_page{0, 0};
    int m_nAnimateStyle = 0;
};
