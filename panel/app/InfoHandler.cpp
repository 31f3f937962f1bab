/*
 * Fills the information dialog and its detail windows and answers their buttons; the role given at
 * construction decides which of the two a handler is. The information role asks the driver for
 * texts and supported features, then lays out the matching logos at the bottom of a canvas. The
 * detail role reads module lines from a file beside the program and clones three template controls
 * into a scrollable list. The flags of the logos, the module texts and the scroll position are
 * kept in members, and the arrow buttons follow the scroll position. The free functions do the
 * parsing and the layout arithmetic without touching any control.
 */
#include "app/InfoHandler.h"

#include "app/AppServices.h"
#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/UIDialog.h"
#include "skin/FormatString.h"
#include "skin/LayerWnd.h"
#include "skin/SkinCtrl.h"
#include "skin/SkinPanel.h"
#include "win32/shellapi.h"
#include "win32/winbase.h"
#include "win32/winuser.h"

#include <algorithm>
#include <string>

namespace {

// Counted in bytes of the file, after the line ending has been removed.
constexpr size_t kMaxLineChars = 255;
constexpr int kLogoGap = 2;
constexpr int kLogosPerLine = 5;
constexpr int kMaxLogoLines = 3;
constexpr int kMinRowHeight = 16;
constexpr int kSmallRowHeight = 15;
// A size in bytes, as the driver call takes it; the buffer declared from it holds 256 two-byte
// characters.
constexpr int kTextBytes = 512;

std::u16string FromAnsi(const std::string& text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered before the
    // call.
    if (text.empty())
        return {};
    // The first call only measures and the second converts. As the length is given explicitly, no
    // terminator is counted and the string gets exactly the converted characters.
    const int chars = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(chars, 0)), u'\0');
    if (chars > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), chars);
    return wide;
}

// The quoted text after key at or after from; npos when there is none.
// end receives the position after the closing quote.
bool QuotedAfter(const std::string& line, const char* key, size_t from, std::string* value, size_t* end)
{
    const size_t at = line.find(key, from);
    if (at == std::string::npos)
        return false;
    // The key must include the opening quote, so the value starts right behind it. With the key
    // Version=" and the text Version="1.2", the value is 1.2 and end lies after the last quote. On
    // failure neither output is written.
    const size_t open = at + std::char_traits<char>::length(key);
    const size_t close = line.find('"', open);
    if (close == std::string::npos)
        return false;
    *value = line.substr(open, close - open);
    *end = close + 1;
    return true;
}

// Adds exactly three texts for a module line and none for any other line; FillDetails relies on
// this when it divides by three. A missing version or date is added as an empty text so that the
// columns stay aligned.
void AppendModule(const std::string& line, std::vector<std::u16string>* texts)
{
    std::string name, version, date;
    size_t end = 0;
    if (line.size() <= 13 || !QuotedAfter(line, "<Module Name=\"", 0, &name, &end))
        return;
    // Each search starts behind the previous value, so the attributes are found only in the order
    // name, version, date. Without a version the date search starts right behind the name.
    size_t after = end;
    if (QuotedAfter(line, "Version=\"", after, &version, &end))
        after = end;
    QuotedAfter(line, "ModifiedDate=\"", after, &date, &end);
    texts->push_back(FromAnsi(name));
    texts->push_back(FromAnsi(version));
    texts->push_back(FromAnsi(date));
}

}  // namespace

// Replaces a complete run of logos by the one logo of its group. The flags are changed in place,
// so a later group sees the result of the earlier ones and the order of the groups can matter. An
// incomplete run is left as it is.
void ApplyLogoGroups(LogoFlags& shown)
{
    for (const EffectLogoGroup& group : EffectLogoGroups) {
        bool all = true;
        for (int row = group.first; row <= group.last; ++row)
            all = all && shown[static_cast<size_t>(row)];
        if (!all)
            continue;
        // The group's logo is set before its members are cleared, so it must lie outside first to
        // last, or the loop below would switch it off again.
        shown[static_cast<size_t>(group.logo)] = true;
        for (int row = group.first; row <= group.last; ++row)
            shown[static_cast<size_t>(row)] = false;
    }
}

