// The button elements: "Button" (CCmlButton, an image button), "CheckBox"
// (CCmlCheckbox), "RadioButton" (CCmlRadioButton) and "RepeatButton"
// (CCmlRepeatButton). Each offers an attribute to its base first (the
// common attributes, then the button's, then the check box's) and then
// tries its own table. A picture that does not load leaves that slot empty
// and the rest of the file is built.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinButton;

class CCmlButton : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;

protected:
    CxSkinButton* Button() const;
};

class CCmlCheckbox : public CCmlButton {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;
};

class CCmlRadioButton : public CCmlCheckbox {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;
};

// The button's attributes unchanged, over a repeat button.
class CCmlRepeatButton : public CCmlButton {
public:
    void CreateSkinObject() override;
};
