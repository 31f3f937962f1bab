/*
 * Lays out the device list's rows and answers clicks, scrolling and menu requests on them. Refresh
 * stacks the rows of listed endpoints, then updates tooltips and default marks, then derives the
 * scroll range from where the stacking ended. EndpointElementNameLists ties a clicked control to
 * its endpoint. A click on a row changes the Windows default through the driver instance and then
 * informs the main handler; a right or double click builds a jack menu, and at most one such menu
 * is held at a time.
 */
#include "app/PanelDeviceListHandler.h"

#include "app/AppServices.h"
#include "app/DialogTemplates.h"
#include "app/DriverInstanceInterface.h"
#include "app/HandlerFactory.h"
#include "app/MainHandlerInterface.h"
#include "app/PanelTables.h"
#include "markup/CmlController.h"
#include "skin/SkinMenu.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"

#include <iterator>

namespace {

// Zero means not yet measured. The value is shared by the whole process, so it outlives a single
// handler until ForgetRowPitch clears it.
int g_rowPitch = 0;

constexpr const char16_t* kIconList = u"PanelDeviceIconList";
constexpr const char16_t* kScrollUp = u"ScrollUp";
constexpr const char16_t* kScrollDown = u"ScrollDown";

// An endpoint that has a record (in any state the list shows).
bool IsListed(int state)
{
    // A state outside these five hides the row; of the five, only kStateActive leaves the row
    // enabled.
    return state == kStateActive || state == kStateDisabled || state == kStateOther || state == kStateNotPresent ||
           state == kStateUnplugged;
}

RECT RectOf(CxSkinCtrl* control)
{
    // A missing control yields an all-zero rectangle, so callers can do their arithmetic without a
    // null check.
    RECT r{0, 0, 0, 0};
    if (control != nullptr)
        control->GetRect(&r);
    return r;
}

}  // namespace

CPanelDeviceListHandler::CPanelDeviceListHandler() : CBaseHandler(u"PanelDeviceListHandler") {}

CPanelDeviceListHandler::~CPanelDeviceListHandler() { ClosePopup(); }

int CPanelDeviceListHandler::RowPitch() { return g_rowPitch; }

void CPanelDeviceListHandler::ForgetRowPitch() { g_rowPitch = 0; }

// ---- Layout ---------------------------------------------------------------------------------

void CPanelDeviceListHandler::Refresh()
{
    RECT first = RectOf(FindControl(u"PanelSpeaker"));
    // An earlier layout may have centred this panel, so stacking starts again from zero: a top of
    // 60 becomes 0 and the height is kept.
    if (first.top > 0)
        OffsetRect(&first, 0, -first.top);
    // Measured only while unset, because LayoutDeviceButtons moves the panels and a later distance
    // between these two need not be the pitch.
    if (g_rowPitch == 0)
        g_rowPitch = RectOf(FindControl(u"PanelSpeakerQuarter")).top - first.top;
    // The space in a row below its default mark, which the last row need not show. A row 60 high
    // whose mark ends at 50 gives 10.
    const LONG tail = first.bottom - RectOf(FindControl(u"DefaultSpeakers")).bottom - first.top;
    const LONG startTop = first.top;
    LayoutDeviceButtons(first, g_rowPitch);
    // Follows the layout because rows that are not visible are skipped.
    UpdateDeviceToolTips();
    MarkDefaultDevices(FALSE);

    CxSkinPanel* list = DYNAMIC_DOWNCAST(CxSkinPanel, FindControl(kIconList));
    const RECT listRect = RectOf(list);
    const LONG listHeight = listRect.bottom - listRect.top;
    // The layout left first.top one pitch below the last placed row. Six rows of pitch 60 with a
    // tail of 10 give 350; in a list 300 high the scroll range is then 50.
    const LONG content = first.top - startTop - tail;
    const bool scrolls = content > listHeight;
    if (list != nullptr) {
        list->SetScrollRange(content - listHeight, TRUE);
        if (!scrolls)
            list->SetScrollPos(0, TRUE, TRUE);
    }
    for (const char16_t* button : {kScrollUp, kScrollDown}) {
        if (CxSkinCtrl* control = FindControl(button))
            control->SetVisible(scrolls ? TRUE : FALSE, FALSE);
        if (scrolls)
            UpdateControl(button, FALSE);
    }
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CPanelDeviceListHandler::LayoutDeviceButtons(RECT& r, int pitch)
{
    // Works on the caller's rectangle: on return r lies where the next row would go, which Refresh
    // uses to compute the content height. Without a device r stays unchanged.
    IDriverInstance* driver = GetDriverInstance();
    if (driver->GetDeviceCount() < 1)
        return;
    if (CxSkinCtrl* list = FindControl(kIconList)) {
        // Counts by the same test that places rows below, so the centring matches what is shown.
        int rows = 0;
        for (const EndpointElementNames& row : EndpointElementNameLists)
            rows += FindControl(row.panel) != nullptr && IsListed(driver->GetEndpointState(row.endpoint)) ? 1 : 0;
        const RECT listRect = RectOf(list);
        const LONG listHeight = listRect.bottom - listRect.top;
        // Three rows of pitch 60 in a list 300 high start at (300 - 180) / 2 = 60. Rows that fill
        // or exceed the list start at the top they were given.
        if (rows * pitch < listHeight) {
            const LONG height = r.bottom - r.top;
            r.top = (listHeight - rows * pitch) / 2;
            r.bottom = r.top + height;
        }
    }
    for (const EndpointElementNames& row : EndpointElementNameLists) {
        CxSkinCtrl* panel = FindControl(row.panel);
        if (panel == nullptr)
            continue;
        const int state = driver->GetEndpointState(row.endpoint);
        // A hidden row does not advance r, so the next listed row takes its place and no gap
        // remains.
        if (!IsListed(state)) {
            panel->ShowWindow(SW_HIDE);
            continue;
        }
        panel->SetEnabled(state == kStateActive ? TRUE : FALSE, FALSE);
        panel->ShowWindow(SW_SHOW);
        panel->SetRect(&r, FALSE);
        OffsetRect(&r, 0, pitch);
    }
}

// ---- Marks and tooltips -----------------------------------------------------------------------

void CPanelDeviceListHandler::MarkCurrentDevice()
{
    const std::u16string current = GetDriverInstance()->GetCurrentDeviceName();
    for (const EndpointElementNames& row : EndpointElementNameLists) {
        if (current != row.endpoint)
            continue;
        if (auto* selector = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(row.menu)))
            selector->Select(TRUE);
        return;
    }
}

