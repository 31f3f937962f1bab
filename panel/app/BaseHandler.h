// CBaseHandler: the base of every page handler. It implements IHandler and
// every listener with empty defaults (0, "not handled", where a result is
// expected), and supplies what every page needs: its controls by name, the
// device access, the main window's handler, the conflict rules between
// effects, refresh requests to the main window, stopping the speaker test,
// showing or greying the page's content, and the ENC prompt.
//
// Handlers live on the user-interface thread; the only other thread is the
// short worker of StopSpeakerTestAndWait.
#pragma once

#include "skin/Handler.h"

#include <string>

class CxSkinCtrl;
class CxSkinMenu;
class IDriverInstance;
class IMainHandler;

class CBaseHandler : public IHandler {
public:
    explicit CBaseHandler(std::u16string name);
    ~CBaseHandler() override;
    CBaseHandler(const CBaseHandler&) = delete;
    CBaseHandler& operator=(const CBaseHandler&) = delete;

    // ---- IHandler ---------------------------------------------------------------------
    void OnScroll(BOOL vertical, int position) override {}
    std::u16string GetName() override { return m_strName; }
    void Refresh() override {}
    void OnDeviceValueChanged(DeviceRecord* record, int kind) override {}
    void SetWindow(CLayerWnd* root) override { m_pWindow = root; }
    void Deactivate() override {}
    BOOL IsPersistent() override { return FALSE; }
    void Release() override { delete this; }
    BOOL PollChanged() override { return FALSE; }
    BOOL IsElementVisible(const std::u16string& name) override { return TRUE; }
    BOOL IsElementEnabled(const std::u16string& name) override { return TRUE; }

    // ---- Listener defaults --------------------------------------------------------------
    BOOL OnClick(const std::u16string& name) override { return FALSE; }
    BOOL OnRightClick(const std::u16string& name) override { return FALSE; }
    BOOL OnDoubleClick(const std::u16string& name) override { return FALSE; }
    void OnSelectionChanged(const std::u16string& name, int index) override {}
    BOOL OnTextEnter(const std::u16string& name, const std::u16string& text) override { return FALSE; }
    // Opens "MenuTextBox.cml" at the place the box asked for it, with Cut
    // and Copy disabled without a selection and Paste when nothing can be
    // pasted; the box's name is remembered until the menu reports back.
    void OnContextMenu(const std::u16string& name) override;
    // Posts TextBoxCaretTick (1133) with the text box to the owner dialog,
    // which acts on it on the user-interface thread.
    void OnCaretTimer(const std::u16string& name) override;
    BOOL OnTextKillFocus(const std::u16string& name, const std::u16string& text) override { return TRUE; }
    void OnMenuShown(const std::u16string& menuName, BOOL shown) override {}
    // From the text-box menu: the remembered box carries out a chosen edit
    // command, or takes the focus back when the menu closed without one.
    // Reports of other menus are ignored. A page that overrides it calls it.
    void OnMenuCommand(const std::u16string& menuName, int itemId, const std::u16string& itemName) override;
    int OnSpeakerMoved(int index, float angle, float distance, int redraw) override { return 0; }
    int OnSpeakersChanged(const float* angles, int redraw) override { return 0; }
    void OnRotateTick() override {}
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override {}
    void OnTestToneStarted(int channel) override {}
    void OnTestToneFinished(int channel) override {}

    // ---- What every page uses --------------------------------------------------------------
    // The application's device access: the only road to the device.
    static IDriverInstance* GetDriverInstance();
    // The main window's handler, when a main window owns the root window; null otherwise.
    IMainHandler* GetMainHandler();
    CLayerWnd* GetWindow() const { return m_pWindow; }
    // Ends the modal dialog that owns the root window with result.
    void EndOwnerDialog(int result);
    // The first skinned control below the root window whose Name equals the
    // name: children in order, each compared before a container among them
    // is searched (before its next sibling); other elements are neither
    // compared nor searched. Null when none.
    CxSkinCtrl* FindControl(const std::u16string& name);
    // Told of every FindControl that finds nothing, with the page's name and
    // the control's; none by default. Lets a check walk a skin's pages for
    // names their handlers look up in vain.
    using ControlMissObserver = void (*)(const std::u16string& page, const std::u16string& control);
    static void SetControlMissObserver(ControlMissObserver observer);
    // The Name of the first skinned control below the root window with that
    // control id; containers are searched instead of compared, and the
    // search ends at the first container that yields a name. Empty when none.
    std::u16string GetControlNameById(int id);
    // The control's enabled state from IsElementEnabled(name); no value is set.
    void UpdateControl(const std::u16string& name, BOOL redraw);
    // Asks the main window to reload the "Setting" panel of the endpoint the
    // handler's name begins with (RefreshSettingPanel).
    void RequestSettingPanelRefresh();
    // Asks the main window to refresh the current endpoint's virtual-speaker
    // panels (RefreshVirtualPanels).
    void RequestVirtualPanelRefresh();
    // When the main window's speaker test plays: the test sound is stopped
    // on a short worker and the page waits for it at most 5000 ms; then,
    // here on the user-interface thread, the player forgets its listener
    // (unless keepListener) and marks the tone stopped. A worker that hangs
    // past the wait keeps what it uses alive by itself.
    void StopSpeakerTestAndWait(int keepListener);
    // "MainContent" shown and "WarningContent" hidden (show 1), or the
    // other way round; a missing element is skipped. No redraw.
    void ShowMainContent(int show);
    // active 1: "GreyMainContent" disabled and "WarningContent" shown;
    // active 0: enabled and hidden. No redraw.
    void ShowGreyContent(int active);
    // The modal ENC prompt over the page's owner dialog; its result.
    int ShowENCPromptDialog();

    // ---- Conflict rules (rows of EffectConflictTable on the current device) -------------------
    void DisableConflictsOfDTSSS();                // surround sensation on
    void DisableConflictsOfDolbyHPVS();            // headphone and virtual speaker on
    void DisableConflictsOfVirtualizer();          // the headphone/speaker virtualiser on
    void DisableChannelConflictsOfVirtualizer();   // the virtualiser off
    void DisableConflictsOfNeoPC();                // Neo:PC on
    void DisableConflictsOfChannelCopy();          // channel copy on
    void DisableConflictsOfPLIIx();                // Pro Logic IIx on
    void DisableENC();                             // echo cancelling or beam forming on

    // A page with a turning room panel stops the rotation; with toManual
    // it also stores the manual mode. Other pages have nothing to stop.
    virtual void StopRoomRotation(int toManual) {}

    // The endpoint type a page serves (0 unless its class sets it).
    int GetEndpointType() const { return m_nEndpointType; }

    // The open text-box menu and the box it serves, for tests.
    CxSkinMenu* GetTextBoxMenu() const { return m_pTextBoxMenu; }
    const std::u16string& GetMenuTextBoxName() const { return m_strMenuTextBox; }

protected:
    void ApplyConflicts(const char16_t* key, bool on);
    void CloseTextBoxMenu();

    std::u16string m_strName;
    CLayerWnd* m_pWindow = nullptr;
    int m_nEndpointType = 0;
    CxSkinMenu* m_pTextBoxMenu = nullptr;
    std::u16string m_strMenuTextBox;
};
