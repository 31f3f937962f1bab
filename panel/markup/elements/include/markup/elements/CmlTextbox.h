// CCmlTextbox: "TextBox", an editable text line. Besides the common
// attributes (the common "Text" also fills its edit buffer) it takes its background
// picture, the input rules, the hint and two colours. The flag attributes
// act only on exactly "True" or "False".
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinTextBox;

class CCmlTextbox : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;

    CxSkinTextBox* TextBox() const;
};
