// CxSkinSlider and IxSkinSlider: the skinned slider and progress bar. A
// bar picture, an optional fill picture that grows with the value, and a
// thumb picture, laid out horizontally (minimum at the left) or vertically
// (maximum at the top). The user drags the thumb, holds the button on the
// bar to page towards the pointer, or steps with the arrow keys; each
// change reaches the handler above as OnSliderChanged, in display units.
// While the pointer is over the thumb, or a drag runs, a value tip
// (CIntelliTip) shows the value beside the thumb when it is wanted.
//
// Units: the slider counts in internal units. With a divisor d above 1,
// one display unit is d internal units: SetPos takes display units, the
// listener and the tip get value / d, and Create multiplies the range and
// the stored value by d once. GetPos and the range getters, the small
// change and the ticks are internal units.
//
//   horizontal:  barRect  |=========[thumb]==========|
//                travelRect  (thumb centre)  <------->  from tw/2 to w - tw/2
//
// An empty range (maximum <= minimum, which the plain setters allow) or an
// empty travel (a thumb as wide as the slider) puts the thumb at the start
// of the travel, draws no fill and ignores presses and keys.
//
// The wheel is not the slider's: it goes on to the element routing.
//
// Paging repeats on a multimedia timer whose ticks reach the slider on the
// user-interface thread (CElementTimer): the first wait is the keyboard
// delay, (d + 1) x 250 ms, then a page every 100 ms while the left button
// is down, until the thumb reaches the pointer.
#pragma once

#include "skin/ElementTimer.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinListeners.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CIntelliTip;

inline constexpr int kSliderVertical = 0;
inline constexpr int kSliderHorizontal = 1;
inline constexpr int kSliderTypeSlider = 0;
inline constexpr int kSliderTypeProgress = 1;

class IxSkinSlider {
public:
    virtual void SetOrientation(int orientation) = 0;
    // 1 (progress bar) also hides the thumb and ignores input; 0 undoes that.
    virtual void SetType(int type) = 0;
    // Pictures: an empty path does nothing; a file that does not load
    // throws and leaves the slot empty. None redraws.
    virtual void SetBarImage(const std::u16string& path) = 0;
    virtual void SetBarFillImage(const std::u16string& path) = 0;
    virtual void SetBarDisableImage(const std::u16string& path) = 0;
    virtual void SetThumbImage(const std::u16string& path) = 0;
    virtual void SetThumbOverImage(const std::u16string& path) = 0;
    virtual void SetThumbDownImage(const std::u16string& path) = 0;
    virtual void SetThumbDisableImage(const std::u16string& path) = 0;
    // Enabled with every ancestor.
    virtual BOOL IsEnabled() = 0;
    // Stores the state, then redraws.
    virtual void SetEnabled(BOOL enabled) = 0;
    // Throws, keeping the range, unless max > min; the thumb stays.
    virtual void SetRange(int min, int max) = 0;
    virtual void SetMaximum(int max) = 0;
    virtual void SetMinimum(int min) = 0;
    // Display units, clamped to the range; FALSE, and nothing drawn, for
    // the current value and during a drag. Never tells the listener.
    virtual BOOL SetPos(float value, BOOL redraw) = 0;
    virtual int GetMaximum() = 0;
    virtual int GetMinimum() = 0;
    virtual float GetPos() = 0;
    virtual int GetSmallChange() = 0;
    // Drags snap to whole steps from the value; 0 or less: continuous.
    virtual void SetSmallChange(int step) = 0;
    // Appended, in order, to the ticks there are.
    virtual void SetTicks(std::vector<int> ticks) = 0;
    // A tip already made shows again where it was.
    virtual void ShowValueTip(BOOL show) = 0;

    // The names the pages know them by.
    void SetValue(float value, BOOL redraw) { SetPos(value, redraw); }
    float GetValue() { return GetPos(); }
    void SetMax(int max) { SetMaximum(max); }
    void SetMin(int min) { SetMinimum(min); }
    int GetMax() { return GetMaximum(); }
    void SetStep(int step) { SetSmallChange(step); }

protected:
    ~IxSkinSlider() = default;
};

class CxSkinSlider : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinSlider {
    DECLARE_DYNAMIC(CxSkinSlider)
public:
    // Thumb pictures by state.
    enum ThumbState { kThumbNormal, kThumbOver, kThumbDown, kThumbDisabled, kThumbStates };
    // Paging directions.
    static constexpr int kPageDown = 0;
    static constexpr int kPageUndecided = 1;
    static constexpr int kPageUp = 2;
    // Repeat phases.
    static constexpr int kRepeatIdle = 0;
    static constexpr int kRepeatWaiting = 1;
    static constexpr int kRepeating = 2;
    static constexpr UINT kDelayUnitMs = 250;
    static constexpr UINT kRepeatPeriodMs = 100;
    // The value before any is set: below every range, so Create shows the
    // minimum.
    static constexpr float kUnsetValue = -10000.0f;

    CxSkinSlider();
    // Leaves the tree, stops paging (waiting for a running callback) and
    // destroys the tip.
    ~CxSkinSlider() override;

    // ---- Skin object: creates, binds the listener, scales the range by the
    // divisor, lays out (which may throw), positions to the stored value --------
    BOOL Create() override;
    using CxSkinCtrl::Create;

