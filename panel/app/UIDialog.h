// CUIDialog: the application's skinned dialog. It loads its look from one
// markup file when it initialises (cancelling itself when that fails),
// keeps a small parameter map and a string list for its handler, joins the main window's
// list of open child dialogs while it is open, and handles the private
// messages any skinned dialog gets: 1125 (refresh a handler), 1126 and
// 1133 (redraw a control). Their wParam is looked up in this dialog's tree
// before any use; anything else is dropped.
//
// Templates: 102 the main window, 200 the message box, 201 every other
// skinned dialog and the tray pop-ups; all are empty (the markup gives
// size, look and controls).
#pragma once

#include "app/DialogTemplates.h"
#include "skin/SkinDialog.h"

#include <map>
#include <string>
#include <vector>

class CUIDialog : public CxSkinDialog {
    DECLARE_DYNAMIC(CUIDialog)
public:
    CUIDialog(UINT templateId, CWnd* parent);
    ~CUIDialog() override;

    void SetMarkupPath(const std::u16string& path) { m_strMarkupPath = path; }
    const std::u16string& GetMarkupPath() const { return m_strMarkupPath; }

    void ClearParams() { m_Params.clear(); }
    void SetParam(const std::u16string& key, const std::u16string& value) { m_Params[key] = value; }
    std::u16string GetParam(const std::u16string& key) const;
    // Texts the opener hands to the dialog's handler (the profile dialogs:
    // the endpoint's user profile entries).
    void SetStringList(std::vector<std::u16string> list) { m_StringList = std::move(list); }
    const std::vector<std::u16string>& GetStringList() const { return m_StringList; }

    // Hides and shows the visible window again without activating, moving
    // or reordering it, then redraws it whole (after display changes).
    virtual void Reshow();
    // Removes every pending message of that number for this window from
    // this thread's queue, then posts it: at most one waits at a time.
    BOOL PostUniqueMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // The handler attached somewhere in this dialog's tree (the dialog's
    // own included) at that address; null for anything else.
    IHandler* FindAttachedHandler(WPARAM candidate);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // Redraws the attached skin control at that address, if it is one.
    void RedrawAttachedControl(WPARAM candidate);

private:
    std::u16string m_strMarkupPath;
    std::map<std::u16string, std::u16string> m_Params;
    std::vector<std::u16string> m_StringList;
};

// Registers the three empty templates (102, 200, 201).
void RegisterAppDialogTemplates();
