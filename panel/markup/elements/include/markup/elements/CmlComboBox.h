// The list elements. CCmlComboBox ("ComboBox") makes a combo box with its
// drop list and turns its attributes into the control's settings; a picture
// that does not load leaves that slot empty and the rest of the file is
// built. CCmlComboBoxItem ("ComboBoxItem") has no skin object: it keeps a
// name and a text and, when ended under a combo box element, appends that
// entry to the combo box. Under any other parent it adds nothing.
#pragma once

#include "markup/elements/CmlObject.h"

class CxSkinComboBox;

class CCmlComboBox : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    void CreateSkinObject() override;

    CxSkinComboBox* ComboBox() const;
};

class CCmlComboBoxItem : public CCmlObject {
public:
    // "Name" and "Content"; every non-empty value is taken.
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    // Appends the entry to the parent combo box element's control.
    int EndElement() override;
    void Show() override {}

    const std::u16string& ItemName() const { return m_name; }
    const std::u16string& ItemContent() const { return m_content; }

private:
    std::u16string m_name;
    std::u16string m_content;
};
