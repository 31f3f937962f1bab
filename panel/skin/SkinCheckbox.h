// CxSkinCheckbox and IxSkinCheckbox: an image button whose selected state
// is its check state and flips on every left click released inside it,
// before the handler hears of the click. Its unchecked pictures are the
// button's state set, its checked pictures the selected set.
#pragma once

#include "skin/SkinButton.h"

class IxSkinCheckbox {
public:
    virtual void SetUncheckNormalSkin(std::u16string path) = 0;
    virtual void SetUncheckDownSkin(std::u16string path) = 0;
    virtual void SetUncheckOverSkin(std::u16string path) = 0;
    virtual void SetUncheckDisableSkin(std::u16string path) = 0;
    virtual void SetCheckNormalSkin(std::u16string path) = 0;
    virtual void SetCheckDownSkin(std::u16string path) = 0;
    virtual void SetCheckOverSkin(std::u16string path) = 0;
    virtual void SetCheckDisableSkin(std::u16string path) = 0;

protected:
    ~IxSkinCheckbox() = default;
};

class CxSkinCheckbox : public CxSkinButton, public virtual IxSkinCheckbox {
    DECLARE_DYNAMIC(CxSkinCheckbox)
public:
    CxSkinCheckbox() = default;
    ~CxSkinCheckbox() override { LeaveTree(); }

    // ---- IxSkinCheckbox: the button's setters of the same picture ----------------
    void SetUncheckNormalSkin(std::u16string path) override { SetNormalSkin(std::move(path)); }
    void SetUncheckDownSkin(std::u16string path) override { SetDownSkin(std::move(path)); }
    void SetUncheckOverSkin(std::u16string path) override { SetOverSkin(std::move(path)); }
    void SetUncheckDisableSkin(std::u16string path) override { SetDisableSkin(std::move(path)); }
    void SetCheckNormalSkin(std::u16string path) override { SetPowerNormalSkin(std::move(path)); }
    void SetCheckDownSkin(std::u16string path) override { SetPowerDownSkin(path); }
    void SetCheckOverSkin(std::u16string path) override { SetPowerOverSkin(std::move(path)); }
    void SetCheckDisableSkin(std::u16string path) override { SetPowerDisableSkin(path); }

    // Inside: the state flips, then the button's release (and click).
    void OnLButtonUp(UINT flags, POINT pt) override;
};
