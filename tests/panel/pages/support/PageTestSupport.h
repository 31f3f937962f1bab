// The effect pages' fixture: one active endpoint that is the current
// device, a main dialog the page is set on, and the fake's writes and the
// main window's reports as the page made them.
#pragma once

#include "support/HandlerTestSupport.h"

#include "app/BaseHandler.h"
#include "app/EndpointNames.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinSlider.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace kx::pagetest {

using namespace kx::apptest;

class PageTest : public HandlerTest {
protected:
    // The endpoint with these values, the device access over it, the main dialog.
    LONG Device(LONG type, std::vector<std::pair<const char16_t*, const char16_t*>> values,
                const std::u16string& features = u"0,0,0,0,0,0,0,0");
    // The fake's "set ..." calls since the last look, then forgotten.
    std::vector<std::string> TakeWrites();
    // The main window's reports since the last look ("Key flag"), then forgotten.
    std::vector<std::string> TakeReports();
    // The main window's other calls (the speaker test's) since the last look, then forgotten.
    std::vector<std::string> TakePlayerCalls();
    // The names among names whose control below page passes test, space-separated.
    template <typename Test>
    static std::string NamesWhere(CBaseHandler& page, std::initializer_list<const char16_t*> names, Test test)
    {
        std::string found;
        for (const char16_t* name : names)
            if (CxSkinCtrl* control = page.FindControl(name); control != nullptr && test(*control))
                found += (found.empty() ? "" : " ") + Narrow(name);
        return found;
    }
    // Writes of key are refused; reads answer text.
    void RefuseWrites(const char16_t* key, std::u16string text);
    std::string Value(const char16_t* key) { return Narrow(config.ValueOf(m_device, key)); }

    template <typename Control>
    Control* Control_(const char16_t* name)
    {
        return Add<Control>(mainDialog.get(), name, {0, 0, 20, 20});
    }

    // A slider with pictures and this range, as markup makes it (under the
    // main dialog unless a parent is given).
    CxSkinSlider* Slider(const char16_t* name, int maximum, int minimum = 0, IxSkinObject* parent = nullptr);

    // A combo box with pictures and count items, as markup makes it (on
    // the main dialog unless a parent is given).
    CxSkinComboBox* Combo(const char16_t* name, int count, IxSkinObject* parent = nullptr);

    LONG m_device = 0;
};

}  // namespace kx::pagetest
