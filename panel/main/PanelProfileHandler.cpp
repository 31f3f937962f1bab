// CPanelProfileHandler: the list (loading, layout, scrolling, clicks) and
// the selection.
#include "main/PanelProfileHandler.h"

#include "app/AppServices.h"
#include "app/DriverInstanceInterface.h"
#include "app/EndpointNames.h"
#include "app/PrivateMessage.h"
#include "main/ControlTable.h"
#include "main/ProfileEntries.h"
#include "main/ProfileFolders.h"
#include "markup/CmlController.h"
#include "markup/elements/CmlCanvas.h"
#include "skin/SkinPanel.h"
#include "skin/SkinRadioButton.h"

#include <algorithm>

namespace {

// The render endpoints that keep user profiles, in listing order.
constexpr int kProfileEndpoints[] = {kEndpointSpeaker, kEndpointHeadPhone, kEndpointSpdifOut, kEndpointSpeakerQuarter};

// Windows does not allow a star in a file name, so a user entry named after its file cannot be
// taken for a factory one.
bool IsFactoryEntry(const std::u16string& name) { return name.find(u'*') != std::u16string::npos; }

}  // namespace

CPanelProfileHandler::CPanelProfileHandler()
    : CBaseHandler(u"PanelProfile"), m_reader(*GetDriverInstance(), [this] {
          // The window is tested when the callback runs, not when it is made, because the handler
          // may have no window at that time.
          if (m_pWindow != nullptr)
              m_pWindow->PostMessageToOwner(PrivateMessage::AudioDevicesChanged, 0, 0);
      })
{
}

CPanelProfileHandler::~CPanelProfileHandler() = default;

// Looked up anew on each call; null if the markup has no such control or it is not a panel, so
// callers have to check.
CxSkinPanel* CPanelProfileHandler::ListPanel() { return dynamic_cast<CxSkinPanel*>(FindControl(u"PanelProfileList")); }

int CPanelProfileHandler::DefaultRenderType()
{
    IDriverInstance& driver = *GetDriverInstance();
    return driver.EndpointTypeFromName(driver.GetDefaultRenderName());
}

CxSkinCtrl* CPanelProfileHandler::GetEntry(const std::u16string& name) const
{
    auto found = m_entries.find(name);
    return found != m_entries.end() ? found->second : nullptr;
}

const ProfileRecord* CPanelProfileHandler::GetRecord(const std::u16string& name) const
{
    auto found = m_records.find(name);
    return found != m_records.end() ? found->second.get() : nullptr;
}

// Returns copies, so a caller may remove entries while walking the result.
std::vector<std::u16string> CPanelProfileHandler::GetEntryNames() const
{
    std::vector<std::u16string> names;
    for (const auto& entry : m_entries)
        names.push_back(entry.first);
    return names;
}

// ---- Loading ----------------------------------------------------------------------------------

void CPanelProfileHandler::LoadProfileList(IxSkinObject* host, const RECT& rect)
{
    // Host and rectangle are kept even if the function returns just below. With no device present
    // nothing is loaded, and a later Refresh tries again with the same placement.
    m_pSavedParent = host;
    m_savedPlacement = rect;
    IDriverInstance& driver = *GetDriverInstance();
    if (m_nListLoaded || driver.GetDeviceCount() == 0)
        return;
    const std::u16string factory = AppServices().ExeFolder() + u"profile\\";
    const std::u16string data = AppServices().DataFolder();
    // Factory profiles come first, then the user profiles of each endpoint, then the user-defined
    // entry. Under equal names the button added first stays.
    AddUserDefineEntries(factory + u"default\\*.cml", host, rect, 1, 1);
    for (int type : kProfileEndpoints) {
        const std::u16string endpoint = driver.EndpointTypeName(type);
        // Endpoints in any other state are skipped, so neither their folder is created nor their
        // profiles loaded.
        if (driver.GetEndpointState(endpoint) != 1)
            continue;
        EnsureProfileFolder(data, endpoint);
        AddUserDefineEntries(ProfileFolder(data, endpoint) + u"*.cml", host, rect, 1, 0);
    }
    AddUserDefineEntries(factory + u"*.cml", host, rect, 0, 0);
    // Takes the values of this moment as the baseline for later change checks.
    FillValueCache();
    m_nListLoaded = 1;
    // The check whether a profile fits the device is put off until UpdateSelection needs it; the
    // empty selection set below is what makes it look for a match.
    m_nAvailabilityPending = 1;
    m_strSelected.clear();
}

