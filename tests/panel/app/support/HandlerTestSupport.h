// Handlers on a skinned main window: the device access over the fakes, a
// main dialog on the simulated desktop that the application's services
// know as the main window (with a recording main handler), and controls
// made the way markup makes them.
#pragma once

#include "support/AppTestSupport.h"

#include "skin/SkinDialog.h"
#include "skin/SkinPanel.h"

#include <memory>

namespace kx::apptest {

// The main dialog's template (a visible popup; the surface sizes the window).
inline constexpr UINT kMainTemplate = 3601;

void PumpUi();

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
