// CxSkinButton and IxSkinButton: the skinned push button. A windowless
// control that shows one of its state pictures, an optional small content
// picture (an icon) and an optional caption, follows the mouse and tells
// the handler above it of clicks, right clicks and double clicks
// (IxSkinButtonListener). It is the base of the check box, the radio
// button and the repeat button.
//
// Twelve picture slots in three sets of four: the state set (normal,
// down, disabled, over), the selected set shown while the selected state
// is on (normal, down, over, disabled), and the content set drawn over the
// state picture (normal, down, over, disabled). The down pictures of the
// selected and content sets are kept but never drawn.
#pragma once

#include "skin/SkinCtrl.h"
#include "skin/SkinListeners.h"

#include <array>
#include <memory>
#include <string>

// Picture slots, in the order of the three sets.
enum class ButtonImage {
    Normal,
    Down,
    Disabled,
    Over,
    SelectedNormal,
    SelectedDown,
    SelectedOver,
    SelectedDisabled,
    ContentNormal,
    ContentDown,
    ContentOver,
    ContentDisabled,
    Count
};
constexpr size_t ButtonImageIndex(ButtonImage slot) { return static_cast<size_t>(slot); }

class IxSkinButton {
public:
    // Selected set, in the order normal, down, over, disabled; an empty
    // path leaves that slot, the first failure throws and stops.
    virtual void SetPowerSkin(std::u16string normal, std::u16string down, std::u16string over,
                              std::u16string disabled) = 0;
    // Content set; an empty path leaves the slot.
    virtual void SetContentSkin(std::u16string path) = 0;
    virtual void SetContentDownSkin(std::u16string path) = 0;
    virtual void SetContentOverSkin(std::u16string path) = 0;
    virtual void SetContentDisableSkin(std::u16string path) = 0;
    // State set; the old picture goes first, so an empty path clears it.
    virtual void SetNormalSkin(std::u16string path) = 0;
    virtual void SetOverSkin(std::u16string path) = 0;
    virtual void SetDisableSkin(std::u16string path) = 0;
    virtual void SetDownSkin(std::u16string path) = 0;
    // One picture of the selected set; an empty path leaves it.
    virtual void SetPowerNormalSkin(std::u16string path) = 0;
    virtual void SetPowerOverSkin(std::u16string path) = 0;
    // State pictures in three slices with 15-pixel end caps (no redraw).
    virtual void SetThreeSliceStretch(BOOL sliced) = 0;
    virtual int GetCheck() = 0;
    virtual void SetCheck(int state, BOOL redraw) = 0;
    virtual int GetPowerState() = 0;
    // Nothing when unchanged; never tells the listener.
    virtual void SetPowerState(int state, BOOL redraw) = 0;
    // 0 or 2 centre the content picture, 1 puts it at the left; any other
    // value throws and keeps the alignment.
    virtual void SetContentImageAlign(unsigned int align) = 0;
    // The tooltip shown while the selected state is on.
    virtual void SetCheckToolTip(const std::u16string& text) = 0;

    // The names the pages know them by.
    void SetSelected(int selected, BOOL redraw) { SetPowerState(selected, redraw); }
    int IsSelected() { return GetPowerState(); }
    void SetCheckedToolTip(const std::u16string& text) { SetCheckToolTip(text); }

protected:
    ~IxSkinButton() = default;
};

class CxSkinButton : public CxSkinCtrl, public virtual IxSkinCtrl, public virtual IxSkinButton {
    DECLARE_DYNAMIC(CxSkinButton)
public:
    // Width of the unstretched ends of a three-slice picture.
    static constexpr int kSliceCap = 15;

    CxSkinButton() = default;
    ~CxSkinButton() override;

    // ---- Skin object: sized from the normal picture and the caption where
    // markup left a side 0, created, bound to the handler above ------------------
    BOOL Create() override;
    using CxSkinCtrl::Create;