// Gives positions in table order, with the lowest line touching the bottom of the canvas. Up to
// five logos are centred on one line; more are set in lines of five that start at a common left
// margin.
std::vector<LogoPlace> PlaceLogos(const LogoFlags& shown, int canvasWidth, int canvasHeight, int logoWidth,
                                  int logoHeight)
{
    std::vector<size_t> rows;
    for (size_t row = 0; row < shown.size(); ++row)
        if (shown[row])
            rows.push_back(row);
    const int n = static_cast<int>(rows.size());
    std::vector<LogoPlace> places;
    const int step = logoWidth + kLogoGap;
    if (n == 0)
        return places;
    if (n <= kLogosPerLine) {
        // With a canvas 400 wide and logos 50 wide the step is 52, so three logos start at (400 -
        // 156) / 2 = 122 and stand at 122, 174 and 226.
        const int x = (canvasWidth - n * step) / 2;
        for (int k = 0; k < n; ++k)
            places.push_back({rows[static_cast<size_t>(k)], POINT{x + step * k, canvasHeight - logoHeight}});
        return places;
    }
    const int margin = (canvasWidth - kLogosPerLine * logoWidth - 2 * kLogosPerLine) / 2;
    // Six to ten logos take two lines and more take three. Past fifteen the loop below stops, and
    // the remaining logos get no place.
    const int lines = n <= 2 * kLogosPerLine ? 2 : kMaxLogoLines;
    for (int k = 0; k < std::min(n, kLogosPerLine * kMaxLogoLines); ++k) {
        const int line = k / kLogosPerLine;
        places.push_back({rows[static_cast<size_t>(k)],
                          POINT{margin + step * (k % kLogosPerLine), canvasHeight - (lines - line) * logoHeight}});
    }
    return places;
}

// A file that cannot be opened gives an empty list, the same answer as a file without module
// lines.
std::vector<std::u16string> ReadInformationFile(const std::u16string& path)
{
    std::vector<std::u16string> texts;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return texts;
    std::string content;
    char buffer[4096];
    DWORD got = 0;
    // The loop ends at the end of the file or at a read error; whatever was read until then is
    // still parsed.
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        content.append(buffer, got);
    CloseHandle(file);
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        // The last line may lack a newline. End is then the content size, and start moves past it,
        // which ends the loop.
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line too long for the reader is skipped, not the end of reading.
        if (line.size() <= kMaxLineChars)
            AppendModule(line, &texts);
        start = end + 1;
    }
    return texts;
}

// Each row takes its height plus 1, the same step by which FillDetails places the clones, so the
// two must change together. Ten rows of height 15 give 160 - 80 = 80.
int DetailScrollRange(int rows, int rowHeight) { return (rowHeight + 1) * rows - 80; }

// The role picks the name handed to the base class and is tested again in Refresh to choose what
// is filled.
CInfoHandler::CInfoHandler(int role) : CBaseHandler(role ? u"InfoHandler" : u"InfoDetailHandler"), m_nRole(role) {}

void CInfoHandler::Refresh()
{
    if (m_nRole)
        FillInformation();
    else
        FillDetails();
}

void CInfoHandler::FillInformation()
{
    IDriverInstance* driver = GetDriverInstance();
    for (const InformationKey& row : InformationKeyTable) {
        // A row without a query is passed over, and the text of its control is left alone.
        if (row.query[0] == u'\0')
            continue;
        std::u16string text;
        if (std::u16string(row.query) == u"GetDirectXVer") {
            text = driver->GetDirectXVersion();
        } else {
            // Declared inside the loop so that each row starts from zeros. When the driver reports
            // failure, text stays empty and the control is set to that empty text.
            WCHAR value[kTextBytes / sizeof(WCHAR)] = {};
            if (driver->GetProperty(row.query, value, kValueText, kTextBytes, nullptr, 0, 0, 1, 0) == 0)
                text = value;
        }
        if (CxSkinCtrl* control = FindControl(row.item))
            control->SetText(text);
    }
    if (CxSkinCtrl* version = FindControl(u"CPLVer"))
        version->SetText(kPanelVersion);
    // Without ASIO support the legal button is hidden; nothing in this handler shows it again.
    if (!driver->IsAsioSupported())
        if (CxSkinCtrl* legal = FindControl(u"BtnLegal"))
            legal->SetVisible(FALSE, FALSE);
    LayoutLogos();
    if (CLayerWnd* window = GetWindow())
        window->Redraw(FALSE);
}

