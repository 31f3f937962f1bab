// CPanelProfileHandler ("PanelProfile"): the main window's profile row.
// Every profile of the default render endpoint is one radio button in the
// horizontal, scrollable "PanelProfileList": factory entries ("Game*"),
// then user entries ("Speaker_Night"), then the user-defined entry
// "UserDefine$" last. The entry equal to the device's current settings is
// selected, else "UserDefine$"; a click applies an entry. It opens the
// add and delete dialogs, applies FactoryDefault.xml, and follows the
// pages' changes (OnPropertyChanged) and the poll (FindChangedProperty).
//
// Each entry's ".profile" is kept as a ProfileRecord (owned). Everything
// runs on the user-interface thread; the handler takes no lock. The
// handler lives inside the main window, so within the device access's
// life (its reader keeps the device access it was made with).
#pragma once

#include "app/BaseHandler.h"
#include "app/MainHandlerInterface.h"
#include "main/ProfileDocument.h"
#include "main/ProfilePanel.h"
#include "markup/ProfileControl.h"
#include "win32/windef.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CxSkinCtrl;
class CxSkinPanel;
class CUIDialog;

class IPanelProfileHandler {
public:
    // Applies a listed entry; 0 without records or for "UserDefine".
    virtual int ApplyProfile(const std::u16string& entry) = 0;
    // The add dialog when the current settings are new, else a warning; 1 when it opened.
    virtual int AddProfile() = 0;
    // The delete dialog when the endpoint has user profiles; 1 when it opened.
    virtual int DeleteProfile() = 0;
    // Builds an entry button under parent for each file of pattern ("...\*.cml").
    virtual void AddUserDefineEntries(const std::u16string& pattern, IxSkinObject* parent, const RECT& placement,
                                      int profileFiles, int factory) = 0;

protected:
    ~IPanelProfileHandler() = default;
};

class CPanelProfileHandler : public CBaseHandler,
                             public IPanelProfileHandler,
                             public IProfilePanel,
                             public IPanelProfileList,
                             private IProfileControllerListener {
public:
    // The selection standing for the user-defined entry.
    static constexpr const char16_t* kUserDefinedSelection = u"P_UD";

    CPanelProfileHandler();
    ~CPanelProfileHandler() override;

    // ---- IHandler ------------------------------------------------------------------------
    void OnScroll(BOOL vertical, int position) override;
    void Refresh() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;

    // ---- IPanelProfileHandler ----------------------------------------------------------------
    int ApplyProfile(const std::u16string& entry) override;
    int AddProfile() override;
    int DeleteProfile() override;
    void AddUserDefineEntries(const std::u16string& pattern, IxSkinObject* parent, const RECT& placement,
                              int profileFiles, int factory) override;

    // ---- IPanelProfileList: the "PanelProfileListContent" embed ---------------------------------
    void LoadProfileList(IxSkinObject* host, const RECT& rect) override;

    // ---- IProfilePanel: what the main window asks -------------------------------------------
    void ClearSelectionAndRefresh() override;
    void Reload() override;
    void SelectMatchingProfile(int redraw) override { UpdateSelection(redraw); }
    void SetPendingUpdate(int pending) override { m_nAvailabilityPending = pending; }
    int IsProfileKey(const std::u16string& key) override { return OnPropertyChanged(key); }
    int PollProfileChanged(std::u16string* key) override { return FindChangedProperty(key); }
    int ApplyFactoryDefault() override;

    // ---- The panel's own operations --------------------------------------------------------
    void ClearSelection() { m_strSelected.clear(); }
    // Decides the selection again when it is empty or names a hidden record,
    // then selects its button ("UserDefine$" for "P_UD").
    void UpdateSelection(int redraw);
    // A page changed "Endpoint.Key": 1 when the selection moved.
    int OnPropertyChanged(const std::u16string& name);
    // The first watched value whose device and cached values differ; 1 and its map key then.
    int FindChangedProperty(std::u16string* name);
    std::u16string FindMatchingProfile();
    // 0 when a shown, available record equals the current settings.
    int IsCurrentSettingsNew();
    // Entry names of user profiles with a record, in order; with the filter
    // only those made for the default render endpoint.
    std::vector<std::u16string> CollectUserProfileNames(bool endpointFilter) const;
    // Takes every user entry off the list (the older flat layout's files are deleted).
    int RemoveUserProfileEntries(int refresh);

    const std::u16string& GetSelectedEntry() const { return m_strSelected; }
    CxSkinCtrl* GetEntry(const std::u16string& name) const;
    const ProfileRecord* GetRecord(const std::u16string& name) const;
    std::vector<std::u16string> GetEntryNames() const;
    int IsListLoaded() const { return m_nListLoaded; }

private:
    // ---- IProfileControllerListener --------------------------------------------------------
    void OnLoaded(IXmlObject* root) override;
    void OnError(std::u16string) override {}

    void LoadProfileRecord(const std::u16string& path, bool factory);
    void LayoutEntries();
    void PlaceEntry(CxSkinCtrl* button, int pitch, int offset, int bit, bool hasRender, int* counter);
    void RefreshAvailability();
    void FillValueCache();
    // Builds the entry's markup under parent; the button, or null.
    CxSkinCtrl* BuildEntry(const std::u16string& path, IxSkinObject* parent, const RECT& placement,
                           const std::u16string& name);
    // Detaches and destroys the entry's button and drops its record.
    void RemoveEntry(const std::u16string& name);
    void ShowAddProfileDialog(const std::u16string& markup);
    void ShowDeleteProfileDialog(const std::u16string& markup);
    // Sets up and runs a profile dialog; its end code.
    int RunProfileDialog(CUIDialog& dialog, const std::u16string& markup);
    CxSkinPanel* ListPanel();
    int DefaultRenderType();
    void RefreshMainWindow();
    void StopVirtualRooms();

    std::map<std::u16string, CxSkinCtrl*> m_entries;  // not owned: the list panel's children
    std::map<std::u16string, std::unique_ptr<ProfileRecord>> m_records;
    std::u16string m_strPendingEntry;
    int m_nAvailabilityPending = 1;
    std::u16string m_strSelected;
    bool m_bApplyAll = false;
    int m_nListLoaded = 0;
    IxSkinObject* m_pSavedParent = nullptr;
    RECT m_savedPlacement{0, 0, 0, 0};
    int m_nLastLoadResult = 0;
    CProfileReader m_reader;
};
