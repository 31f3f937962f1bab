// CInfoHandler: the information dialog ("DialogInfo": versions, the logos
// of the device's effect features, the link, legal and detail buttons) and
// its detail window ("DialogInfo_DetailWindow": the program's modules from
// Information.info, one row of "item", "itemVer" and "itemDate" each, in
// the scrolling "PanelDetailList").
//
// Logos: a row is shown when the endpoint's feature is supported (capture
// rows ask "MicIn", the others the speaker device, else the default render
// device; "ASIO" is the ASIO support itself); a group whose members are all
// shown shows its own logo instead. The shown flags start afresh at every
// opening. Up to five logos make one centred line at the canvas bottom;
// more stack in lines of five from one margin, at most fifteen.
#pragma once

#include "app/BaseHandler.h"
#include "app/PanelTables.h"
#include "win32/windef.h"
#include "win32/winuser.h"

#include <array>
#include <string>
#include <vector>

inline constexpr size_t kLogoCount = std::size(EffectLogoTable);
using LogoFlags = std::array<bool, kLogoCount>;

// The group rule applied to the shown flags.
void ApplyLogoGroups(LogoFlags& shown);
struct LogoPlace {
    size_t row;
    POINT at;  // canvas coordinates
};
// Where the shown logos go on a canvas of W x H with logos of w x h.
std::vector<LogoPlace> PlaceLogos(const LogoFlags& shown, int canvasWidth, int canvasHeight, int logoWidth,
                                  int logoHeight);

// Three texts per module line (name, version, date; a missing version or
// date is empty); a line longer than 255 characters is skipped and reading
// goes on. Empty when the file cannot be read.
std::vector<std::u16string> ReadInformationFile(const std::u16string& path);
// The detail list's scroll range for rows of that height.
int DetailScrollRange(int rows, int rowHeight);

class CInfoHandler : public CBaseHandler {
public:
    static constexpr const char16_t* kPanelVersion = u"1.0.2";
    // role 1: the information window; 0: the detail window.
    explicit CInfoHandler(int role);

    void Refresh() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;

    void FillInformation();
    void FillDetails();
    void LayoutLogos();
    void ShowDetailWindow();
    virtual void ShowLegal();
    void CloseCancel() { EndOwnerDialog(IDCANCEL); }
    void CloseOk() { EndOwnerDialog(IDOK); }

    const LogoFlags& ShownLogos() const { return m_Shown; }
    const std::vector<std::u16string>& ModuleTexts() const { return m_Modules; }

private:
    void RunChildDialog(const char16_t* name);
    void ScrollDetails(bool forward);
    void UpdateArrows();
    void OpenLink();

    int m_nRole;
    int m_nScrollPos = 0;
    std::vector<std::u16string> m_Modules;
    LogoFlags m_Shown{};
};