// Builds the button from its markup inside parent and gives it the entry name, by which clicks and
// the layout find it again. Returns null if the controller, the element or a matching control is
// missing.
CxSkinCtrl* CPanelProfileHandler::BuildEntry(const std::u16string& path, IxSkinObject* parent, const RECT& placement,
                                             const std::u16string& name)
{
    ICmlController* controller = AppServices().MarkupController();
    ICmlObject* element = parent != nullptr ? CCmlCanvas::Create(parent) : nullptr;
    if (controller == nullptr || element == nullptr) {
        if (element != nullptr)
            element->Release();
        return nullptr;
    }
    IxSkinObject* built = controller->LoadInto(path.c_str(), element, placement);
    // The element is needed only as the target of the load; both ways out of the function release
    // it.
    element->Release();
    auto* button = dynamic_cast<CxSkinCtrl*>(built);
    if (button != nullptr)
        button->SetName(name);
    return button;
}

// With profileFiles 1 each file becomes an entry of its own and its companion file is loaded as
// the record. With 0 each file gets the user-defined name and no record, so only the first such
// button is kept. factory decides which form of name ProfileEntryName gives.
void CPanelProfileHandler::AddUserDefineEntries(const std::u16string& pattern, IxSkinObject* parent,
                                                const RECT& placement, int profileFiles, int factory)
{
    const std::vector<std::u16string> excluded = {AppServices().ExeFolder() + u"profile\\UserDefineFormwork.cml"};
    std::vector<std::u16string> files;
    AppendProfileFiles(pattern, excluded, profileFiles == 1, files);
    for (const std::u16string& path : files) {
        const std::u16string name = profileFiles == 1 ? ProfileEntryName(path, factory == 1) : kUserDefineEntry;
        if (CxSkinCtrl* button = BuildEntry(path, parent, placement, name)) {
            // Entries saved by older builds carry no Text: they show the
            // name they were saved under (their file's base name), as the
            // entries saved now do. The file is left as it is.
            if (profileFiles == 1 && factory != 1 && button->GetText().empty())
                button->SetText(ProfileBaseName(path));
            if (!m_entries.emplace(name, button).second) {
                // The entry of that name stays; a second button would only
                // lie unlisted over the row.
                if (CLayerWnd* owner = button->GetParentElement())
                    owner->RemoveChild(button);
                button->DestroyChildren();
                delete button;
            }
        }
        const std::u16string companion = ProfileFileOfCml(path);
        if (profileFiles == 1 && !companion.empty())
            LoadProfileRecord(companion, factory == 1);
    }
}

// The entry name travels to OnLoaded in a member, since the callback receives only the document.
// The controller is a shared instance, so this object is its listener just for the length of the
// load, and the name is cleared afterwards even if nothing was delivered.
void CPanelProfileHandler::LoadProfileRecord(const std::u16string& path, bool factory)
{
    m_strPendingEntry = ProfileEntryName(path, factory);
    IProfileController* control = CProfileControl::GetInstance();
    control->SetListener(this);
    m_nLastLoadResult = control->Load(path.c_str());
    control->SetListener(nullptr);
    m_strPendingEntry.clear();
}

// Takes over the document in one of three ways: apply it and release it, release it because no
// entry is waiting, or hand it to a new record. A null document changes nothing, so an earlier
// record of that name survives a failed load.
void CPanelProfileHandler::OnLoaded(IXmlObject* root)
{
    if (root == nullptr)
        return;
    if (m_bApplyAll) {
        m_reader.SetMainHandler(GetMainHandler());
        m_reader.Apply(root, true);
        root->Release();
        m_bApplyAll = false;
        return;
    }
    if (m_strPendingEntry.empty()) {
        root->Release();
        return;
    }
    m_records.erase(m_strPendingEntry);
    auto record = std::make_unique<ProfileRecord>();
    // Not released here: the record keeps the document, because ApplyProfile and the availability
    // check use it later.
    record->document = root;
    m_reader.Collect(root, *record);
    m_records[m_strPendingEntry] = std::move(record);
    m_strPendingEntry.clear();
}

// ---- Layout and refresh ---------------------------------------------------------------------------