    // ---- IxSkinButton ----------------------------------------------------------------
    void SetPowerSkin(std::u16string normal, std::u16string down, std::u16string over,
                      std::u16string disabled) override;
    void SetContentSkin(std::u16string path) override;
    void SetContentDownSkin(std::u16string path) override;
    void SetContentOverSkin(std::u16string path) override;
    void SetContentDisableSkin(std::u16string path) override;
    void SetNormalSkin(std::u16string path) override;
    void SetOverSkin(std::u16string path) override;
    void SetDisableSkin(std::u16string path) override;
    void SetDownSkin(std::u16string path) override;
    void SetPowerNormalSkin(std::u16string path) override;
    void SetPowerOverSkin(std::u16string path) override;
    void SetThreeSliceStretch(BOOL sliced) override { m_bThreeSlice = sliced; }
    int GetCheck() override;
    void SetCheck(int state, BOOL redraw) override;
    int GetPowerState() override { return m_nSelected; }
    void SetPowerState(int state, BOOL redraw) override;
    void SetContentImageAlign(unsigned int align) override;
    void SetCheckToolTip(const std::u16string& text) override { m_strCheckToolTip = text; }

    // ---- Element and control -------------------------------------------------------------
    void Draw(CDC* dc, const RECT* clip) override;
    BOOL Paint(CDC* dc, const RECT* clip) override;
    void OnLButtonDown(UINT flags, POINT pt) override;
    void OnMouseMove(UINT flags, POINT pt) override;
    void OnLButtonUp(UINT flags, POINT pt) override;
    void OnLButtonDblClk(UINT flags, POINT pt) override;
    void OnRButtonUp(UINT flags, POINT pt) override;
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;

    // ---- Shared with the derived buttons and the combo box ----------------------------------
    // Pixel size of the normal picture; (0, 0) without one.
    SIZE GetNormalImageSize() const;
    Gdiplus::Bitmap* GetImage(ButtonImage slot) const { return m_images[ButtonImageIndex(slot)].get(); }
    unsigned int GetContentImageAlign() const { return m_nContentAlign; }
    const std::u16string& GetCheckToolTip() const { return m_strCheckToolTip; }
    BOOL IsOver() const { return m_bOver; }
    BOOL IsPressed() const { return m_bPressed; }
    BOOL IsArmed() const { return m_bArmed; }
    // OnClick(name) when the button is enabled (with its ancestors) and
    // has a listener; the repeat button sends its steps through it.
    void NotifyClick();
    // Who hears the clicks of a button its owner creates as a part (the
    // combo box's drop button, the drop list's scroll buttons); markup's
    // buttons hear through the handler Create finds.
    void SetListener(IxSkinButtonListener* listener) { m_pListener = listener; }

protected:
    // Loads path into slot, freeing what it held; throws message (with
    // the path for %s) when nothing loads. The keeping setters call it only
    // for a non-empty path.
    void LoadImage(ButtonImage slot, const std::u16string& path, const char16_t* message);
    // The selected set's down and disabled pictures alone (the check box's
    // checked pictures); an empty path leaves them.
    void SetPowerDownSkin(const std::u16string& path);
    void SetPowerDisableSkin(const std::u16string& path);
    void SetArmed(BOOL armed) { m_bArmed = armed; }
    // The pressed look dropped without a redraw.
    void ClearPressed() { m_bPressed = FALSE; }
    IxSkinButtonListener* GetListener() const { return m_pListener; }

private:
    // The state picture, whether it is drawn faded, the content picture
    // and the caption colour for the current state.
    struct Look {
        Gdiplus::Bitmap* picture = nullptr;
        BOOL faded = FALSE;
        Gdiplus::Bitmap* content = nullptr;
        Gdiplus::ARGB captionColour = 0;
    };
    Look CurrentLook() const;

    std::array<std::unique_ptr<Gdiplus::Bitmap>, ButtonImageIndex(ButtonImage::Count)> m_images;
    BOOL m_bOver = FALSE;
    BOOL m_bPressed = FALSE;
    int m_nSelected = 0;
    BOOL m_bArmed = TRUE;
    unsigned int m_nContentAlign = 2;
    BOOL m_bThreeSlice = FALSE;
    std::u16string m_strCheckToolTip;
    IxSkinButtonListener* m_pListener = nullptr;
};
