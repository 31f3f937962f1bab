// The text boxes' context menu of CBaseHandler: opened over the box that
// asked for it, carried out through the box's own edit commands.
#include "app/BaseHandler.h"

#include "app/AppServices.h"
#include "app/DialogTemplates.h"
#include "markup/CmlController.h"
#include "skin/SkinMenu.h"
#include "skin/SkinTextBox.h"


namespace {

constexpr const char16_t* kTextBoxMenuFile = u"MenuTextBox.cml";

// The commands a text box carries out from its menu.
constexpr const char16_t* kTextBoxCommands[] = {kTextBoxCut, kTextBoxCopy, kTextBoxPaste, kTextBoxDelete,
                                                kTextBoxSelectAll};

bool IsTextBoxCommand(const std::u16string& name)
{
    for (const char16_t* command : kTextBoxCommands)
        if (name == command)
            return true;
    return false;
}

}  // namespace

void CBaseHandler::CloseTextBoxMenu()
{
    if (m_pTextBoxMenu == nullptr)
        return;
    CxSkinMenu* menu = m_pTextBoxMenu;
    m_pTextBoxMenu = nullptr;
    m_strMenuTextBox.clear();
    menu->SetListener(nullptr);
    menu->DestroyWindow();
    delete menu;
}

void CBaseHandler::OnContextMenu(const std::u16string& name)
{
    CloseTextBoxMenu();
    auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(name));
    if (box == nullptr)
        return;
    CWnd* mainWindow = m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr;
    auto* menu = new CxSkinMenu(kPopupDialogTemplate, mainWindow);
    m_pTextBoxMenu = menu;
    menu->SetListener(this);
    menu->SetDestroyTreeOnNcDestroy(TRUE);
    const std::u16string path = AppServices().SkinFolder() + kTextBoxMenuFile;
    ICmlController* markup = AppServices().MarkupController();
    if (!menu->Create(kPopupDialogTemplate, mainWindow) || markup == nullptr ||
        !markup->LoadWindow(path.c_str(), menu, nullptr)) {
        CloseTextBoxMenu();
        return;
    }
    menu->SetTransparency(AppServices().GetUITransparent(), FALSE);
    menu->EnableItem(kTextBoxPaste, box->CanPaste());
    const BOOL selected = box->HasSelection();
    menu->EnableItem(kTextBoxCut, selected);
    menu->EnableItem(kTextBoxCopy, selected);
    // The box keeps its selection through this (it asked with its
    // keep-selection flag set); its caret stops while the menu is open.
    box->SetFocus();
    box->KillFocus();
    RECT r{0, 0, 0, 0};
    box->GetRectInOwner(&r);
    const POINT at = box->GetMenuPosition();
    POINT screen{r.left + at.x, r.top + at.y};
    if (mainWindow != nullptr)
        mainWindow->ClientToScreen(&screen);
    m_strMenuTextBox = name;
    menu->TrackPopup(screen.x, screen.y);
}

void CBaseHandler::OnMenuCommand(const std::u16string& menuName, int, const std::u16string& itemName)
{
    if (m_pTextBoxMenu == nullptr || m_strMenuTextBox.empty() || menuName != m_pTextBoxMenu->GetName())
        return;
    const std::u16string boxName = std::move(m_strMenuTextBox);
    m_strMenuTextBox.clear();
    auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(boxName));
    if (box == nullptr)
        return;
    if (itemName.empty())
        box->SetFocus();
    else if (IsTextBoxCommand(itemName))
        box->OnMenuCommand(itemName);
}
