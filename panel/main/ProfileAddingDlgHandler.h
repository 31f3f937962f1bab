// CProfileAddingDlgHandler ("Dialog_AddProFile"): the add-profile dialog.
// It takes a name and a description and saves the default render
// endpoint's current settings as the user profile "<name>.profile" and
// "<name>.cml" in that endpoint's folder. The dialog's string list holds
// the entry names the endpoint already uses; its results go back through
// the parameters "AddingFile" and "DescriptionName" and the end code
// (6 saved, 7 not).
#pragma once

#include "app/BaseHandler.h"

class CProfileAddingDlgHandler : public CBaseHandler {
public:
    CProfileAddingDlgHandler() : CBaseHandler(u"Dialog_AddProFile") {}

    void Refresh() override;
    BOOL OnClick(const std::u16string& name) override;

    // Sets the dialog's parameters and writes both files; false when either
    // could not be written (nothing is left behind then).
    bool SaveProfile(const std::u16string& name, const std::u16string& description);

private:
    void OnSave();
};