void CPanelProfileHandler::PlaceEntry(CxSkinCtrl* button, int pitch, int offset, int bit, bool hasRender, int* counter)
{
    // A button needs to be enabled and a default render endpoint must exist; otherwise it is
    // hidden and takes up no place in the row.
    const BOOL visible = button->IsEnabled(TRUE) && hasRender ? TRUE : FALSE;
    button->SetVisible(visible, FALSE);
    if (!visible)
        return;
    auto found = m_records.find(button->GetName());
    if (found == m_records.end()) {
        button->SetVisible(FALSE, FALSE);
        return;
    }
    ProfileRecord& record = *found->second;
    // The profile must cover the default endpoint. shown records the outcome for Refresh,
    // UpdateSelection and IsCurrentSettingsNew.
    if (record.endpointMask & bit) {
        record.shown = 1;
        // With a pitch of 80, an offset of 40 and two entries already placed, the button goes to x
        // = 120. The counter grows only here, so hidden entries leave no gaps.
        button->MoveTo(pitch * *counter - offset, button->GetPosition().y);
        ++*counter;
    } else {
        button->SetVisible(FALSE, FALSE);
        record.shown = 0;
    }
}

// Places the entries in a single row, one scroll step apart and shifted by the scroll position.
// Without a list panel pitch and offset are 0.
void CPanelProfileHandler::LayoutEntries()
{
    CxSkinPanel* list = ListPanel();
    const int pitch = list != nullptr ? list->GetScrollStep(FALSE) : 0;
    const int offset = list != nullptr ? list->GetScrollPos(FALSE) : 0;
    IDriverInstance& driver = *GetDriverInstance();
    const std::u16string render = driver.GetDefaultRenderName();
    const int bit = EndpointMaskFromType(driver.EndpointTypeFromName(render));
    int counter = 0;
    // The first pass places the factory entries, the second the user's, so the two groups never
    // mix.
    for (const bool factoryPass : {true, false}) {
        for (const auto& [name, button] : m_entries) {
            if (IsFactoryEntry(name) == factoryPass && name != kUserDefineEntry)
                PlaceEntry(button, pitch, offset, bit, !render.empty(), &counter);
        }
    }
    // The user-defined entry takes the first free place after all the others: with three shown, a
    // pitch of 80 and no scrolling, x = 240.
    if (CxSkinCtrl* userDefined = GetEntry(kUserDefineEntry))
        userDefined->MoveTo(pitch * counter - offset, userDefined->GetPosition().y);
}

