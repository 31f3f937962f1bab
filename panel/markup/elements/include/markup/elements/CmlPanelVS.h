// CCmlPanelVS: "PanelVS", the virtual speaker room panel. Besides the
// common attributes it takes the bar pictures and, per icon (the listener
// "Head" and the speakers "C", "L", "Lb", "Ls", "R", "Rb", "Rs", "Sw"), the
// normal and disabled picture and the tooltip. A bar picture that does not
// load leaves the bar empty and the rest of the file is built; icon
// pictures load when the panel is created, and a normal one that does not
// is noted.
#pragma once

#include "markup/elements/CmlObject.h"

#include <string>
#include <vector>

class CPanelVirtualSpeaker;

class CCmlPanelVS : public CCmlObject {
public:
    BOOL SetAttribute(const WCHAR* name, const WCHAR* value) override;
    int EndElement() override;
    void CreateSkinObject() override;

private:
    CPanelVirtualSpeaker* Room() const;
    // Normal icon pictures given (icon index, path), checked once created.
    std::vector<std::pair<int, std::u16string>> m_iconPictures;
};