void CPanelDeviceListHandler::MarkDefaultDevices(BOOL redraw)
{
    IDriverInstance* driver = GetDriverInstance();
    // Render and capture defaults are independent, so each name is compared only with its own part
    // of the table.
    const struct {
        std::u16string name;
        int first, last;
    } ranges[] = {
        {driver->GetDefaultRenderName(), 0, kFirstCaptureElementRow - 1},
        {driver->GetDefaultCaptureName(), kFirstCaptureElementRow,
         static_cast<int>(std::size(EndpointElementNameLists)) - 1},
    };
    for (const auto& range : ranges) {
        for (int i = range.first; i <= range.last; ++i) {
            auto* mark = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(EndpointElementNameLists[i].defaultMark));
            if (mark == nullptr)
                continue;
            if (range.name == EndpointElementNameLists[i].endpoint) {
                mark->Select(redraw);
                break;
            }
            // A default name that matches no row leaves the whole range unchecked.
            if (mark->GetCheck())
                mark->SetCheck(0, redraw);
        }
    }
}

void CPanelDeviceListHandler::UpdateDeviceToolTips()
{
    const std::u16string device = AppServices().GetAudioDevice();
    for (const EndpointElementNames& row : EndpointElementNameLists) {
        CxSkinCtrl* panel = FindControl(row.panel);
        if (panel == nullptr || !panel->IsVisible())
            continue;
        CxSkinCtrl* first = DYNAMIC_DOWNCAST(CxSkinCtrl, panel->GetFirstChild());
        if (first == nullptr)
            continue;
        const std::u16string tip = first->GetToolTip();
        // Refresh runs this repeatedly; the parenthesis shows that the name is already there and
        // keeps it from being appended again.
        if (tip.find(u'(') != std::u16string::npos)
            continue;
        const std::u16string text = tip + u"(" + device + u")";
        first->SetToolTip(text);
        first->UpdateToolTipText(text);
    }
}

// ---- Clicks and scrolling ---------------------------------------------------------------------------

BOOL CPanelDeviceListHandler::OnClick(const std::u16string& name)
{
    auto* list = DYNAMIC_DOWNCAST(CxSkinPanel, FindControl(kIconList));
    if (name == kScrollUp || name == kScrollDown) {
        if (list != nullptr) {
            if (name == kScrollUp)
                list->ScrollBackward(TRUE);
            else
                list->ScrollForward(TRUE);
        }
        UpdateControl(kScrollUp, TRUE);
        UpdateControl(kScrollDown, TRUE);
    } else {
        bool found = false;
        // Either radio button of a row makes its endpoint the default. The other one is passed as
        // the partner so that both end up selected together.
        for (size_t i = 0; i < std::size(EndpointElementNameLists) && !found; ++i) {
            const EndpointElementNames& row = EndpointElementNameLists[i];
            const bool render = static_cast<int>(i) < kFirstCaptureElementRow;
            if (name == row.menu)
                SelectDefaultDevice(row.endpoint, row.defaultMark, render), found = true;
            else if (name == row.defaultMark)
                SelectDefaultDevice(row.endpoint, row.menu, render), found = true;
        }
        // An unknown name leaves before the main handler is refreshed; scroll buttons and row
        // controls both reach that refresh.
        if (!found)
            return FALSE;
    }
    if (IMainHandler* main = GetMainHandler())
        main->RefreshStatusOrProfile();
    return TRUE;
}

