// ICmlHost: what the markup elements need of the application, which links
// them (so they cannot link it). The application installs its host with
// SetCmlHost before it creates the markup controller and keeps it installed
// while markup loads; tests install a fake. Until one is installed a default
// host serves: no handlers, texts and paths as they stand, 96 DPI, no main
// dialog, and the two special embeds do nothing.
#pragma once

#include "base/wintypes.h"
#include "win32/windef.h"

#include <string>

class CxSkinDialog;
class IHandler;
class IxSkinObject;

class ICmlHost {
public:
    // A new handler for a window or panel name, owned by the caller; null
    // for a name the factory does not know.
    virtual IHandler* CreateHandlerByName(const std::u16string& name) = 0;
    // The language text of a key; any other text as it stands.
    virtual std::u16string TranslateText(const std::u16string& text) = 0;
    // A markup path made absolute against the skin folder.
    virtual std::u16string ResolveSkinPath(const std::u16string& path) = 0;
    // The skin folder, ending with a backslash.
    virtual std::u16string GetSkinFolder() = 0;
    // The toolkit's copy of the screen's DPI (96 until the main dialog reads it).
    virtual int GetSystemDpi() = 0;
    // The application's main dialog; null before it exists.
    virtual CxSkinDialog* GetMainDialog() = 0;
    // The "FrameContent" embed: the main window's handler shows its start
    // panel in rect (host coordinates). The host acts only when handler is
    // of the main window's handler class, and does nothing otherwise.
    virtual void ShowStartPanel(IHandler* handler, IxSkinObject* host, const RECT& rect) = 0;
    // The "PanelProfileListContent" embed: the profile panel's handler
    // builds the profile list in rect of host. The host acts only when
    // handler is of the profile panel's handler class.
    virtual void LoadProfileList(IHandler* handler, IxSkinObject* host, const RECT& rect) = 0;

protected:
    ~ICmlHost() = default;
};

// Installs the host (not owned); null goes back to the default host.
void SetCmlHost(ICmlHost* host);
// The installed host, else the default one.
ICmlHost& CmlHost();
