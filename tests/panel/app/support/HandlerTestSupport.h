// Handlers on a skinned main window: the device access over the fakes, a
// main dialog on the simulated desktop that the application's services
// know as the main window (with a recording main handler), and controls
// made the way markup makes them.
#pragma once

#include "support/AppTestSupport.h"

#include "markup/CmlController.h"
#include "skin/SkinDialog.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kx::apptest {

// The main dialog's template (a visible popup; the surface sizes the window).
inline constexpr UINT kMainTemplate = 3601;

void PumpUi();

// Builds menus from item lists (by file path) instead of markup files.
class CMenuMarkup : public ICmlController {
public:
    IxSkinObject* LoadInto(const WCHAR*, ICmlObject*, const RECT&) override { return nullptr; }
    int LoadWindow(const WCHAR* path, IxSkinObject* host, const RECT*) override
    {
        loads.push_back(Narrow(path));
        auto found = menus.find(path);
        CxSkinMenu* menu = CxSkinMenu::FromSkinObject(host);
        if (found == menus.end() || menu == nullptr)
            return 0;
        menu->SetItemMargin(4, 4, 4, 4);
        int id = 1;
        for (const std::u16string& name : found->second) {
            auto* item = new CxSkinMenuItem;
            item->SetId(id++);
            item->SetName(name);
            item->SetText(name);
            item->SetHeight(24);
            menu->AddItem(item);
        }
        return 1;
    }
    void Release() override {}

    std::map<std::u16string, std::vector<std::u16string>> menus;
    std::vector<std::string> loads;
};

class HandlerTest : public DeviceAccessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The main dialog (created, shown and rendered), known to the services as the main window.
    CxSkinDialog* MakeMainDialog(int width, int height);

    // A control under parent, set up and created as markup does.
    template <typename Control>
    Control* Add(IxSkinObject* parent, const char16_t* name, RECT rect)
    {
        auto* control = new Control;
        control->SetName(name);
        control->SetLeft(rect.left);
        control->SetTop(rect.top);
        control->SetWidth(rect.right - rect.left);
        control->SetHeight(rect.bottom - rect.top);
        control->SetParent(parent);
        EXPECT_TRUE(control->Create());
        return control;
    }

    CRecordingMainHandler main;
    std::unique_ptr<CxSkinDialog> mainDialog;
};

}  // namespace kx::apptest