void CPanelDeviceListHandler::SelectDefaultDevice(const std::u16string& endpoint, const std::u16string& partner,
                                                  bool render)
{
    IDriverInstance* driver = GetDriverInstance();
    if (render) {
        driver->SetDefaultRenderByName(endpoint);
        driver->RestoreListenToDevice();
    } else {
        driver->SetDefaultCaptureByName(endpoint);
    }
    // Selected without its own redraw; the window redraw at the end shows the change.
    if (auto* other = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(partner)))
        other->Select(FALSE);
    if (IMainHandler* main = GetMainHandler())
        main->ShowEndpointPanel(driver->GetDeviceLabel(endpoint), 0);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CPanelDeviceListHandler::OnScroll(BOOL, int)
{
    UpdateControl(kScrollUp, TRUE);
    UpdateControl(kScrollDown, TRUE);
}

BOOL CPanelDeviceListHandler::IsElementEnabled(const std::u16string& name)
{
    auto* list = DYNAMIC_DOWNCAST(CxSkinPanel, FindControl(kIconList));
    if (list == nullptr)
        return TRUE;
    // With a range of 50, position 0 enables only the down button, position 50 only the up button,
    // and anything between enables both.
    if (name == kScrollUp)
        return list->GetScrollPos(TRUE) != 0 ? TRUE : FALSE;
    if (name == kScrollDown)
        return list->GetScrollPos(TRUE) < list->GetScrollRange(TRUE) ? TRUE : FALSE;
    return TRUE;
}

// ---- Jack menu -------------------------------------------------------------------------------------------

BOOL CPanelDeviceListHandler::OpenJackMenuOf(const std::u16string& name)
{
    for (const EndpointElementNames& row : EndpointElementNameLists) {
        if (name == row.menu) {
            // The name counts as handled even if the menu then fails to load.
            ShowJackMenu(name);
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CPanelDeviceListHandler::OnRightClick(const std::u16string& name) { return OpenJackMenuOf(name); }

BOOL CPanelDeviceListHandler::OnDoubleClick(const std::u16string& name) { return OpenJackMenuOf(name); }

void CPanelDeviceListHandler::ClosePopup()
{
    if (m_pJackMenu == nullptr)
        return;
    CxSkinMenu* menu = m_pJackMenu;
    // Cleared before the window is destroyed, so a nested call during destruction finds null and
    // cannot delete the menu twice.
    m_pJackMenu = nullptr;
    menu->DestroyWindow();
    delete menu;
}

void CPanelDeviceListHandler::ShowJackMenu(const std::u16string& controlName)
{
    ClosePopup();
    CWnd* mainWindow = m_pWindow != nullptr ? m_pWindow->GetOwnerDialog() : nullptr;
    auto* menu = new CxSkinMenu(kPopupDialogTemplate, mainWindow);
    // Stored before loading, so that ClosePopup can dispose of a half-built menu on failure.
    m_pJackMenu = menu;
    if (IHandler* handler = CreateHandlerByName(u"PanelJackMenu")) {
        handler->SetWindow(m_pWindow != nullptr ? m_pWindow->GetTopLayer() : nullptr);
        menu->SetHandler(handler);
    }
    menu->SetDestroyTreeOnNcDestroy(TRUE);
    const std::u16string path = AppServices().SkinFolder() + controlName + u".cml";
    ICmlController* markup = AppServices().MarkupController();
    // The order matters: markup is loaded only into a menu whose window was created, and only when
    // a controller exists.
    if (!menu->Create(kPopupDialogTemplate, mainWindow) || markup == nullptr ||
        !markup->LoadWindow(path.c_str(), menu, nullptr)) {
        ClosePopup();
        return;
    }
    menu->SetTransparency(AppServices().GetUITransparent(), FALSE);
    // Needs the items the markup has just created, and comes before the popup is shown so that
    // unsupported ones never appear.
    PruneJackMenu();
    CxSkinCtrl* control = FindControl(controlName);
    RECT r{0, 0, 0, 0};
    if (control != nullptr)
        control->GetRectInOwner(&r);
    // Owner coordinates, converted to screen coordinates below when there is a main window. A
    // selector spanning 20 to 60 gives 40; a missing selector gives the origin.
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    if (mainWindow != nullptr)
        mainWindow->ClientToScreen(&centre);
    menu->TrackPopup(centre.x, centre.y);
}

void CPanelDeviceListHandler::PruneJackMenu()
{
    if (m_pJackMenu == nullptr)
        return;
    IDriverInstance* driver = GetDriverInstance();
    unsigned index = 0;
    while (IxSkinMenuItem* item = m_pJackMenu->GetItem(index)) {
        // The index advances only past a kept item, since removal brings the next one to the same
        // position. If the second of three items goes, index 1 is examined again; a null item ends
        // the loop.
        if (driver->IsFeatureSupported(item->GetName()))
            ++index;
        else
            m_pJackMenu->RemoveItem(index);
    }
}