void CInfoHandler::LayoutLogos()
{
    IDriverInstance* driver = GetDriverInstance();
    CxSkinCtrl* canvas = FindControl(u"LogoCanvas");
    CxSkinCtrl* sample = FindControl(u"LogoAmbient");
    // A missing canvas or sample counts as size 0, so the layout still runs. The size of the
    // LogoAmbient control stands for that of all logos.
    const int canvasWidth = canvas != nullptr ? canvas->GetWidth() : 0;
    const int canvasHeight = canvas != nullptr ? canvas->GetHeight() : 0;
    const int logoWidth = sample != nullptr ? sample->GetWidth() : 0;
    const int logoHeight = sample != nullptr ? sample->GetHeight() : 0;
    std::u16string render = driver->GetSpeakerDeviceName();
    if (render.empty())
        render = driver->GetDefaultRenderName();
    // Cleared on each run so that a group merged last time does not leave its flags behind.
    m_Shown = {};
    for (size_t row = 0; row < kLogoCount; ++row) {
        const EffectLogo& logo = EffectLogoTable[row];
        const std::u16string feature = logo.feature;
        if (feature == u"ASIO")
            m_Shown[row] = driver->IsAsioSupported() == 1;
        else
            m_Shown[row] = driver->IsFeatureSupported((logo.capture ? u"MicIn" : render) + feature) == 1;
    }
    // Merging has to follow the feature queries and precede the placement, so that members of a
    // merged group take up no room.
    ApplyLogoGroups(m_Shown);
    // All logos are hidden first and only the placed ones are shown again. This also hides those
    // merged into a group and those beyond the fifteen places.
    for (size_t row = 0; row < kLogoCount; ++row)
        if (CxSkinCtrl* control = FindControl(EffectLogoTable[row].element))
            control->SetVisible(FALSE, FALSE);
    for (const LogoPlace& place : PlaceLogos(m_Shown, canvasWidth, canvasHeight, logoWidth, logoHeight))
        if (CxSkinCtrl* control = FindControl(EffectLogoTable[place.row].element)) {
            control->MoveTo(place.at.x, place.at.y);
            control->SetVisible(TRUE, FALSE);
        }
}

void CInfoHandler::FillDetails()
{
    m_Modules = ReadInformationFile(AppServices().ExeFolder() + u"Information.info");
    CxSkinCtrl* templates[] = {FindControl(u"item"), FindControl(u"itemVer"), FindControl(u"itemDate")};
    // The list is built by cloning all three columns. If one template is missing, the others are
    // hidden, the arrows disabled, and no rows are made.
    const bool all = templates[0] != nullptr && templates[1] != nullptr && templates[2] != nullptr;
    if (!all) {
        for (CxSkinCtrl* control : templates)
            if (control != nullptr)
                control->SetVisible(FALSE, FALSE);
        for (const char16_t* arrow : {u"ArrowUp", u"ArrowDown"})
            if (CxSkinCtrl* control = FindControl(arrow))
                control->SetEnabled(FALSE, FALSE);
        if (CLayerWnd* window = GetWindow())
            window->Redraw(FALSE);
        return;
    }
    const int rows = static_cast<int>(m_Modules.size() / 3);
    // A first column lower than 16 counts as 15; then the tallest column decides. Heights of 12,
    // 14 and 18 give 15 first and 18 in the end.
    int rowHeight = templates[0]->GetHeight() < kMinRowHeight ? kSmallRowHeight : templates[0]->GetHeight();
    rowHeight = std::max({rowHeight, templates[1]->GetHeight(), templates[2]->GetHeight()});
    // The templates themselves serve as row 0, which is why cloning starts at row 1. With no
    // modules they keep the text they had.
    for (int column = 0; column < 3; ++column)
        if (rows > 0)
            templates[column]->SetText(m_Modules[static_cast<size_t>(column)]);
    for (int row = 1; row < rows; ++row)
        for (int column = 0; column < 3; ++column) {
            CxSkinCtrl* clone = templates[column]->Clone();
            // A clone that could not be made leaves only its own cell out; the other cells keep
            // their places.
            if (clone == nullptr)
                continue;
            // Created at the template's place under its parent, then moved down.
            templates[column]->CopyTo(clone);
            const POINT at = templates[column]->GetPosition();
            // Offsets are taken from the template and do not add up from clone to clone: with a
            // row height of 15, row 2 lies 32 below it. Its version text is at index 2 * 3 + 1 =
            // 7.
            clone->MoveTo(at.x, at.y + row * (rowHeight + 1));
            clone->SetText(m_Modules[static_cast<size_t>(row * 3 + column)]);
        }
    if (auto* list = dynamic_cast<CxSkinPanel*>(FindControl(u"PanelDetailList"))) {
        list->SetScrollRange(DetailScrollRange(rows, rowHeight), TRUE);
        // Puts the list at the position this handler last stored, so a refill does not change
        // where the user was.
        list->SetScrollPos(m_nScrollPos, TRUE, FALSE);
    }
    // Called after the range is set, because the state of the down arrow is worked out from the
    // range the list reports.
    UpdateArrows();
    if (CLayerWnd* window = GetWindow())
        window->Redraw(FALSE);
}

