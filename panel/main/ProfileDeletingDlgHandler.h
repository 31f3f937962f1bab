// CProfileDeletingDlgHandler ("Dialog_DelProFile"): the delete-profile
// dialog. Its combo box "DelProfileBox" lists the default render
// endpoint's user profiles that the panel lists (the dialog's string
// list); each confirmed deletion removes both files and is reported in
// the parameters "0", "1", ... with the count in "DeletingFileCount".
#pragma once

#include "app/BaseHandler.h"
#include "markup/ProfileControl.h"

#include <string>
#include <vector>

class CxSkinComboBox;

class CProfileDeletingDlgHandler : public CBaseHandler, private IProfileControllerListener {
public:
    CProfileDeletingDlgHandler() : CBaseHandler(u"Dialog_DelProFile") {}

    void Refresh() override;
    void OnSelectionChanged(const std::u16string& name, int index) override;
    BOOL OnClick(const std::u16string& name) override;

    // The description (the entry's Tooltip) of the item value "<name>.profile".
    void ShowDescription(const std::u16string& value, BOOL redraw);

    const std::vector<std::u16string>& GetFiles() const { return m_files; }
    int GetDeletedCount() const { return m_nDeleted; }

private:
    void OnLoaded(IXmlObject* root) override;
    void OnError(std::u16string) override {}
    void FillList();
    void DeleteSelected();
    CxSkinComboBox* Box();
    std::u16string EndpointFolder();

    std::vector<std::u16string> m_files;
    int m_nDeleted = 0;
    int m_nSelected = 0;
};