// Order matters here: load, lay out, measure the row, set the scroll range, then update arrows and
// selection. Each step uses what the one before has set.
void CPanelProfileHandler::Refresh()
{
    // The flag stays 0 as long as no device is present, so each refresh tries the load again.
    if (!m_nListLoaded) {
        // Before the embed has handed its parent over, the list panel is it.
        IxSkinObject* parent = m_pSavedParent;
        if (parent == nullptr)
            parent = ListPanel();
        LoadProfileList(parent, m_savedPlacement);
    }
    LayoutEntries();
    RECT row{0, 0, 0, 0};
    for (const auto& [name, button] : m_entries) {
        const ProfileRecord* record = GetRecord(name);
        // Hidden profiles do not widen the row. The user-defined entry has no record and therefore
        // counts.
        if (record != nullptr && !record->shown)
            continue;
        RECT rect;
        button->GetRect(&rect);
        if (::IsRectEmpty(&row))
            row = rect;
        else
            ::UnionRect(&row, &row, &rect);
    }
    if (CxSkinPanel* list = ListPanel()) {
        RECT panel;
        list->GetRect(&panel);
        // The range is the width of the row minus that of the panel: a row from 10 to 510 in a
        // panel from 0 to 300 gives 0 + 510 - 300 - 10 = 200.
        list->SetScrollRange(panel.left + row.right - panel.right - row.left, FALSE);
        // If the row ends within the panel's width, an old scroll position would leave the entries
        // shifted, so it goes back to the start.
        if (row.right < panel.right - panel.left)
            list->SetScrollPos(0, FALSE, FALSE);
    }
    // The arrows read position and range in IsElementEnabled, so they are updated after both are
    // set.
    UpdateControl(u"ScrollLeft", FALSE);
    UpdateControl(u"ScrollRight", FALSE);
    // No redraw is asked for here, as the whole window is redrawn below.
    UpdateSelection(0);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

void CPanelProfileHandler::ClearSelectionAndRefresh()
{
    ClearSelection();
    Refresh();
}

void CPanelProfileHandler::Reload()
{
    ClearSelection();
    Refresh();
}

// ---- Scrolling and clicks -------------------------------------------------------------------------

BOOL CPanelProfileHandler::IsElementEnabled(const std::u16string& name)
{
    // Only the two arrows depend on a state; every other control stays enabled, and so do the
    // arrows if there is no list panel.
    if (name != u"ScrollLeft" && name != u"ScrollRight")
        return TRUE;
    CxSkinPanel* list = ListPanel();
    if (list == nullptr)
        return TRUE;
    const int position = list->GetScrollPos(FALSE);
    // At the start the left arrow is off, at the end the right one: with a range of 200, position
    // 200 enables only the left.
    return (name == u"ScrollLeft" ? position != 0 : position < list->GetScrollRange(FALSE)) ? TRUE : FALSE;
}

// Both arguments are ignored, which lets OnClick call it with placeholders after moving the list.
void CPanelProfileHandler::OnScroll(BOOL, int)
{
    UpdateControl(u"ScrollLeft", TRUE);
    UpdateControl(u"ScrollRight", TRUE);
}

// TRUE means the name belongs to this handler, even if the action itself did nothing, as with a
// click on the entry already selected. FALSE is left for names it does not know.
BOOL CPanelProfileHandler::OnClick(const std::u16string& name)
{
    if (name == u"ScrollLeft" || name == u"ScrollRight") {
        if (CxSkinPanel* list = ListPanel()) {
            if (name == u"ScrollLeft")
                list->ScrollBack(FALSE);
            else
                list->ScrollForward(FALSE);
        }
        OnScroll(FALSE, 0);
        return TRUE;
    }
    if (m_entries.count(name)) {
        ApplyProfile(name);
        return TRUE;
    }
    if (name == u"AddProfile") {
        AddProfile();
        return TRUE;
    }
    if (name == u"DeleteProfile") {
        DeleteProfile();
        return TRUE;
    }
    return FALSE;
}

// ---- Selection ---------------------------------------------------------------------------------------

void CPanelProfileHandler::RefreshAvailability()
{
    // Runs once after each load of the list; later calls return at once until the flag is set
    // again.
    if (!m_nAvailabilityPending)
        return;
    for (auto& [name, record] : m_records) {
        record->available = m_reader.IsProfileApplicable(record->document, name);
        // The button is enabled to match the record. Since PlaceEntry hides disabled buttons,
        // profiles that do not apply drop out of the row at the next layout.
        if (CxSkinCtrl* button = GetEntry(name))
            button->SetEnabled(record->available ? TRUE : FALSE, FALSE);
    }
    m_nAvailabilityPending = 0;
}

// Returns the first record that matches the device's settings. If none does, it gives the
// user-defined selection, whose button is listed under kUserDefineEntry.
std::u16string CPanelProfileHandler::FindMatchingProfile()
{
    for (const auto& [name, record] : m_records) {
        if (m_reader.MatchesCurrentSettings(*record))
            return name;
    }
    return kUserDefinedSelection;
}

// Brings the selected button in line with m_strSelected, looking for a match first if there is no
// usable selection. With redraw 0 the caller has to redraw.
void CPanelProfileHandler::UpdateSelection(int redraw)
{
    auto* userDefined = dynamic_cast<CxSkinRadioButton*>(GetEntry(kUserDefineEntry));
    if (userDefined != nullptr)
        userDefined->CancelPress();
    const ProfileRecord* record = GetRecord(m_strSelected);
    // A search is needed if nothing is selected yet or the layout has hidden the selected profile,
    // as happens when the default endpoint changes to one it does not cover. Availability is
    // settled before the search.
    if (m_strSelected.empty() || (record != nullptr && !record->shown)) {
        RefreshAvailability();
        m_strSelected = FindMatchingProfile();
    }
    if (m_strSelected != kUserDefinedSelection) {
        if (auto* button = dynamic_cast<CxSkinRadioButton*>(GetEntry(m_strSelected)))
            button->Select(FALSE);
    } else if (userDefined != nullptr) {
        userDefined->Select(FALSE);
    }
    if (redraw && m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

// Lists the records that are not factory ones. With endpointFilter set, a profile must also cover
// the default endpoint; without it, the user profiles of all endpoints are returned.
std::vector<std::u16string> CPanelProfileHandler::CollectUserProfileNames(bool endpointFilter) const
{
    IDriverInstance& driver = *GetDriverInstance();
    const int bit = EndpointMaskFromType(driver.EndpointTypeFromName(driver.GetDefaultRenderName()));
    std::vector<std::u16string> names;
    for (const auto& [name, record] : m_records) {
        if (IsFactoryEntry(name) || (endpointFilter && !(record->endpointMask & bit)))
            continue;
        names.push_back(name);
    }
    return names;
}
