// IProfilePanel: what the main window asks of the profile panel's handler
// ("PanelProfile"). The profile panel's handler implements it; the main
// window finds it on the handler attached to the "PanelProfile" element
// (ProfilePanelFrom), so every step that needs it is skipped while no
// such handler is attached.
#pragma once

#include <string>

class IHandler;

class IProfilePanel {
public:
    // Clears the selected entry and refreshes the list.
    virtual void ClearSelectionAndRefresh() = 0;
    // Re-reads the profiles from disk.
    virtual void Reload() = 0;
    // Decides again which profile matches the device when the selection is
    // open, and selects its button (redraw 1 redraws the panel).
    virtual void SelectMatchingProfile(int redraw) = 0;
    virtual void SetPendingUpdate(int pending) = 0;
    // 1 when the key ("Endpoint.Key") is one a profile holds.
    virtual int IsProfileKey(const std::u16string& key) = 0;
    // 1 when a watched value changed; key receives it.
    virtual int PollProfileChanged(std::u16string* key) = 0;
    // Applies the factory default profile; 1 when it was applied.
    virtual int ApplyFactoryDefault() = 0;

protected:
    ~IProfilePanel() = default;
};

IProfilePanel* ProfilePanelFrom(IHandler* handler);