// Up depends on the stored position alone; down also needs the list, and is off without it. Other
// names are always enabled.
BOOL CInfoHandler::IsElementEnabled(const std::u16string& name)
{
    auto* list = dynamic_cast<CxSkinPanel*>(FindControl(u"PanelDetailList"));
    if (name == u"ArrowUp")
        return m_nScrollPos != 0;
    if (name == u"ArrowDown")
        return list != nullptr && m_nScrollPos < list->GetScrollRange(TRUE);
    return TRUE;
}

void CInfoHandler::UpdateArrows()
{
    for (const char16_t* arrow : {u"ArrowUp", u"ArrowDown"})
        if (CxSkinCtrl* control = FindControl(arrow))
            control->SetEnabled(IsElementEnabled(arrow), TRUE);
}

void CInfoHandler::ScrollDetails(bool forward)
{
    auto* list = dynamic_cast<CxSkinPanel*>(FindControl(u"PanelDetailList"));
    if (list == nullptr)
        return;
    if (forward)
        list->ScrollForward(TRUE);
    else
        list->ScrollBackward(TRUE);
    // The position is read back because the list decides how far a step goes; the arrows are then
    // updated from the new value.
    m_nScrollPos = list->GetScrollPos(TRUE);
    UpdateArrows();
}

// The name is both the markup file's name in the skin folder and, for the two names used here, a
// HandlerFactory name that gives a CInfoHandler with role 0. The dialog is a local object, so it
// exists only until DoModal returns.
void CInfoHandler::RunChildDialog(const char16_t* name)
{
    CWnd* owner = GetWindow() != nullptr ? GetWindow()->GetOwnerDialog() : nullptr;
    CUIDialog dialog(kPopupDialogTemplate, owner);
    dialog.SetMarkupPath(FormatString(u"%s%s.cml", AppServices().SkinFolder().c_str(), name));
    dialog.DoModal();
}

void CInfoHandler::ShowDetailWindow() { RunChildDialog(u"DialogInfo_DetailWindow"); }

void CInfoHandler::ShowLegal() { RunChildDialog(u"DialogInfo_Legal"); }

void CInfoHandler::OpenLink()
{
    CxSkinCtrl* button = FindControl(u"BtnUrl");
    const std::u16string tag = button != nullptr ? button->GetTag() : std::u16string();
    if (tag.empty())
        return;
    // Only web addresses are opened; anything else is logged and dropped.
    if (tag.rfind(u"http://", 0) != 0 && tag.rfind(u"https://", 0) != 0) {
        OutputDebugStringW((u"Mornvale: link not opened (not a web address): " + tag + u"\n").c_str());
        return;
    }
    ShellExecuteW(nullptr, u"open", tag.c_str(), nullptr, nullptr, SW_SHOW);
}

// Serves the buttons of both roles. TRUE means that the name is known, even if the action did
// nothing, as with a link button whose tag is empty; FALSE leaves the click unhandled. The exit
// buttons close with cancel and the close buttons with OK.
BOOL CInfoHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnUrl")
        OpenLink();
    else if (name == u"BtnExit" || name == u"DetailWindowExit")
        CloseCancel();
    else if (name == u"BtnClose" || name == u"DetailWindowClose")
        CloseOk();
    else if (name == u"BtnDetail")
        ShowDetailWindow();
    else if (name == u"BtnLegal")
        ShowLegal();
    else if (name == u"ArrowUp")
        ScrollDetails(false);
    else if (name == u"ArrowDown")
        ScrollDetails(true);
    else
        return FALSE;
    return TRUE;
}