    // ---- IxSkinSlider ---------------------------------------------------------------
    void SetOrientation(int orientation) override { m_nOrientation = orientation; }
    void SetType(int type) override;
    void SetBarImage(const std::u16string& path) override;
    void SetBarFillImage(const std::u16string& path) override;
    void SetBarDisableImage(const std::u16string& path) override;
    void SetThumbImage(const std::u16string& path) override;
    void SetThumbOverImage(const std::u16string& path) override;
    void SetThumbDownImage(const std::u16string& path) override;
    void SetThumbDisableImage(const std::u16string& path) override;
    BOOL IsEnabled() override { return CLayerWnd::IsEnabled(TRUE); }
    using CLayerWnd::IsEnabled;
    void SetEnabled(BOOL enabled) override;
    void SetEnabled(BOOL enable, BOOL redraw) override { CxSkinCtrl::SetEnabled(enable, redraw); }
    void SetRange(int min, int max) override;
    void SetMaximum(int max) override { m_nMaximum = max; }
    void SetMinimum(int min) override { m_nMinimum = min; }
    BOOL SetPos(float value, BOOL redraw) override;
    int GetMaximum() override { return m_nMaximum; }
    int GetMinimum() override { return m_nMinimum; }
    float GetPos() override { return m_value; }
    int GetSmallChange() override { return m_nSmallChange; }
    void SetSmallChange(int step) override { m_nSmallChange = step; }
    void SetTicks(std::vector<int> ticks) override;
    void ShowValueTip(BOOL show) override;

    // ---- Own operations -----------------------------------------------------------------
    // Layout from the pictures and the size; throws without a valid bar
    // picture, or (a slider) thumb picture.
    void SetMap();
    // Below 10: 1 (integer display); else the divisor, shown with as many
    // decimals as it has digits after the first.
    void SetValueDivisor(unsigned int divisor);
    // The listener of a slider its owner creates (the drop list's bar).
    void SetListener(IxSkinSliderListener* listener) { m_pListener = listener; }
    // Markup's "Pos": the stored value itself, in display units, before
    // Create (which scales it by the divisor and positions to it).
    void SetInitialValue(float value) { m_value = value; }
    // The value tip's text for the stored value.
    std::u16string ValueText() const;

    // ---- Element and control ------------------------------------------------------------
    void DestroyChildren() override;
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override { OnLButtonDown(flags, pt); }
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    // A page tick of the running repeat.
    LRESULT OnPrivateMessage(UINT msg, LPARAM lParam, int reserved) override;

    // ---- State, for the owner and tests ------------------------------------------------
    int GetOrientation() const { return m_nOrientation; }
    // 0 slider, 1 progress bar (SetType); GetType is the skin object's kind.
    int GetSliderType() const { return m_nType; }
    BOOL IsDragging() const { return m_bDragging; }
    int GetThumbState() const { return m_nThumbState; }
    const RECT& GetThumbRect() const { return m_thumbRect; }
    const RECT& GetTravelRect() const { return m_travelRect; }
    const RECT& GetBarRect() const { return m_barRect; }
    unsigned int GetValueDivisor() const { return m_nDivisor; }
    int GetRepeatPhase() const { return m_nTimerPhase; }
    int GetPageDirection() const { return m_nPageDirection; }
    const std::vector<int>& GetTicks() const { return m_ticks; }
    // The tip window while one exists.
    CIntelliTip* GetValueTip() const { return m_pTip; }

private:
    // Maximum less minimum, which may exceed an int.
    long long RangeSpan() const { return static_cast<long long>(m_nMaximum) - m_nMinimum; }
    void LoadPicture(std::unique_ptr<Gdiplus::Bitmap>& slot, const std::u16string& path);

    BOOL HasRange() const { return m_nMaximum > m_nMinimum; }
    // Both the range and the travel are non-empty: presses and keys count.
    BOOL CanMove() const;
    BOOL IsHorizontal() const { return m_nOrientation == kSliderHorizontal; }
    BOOL IsVertical() const { return m_nOrientation == kSliderVertical; }
    // Internal units: stores a clamped value and moves the thumb.
    BOOL Position(float value, BOOL redraw);
    void PlaceThumb();
    // The drag's candidate for a pointer at pt, snapped; FALSE for none.
    BOOL DragTo(POINT pt);
    // One page step towards the page point; FALSE ends the paging.
    BOOL Page();
    BOOL Step(BOOL up);
    int StepSize(BOOL up) const;
    void StartRepeat();
    void StopRepeat();
    void OnPageTick();
    void ShowTip();
    void HideTip();
    void DestroyTip();
    void Notify(BOOL final);
    void SetThumbState(int state);
    Gdiplus::Bitmap* ThumbPicture(BOOL disabled) const;

    int m_nOrientation = kSliderHorizontal;
    int m_nType = kSliderTypeSlider;
    float m_value = kUnsetValue;
    int m_nMaximum = 100;
    int m_nMinimum = 0;
    int m_nSmallChange = 0;
    BOOL m_bValueSet = FALSE;
    CIntelliTip* m_pTip = nullptr;
    BOOL m_bShowTip = FALSE;
    BOOL m_bDragging = FALSE;
    POINT m_dragOffset{0, 0};
    RECT m_thumbRect{};
    RECT m_travelRect{};
    RECT m_barRect{};
    std::unique_ptr<Gdiplus::Bitmap> m_barImage, m_fillImage, m_barDisableImage;
    std::array<std::unique_ptr<Gdiplus::Bitmap>, kThumbStates> m_thumbImages;
    BOOL m_bDrawFill = TRUE;
    BOOL m_bDrawThumb = TRUE;
    BOOL m_bInteractive = TRUE;
    int m_nThumbState = kThumbNormal;
    POINT m_pagePoint{0, 0};
    POINT m_lastTipPoint{-1, -1};
    IxSkinSliderListener* m_pListener = nullptr;
    std::vector<int> m_ticks;
    unsigned int m_nDivisor = 1;
    std::u16string m_strDivisorFormat;
    CElementTimer m_pageTimer;
    int m_nTimerPhase = kRepeatIdle;
    int m_nPageDirection = kPageUndecided;
};
