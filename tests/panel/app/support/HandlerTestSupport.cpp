/*
 * Sets up and takes down the window side of the handler tests: SetUp registers two dialog
 * templates, MakeMainDialog builds the main dialog from the first and publishes it in services,
 * and TearDown undoes that before the device side goes.
 */
#include "support/HandlerTestSupport.h"

#include "app/DialogTemplates.h"
#include "mfc/DialogTemplate.h"
#include "mfc/WinApp.h"

namespace kx::apptest {

void PumpUi() { AfxPumpPendingMessages(); }

void HandlerTest::SetUp()
{
    DeviceAccessTest::SetUp();
    DialogTemplate visible;
    visible.style = WS_POPUP | WS_VISIBLE;
    ASSERT_TRUE(AfxRegisterDialogTemplate(kMainTemplate, visible));
    DialogTemplate hidden;
    hidden.style = WS_POPUP;
    ASSERT_TRUE(AfxRegisterDialogTemplate(kPopupDialogTemplate, hidden));
}

void HandlerTest::TearDown()
{
    PumpUi();
    // Messages are pumped before and after the destruction, so neither those already queued nor
    // those it posts are left for the next test.
    mainDialog.reset();
    PumpUi();
    services.mainDialog = nullptr;
    services.mainHandler = nullptr;
    DeviceAccessTest::TearDown();
}

CxSkinDialog* HandlerTest::MakeMainDialog(int width, int height)
{
    mainDialog = std::make_unique<CxSkinDialog>(kMainTemplate);
    mainDialog->SetSurfaceWidth(width);
    mainDialog->SetSurfaceHeight(height);
    EXPECT_TRUE(mainDialog->Create(kMainTemplate));
    EXPECT_TRUE(mainDialog->Create());
    mainDialog->Redraw(TRUE);
    PumpUi();
    services.mainDialog = mainDialog.get();
    services.mainHandler = &main;
    return mainDialog.get();
}

}  // namespace kx::apptest
