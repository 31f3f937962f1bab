// IHandler: the interface of every page handler, as the toolkit and the
// application see it. It is every listener of the toolkit at once, so a
// handler found above any control can serve that control's events; its own
// operations follow the panel listener's OnScroll.
#pragma once

#include "skin/SkinListeners.h"

class CLayerWnd;
struct DeviceRecord;

// Empty marker shared by every event listener.
class IEventListener {
protected:
    ~IEventListener() = default;
};

class IHandler : public IEventListener,
                 public IxSkinPanelListener,
                 public IxSkinButtonListener,
                 public IxSkinComboBoxListener,
                 public IxSkinTextBoxListener,
                 public IxSkinMenuListener,
                 public IPanelVirtualSpeakerListener,
                 public IxSkinSliderListener,
                 public ISoundPlayListener {
public:
    // A copy of the handler's name ("AGCHandler").
    virtual std::u16string GetName() = 0;
    // Reads the driver's values into the page's controls.
    virtual void Refresh() = 0;
    // A device value of the change kind changed (record null for most kinds).
    virtual void OnDeviceValueChanged(DeviceRecord* record, int kind) = 0;
    // The element at the top of the handler's markup; not owned.
    virtual void SetWindow(CLayerWnd* root) = 0;
    // Before the page is taken down.
    virtual void Deactivate() = 0;
    // TRUE keeps the page alive when the main window switches away.
    virtual BOOL IsPersistent() = 0;
    // Deletes the handler.
    virtual void Release() = 0;
    // TRUE when the driver's value moved away from the one the page saw.
    virtual BOOL PollChanged() = 0;
    virtual BOOL IsElementVisible(const std::u16string& name) = 0;
    virtual BOOL IsElementEnabled(const std::u16string& name) = 0;
    virtual ~IHandler() = default;
};
