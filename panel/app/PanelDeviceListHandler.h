// CPanelDeviceListHandler: the handler of the main window's device list,
// a vertical list with a row per endpoint the device has. Each row of
// EndpointElementNameLists (PanelTables.h) links an endpoint with three
// controls of the markup: its entry panel ("Panel...", a container whose
// first child carries the row's tooltip), its jack menu selector
// ("Menu...", a radio button that marks the current device and opens the
// endpoint's jack menu on a right or double click) and its default mark
// ("Default...", a radio button that makes the endpoint the Windows
// default device). Rows of endpoints that have records are stacked in the
// container "PanelDeviceIconList" (centred when they fit); "ScrollUp" and
// "ScrollDown" scroll it when they do not.
#pragma once

#include "app/BaseHandler.h"
#include "win32/windef.h"

class CxSkinMenu;

class IPanelDeviceListHandler {
public:
    // The current device's row: its jack menu selector is selected (redraw).
    virtual void MarkCurrentDevice() = 0;
    // Rows 0 to 4 against the default render endpoint, rows 5 to 10 against
    // the default capture endpoint: the matching row's default mark is
    // selected, every checked mark met before it is unchecked.
    virtual void MarkDefaultDevices(BOOL redraw) = 0;
    // The tooltip of each shown entry panel's first child gets "(", the
    // AudioDevice setting and ")" appended, once (a tooltip holding "(" stays).
    virtual void UpdateDeviceToolTips() = 0;

protected:
    ~IPanelDeviceListHandler() = default;
};

class CPanelDeviceListHandler : public CBaseHandler, public IPanelDeviceListHandler {
public:
    CPanelDeviceListHandler();
    // Closes an open jack menu.
    ~CPanelDeviceListHandler() override;

    // ---- IHandler --------------------------------------------------------------------
    void OnScroll(BOOL vertical, int position) override;
    // The layout: rows stacked from "PanelSpeaker"'s place at the row pitch,
    // tooltips and default marks, the scroll range and buttons.
    void Refresh() override;
    // "ScrollUp" while the list is not at its top, "ScrollDown" while it is
    // not at its end; everything else 1.
    BOOL IsElementEnabled(const std::u16string& name) override;
    // "ScrollUp", "ScrollDown", and a row's selector or default mark (which
    // makes the row's endpoint the Windows default); 0 for any other name.
    BOOL OnClick(const std::u16string& name) override;
    // A row's selector opens its jack menu (1); 0 for any other name.
    BOOL OnRightClick(const std::u16string& name) override;
    BOOL OnDoubleClick(const std::u16string& name) override;

    // ---- IPanelDeviceListHandler ---------------------------------------------------------
    void MarkCurrentDevice() override;
    void MarkDefaultDevices(BOOL redraw) override;
    void UpdateDeviceToolTips() override;

    // Closes and deletes the open jack menu.
    void ClosePopup();
    // Builds the jack menu of a row's selector from "<SkinFolder><name>.cml",
    // removes the items the endpoint does not support, and shows it at the
    // selector's centre. A menu that does not load leaves nothing open.
    void ShowJackMenu(const std::u16string& controlName);
    void PruneJackMenu();
    CxSkinMenu* GetJackMenu() const { return m_pJackMenu; }

    // The row pitch: computed by the process's first layout and kept.
    static int RowPitch();
    static void ForgetRowPitch();

private:
    // Moves R (the first row's rectangle) down row by row, placing the
    // entry panels of the endpoints that have records.
    void LayoutDeviceButtons(RECT& r, int pitch);
    void SelectDefaultDevice(const std::u16string& endpoint, const std::u16string& partner, bool render);
    BOOL OpenJackMenuOf(const std::u16string& name);

    CxSkinMenu* m_pJackMenu = nullptr;
};
