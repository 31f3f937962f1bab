// The skin toolkit's gallery. A skinned dialog is built in code the way the
// markup layer builds one (setters, SetParent, then Create): a rounded
// window with a picture, a glowing title, a scrolling list of tiles with
// tooltips (one of two parts), a disabled tile, a turned, half transparent
// panel, a column of image buttons, a check box, a radio group, a repeat
// button, labels with border lines and a button that opens a popup menu
// with a submenu, a room of virtual speakers, a status/profile area that
// switches with a 3D flip or the show animation, and a row of a slider
// with its value tip and a gradient bar that follows it, a combo box and a
// text box.
//
//   mornvale-skin-gallery [--out FOLDER] [--script FILE] [--display]
//
// Headless (the default) it runs on the desktop's simulated clock and
// writes gallery.png; with --script each line of FILE is one step and a
// PNG per step is written (step-01.png ...). Script lines are those of the
// desktop's input scripts (move X Y, click left, wheel -120, key ESCAPE,
// ...) plus "cmove X Y" (a move to the dialog's client point), "sleep MS"
// (the clock moves on, timers and the room's rotation run), "onitem N" (a
// move to the middle of item N of the open menu), "onsubitem N" (of its
// open submenu), "rotate MODE" (the room: 0 free, 1 clockwise, 2
// counter-clockwise, 3 drag all), and "flip", "fade" or "zoom" followed by
// "profiles" or "status" (zoom: status only), which switch the area and
// also write every frame before the last (step-NN-frame-MM.png). With
// --display the desktop opens in an X window and the gallery runs until
// its "Close" tile is clicked.
#include "GalleryButtons.h"
#include "GalleryControls.h"
#include "GalleryHandler.h"
#include "GalleryInputs.h"
#include "GalleryMotion.h"
#include "GalleryPictures.h"

#include "base/wstring.h"
#include "mfc/Afx.h"
#include "skin/PanelVirtualSpeaker.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinDialog.h"
#include "skin/SkinDropList.h"
#include "skin/SkinMenuItem.h"
#include "skin/SkinPanel.h"
#include "skin/SkinTextBox.h"
#include "skin/SkinToolTip.h"
#include "win32/input.h"
#include "win32/screen.h"
#include "win32/sim.h"

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Gdiplus;
namespace fs = std::filesystem;

namespace {

constexpr UINT kGalleryTemplate = 7001;
constexpr UINT kMenuTemplate = 7002;
constexpr int kWidth = 640, kHeight = 620;
// The simulated PC's folder of the gallery's pictures.
constexpr const char16_t* kPictures = u"C:\\Gallery";
constexpr int kTileHeight = 40, kTileGap = 8;
// Posted by the room's listener after each rotation step.
constexpr UINT kRedrawRoom = WM_APP + 1;

// The room's speakers: where each one stands and what its tip says.
struct SpeakerSpec {
    float angle;
    float distance;
    const char16_t* tip;
};
const SpeakerSpec kSpeakers[CPanelVirtualSpeaker::kSpeakerCount] = {
    {0.0f, 0.8f, u"Centre"},           {-0.7853975f, 0.8f, u"Front left"}, {-2.3561926f, 0.8f, u"Back left"},
    {-1.570795f, 0.8f, u"Side left"},  {0.7853975f, 0.8f, u"Front right"}, {2.3561926f, 0.8f, u"Back right"},
    {1.570795f, 0.8f, u"Side right"},  {0.2617992f, 0.45f, u"Subwoofer"},
};

struct TileSpec {
    const char16_t* name;
    const char16_t* tip;
    ARGB fill;
};
const TileSpec kTiles[] = {
    {u"Volume", u"Volume\rDrag the slider to change the level", 0xFF2E6DB4},
    {u"Balance", u"Left and right", 0xFF2E8FB4},
    {u"Equaliser", u"Ten bands", 0xFF2EB48A},
    {u"Surround", u"Virtual speakers", 0xFF6BB42E},
    {u"Room", u"Room size and environment", 0xFFB4A42E},
    {u"Voice", u"Microphone effects", 0xFFB46B2E},
    {u"Disabled", u"Not available", 0xFFB42E4E},
    {u"Close", u"Ends the gallery", 0xFF8A2EB4},
};

// A left-to-right gradient, made in code.
Bitmap* GradientPicture(int width, int height, ARGB from, ARGB to)
{
    auto* picture = new Bitmap(width, height, PixelFormat32bppARGB);
    Graphics g(picture);
    LinearGradientBrush brush(Point(0, 0), Point(width, 0), Color(from), Color(to));
    g.FillRectangle(&brush, 0, 0, width, height);
    return picture;
}

// A picture of four bands, made in code.
Bitmap* BandsPicture(int width, int height)
{
    auto* picture = new Bitmap(width, height, PixelFormat32bppARGB);
    Graphics g(picture);
    const ARGB bands[4] = {0xFFE04040, 0xFF40C060, 0xFF4060E0, 0xFFF0F0F0};
    for (int i = 0; i < 4; ++i) {
        SolidBrush brush{Color(bands[i])};
        g.FillRectangle(&brush, i * width / 4, 0, width / 4 + 1, height);
    }
    return picture;
}

class CGalleryDialog : public CxSkinDialog {
public:
    explicit CGalleryDialog(std::u16string backdrop) : CxSkinDialog(kGalleryTemplate), m_backdrop(std::move(backdrop)) {}

    CxSkinPanel* list = nullptr;
    CxSkinPanel* turned = nullptr;
    CGalleryHandler* handler = nullptr;
    std::unique_ptr<CxSkinMenu> menu;
    CPanelVirtualSpeaker* room = nullptr;
    CxSkinPanel* status = nullptr;
    CxSkinPanel* profiles = nullptr;
    CGalleryTile* switchTile = nullptr;
    CGalleryFrameWatcher* watcher = nullptr;

    BOOL OnInitDialog() override
    {
        CxSkinDialog::OnInitDialog();
        SetName(u"Gallery");
        SetTitle(u"Mornvale skin gallery");
        SetSurfaceWidth(kWidth);
        SetSurfaceHeight(kHeight);
        SetCornerRadius(12);
        SetStretchMode(kStretchUniformToFill);
        SetBackgroundImage(m_backdrop);
        Create();

        auto* title = new CGalleryLabel;
        Place(title, 24, 8, kWidth - 40, 50);
        title->SetText(u"Mornvale skin gallery");
        title->SetFontSize(16);
        title->SetForeground(0xFFFFFFFF);
        title->SetParent(this);
        title->Create();

        list = new CxSkinPanel;
        Place(list, 20, 64, 180, 216);
        list->SetParent(this);
        list->Create();
        const int content = static_cast<int>(std::size(kTiles)) * (kTileHeight + kTileGap) + kTileGap;
        list->SetScrollRange(content - 216, TRUE);
        list->SetPageSize(kTileHeight + kTileGap, TRUE);
        int top = kTileGap;
        for (const TileSpec& spec : kTiles) {
            auto* tile = new CGalleryTile(spec.fill);
            Place(tile, 10, top, 160, kTileHeight);
            tile->SetName(spec.name);
            tile->SetText(spec.name);
            tile->SetToolTip(spec.tip);
            tile->SetForeground(0xFFFFFFFF);
            tile->SetFontSize(11);
            tile->SetParent(list);
            tile->Create();
            if (std::u16string(spec.name) == u"Disabled")
                tile->SetEnabled(FALSE, FALSE);
            top += kTileHeight + kTileGap;
        }

        turned = new CxSkinPanel;
        Place(turned, 236, 110, 150, 90);
        turned->SetBackgroundImage(BandsPicture(150, 90));
        turned->SetTransparency(50);
        turned->SetParent(this);
        turned->Create();
        turned->SetRotateAngle(20, FALSE);
        auto* caption = new CGalleryLabel;
        Place(caption, 10, 26, 140, 40);
        caption->SetText(u"Turned, 50 %");
        caption->SetFontSize(10);
        caption->SetForeground(0xFF101010);
        caption->glow = 0xFFFFFFFF;
        caption->SetParent(turned);
        caption->Create();

        handler = new CGalleryHandler;
        SetHandler(handler);
        AddButtonColumn(this, handler, kPictures, 420, 64);
        menu = MakeOutputMenu(this, kMenuTemplate, handler, kPictures);
        AddRoom();
        AddArea();
        AddInputRow(this, handler, kPictures, 20, 520);
        watcher = new CGalleryFrameWatcher;
        const RECT none{0, 0, 0, 0};
        watcher->Create(&none, this, 0);

        Redraw(TRUE);
        return TRUE;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kRedrawRoom && room != nullptr)
            room->Refresh();
        return CxSkinDialog::WindowProc(message, wParam, lParam);
    }

    // What a step left behind, for the step's line.
    std::string State()
    {
        std::string s;
        auto name = [](CLayerWnd* e) -> std::string {
            auto* ctrl = e != nullptr && e->IsKindOf(RUNTIME_CLASS(CxSkinCtrl)) ? static_cast<CxSkinCtrl*>(e) : nullptr;
            return ctrl != nullptr ? kx::WideToUtf8(ctrl->GetName()) : std::string("-");
        };
        s += "hovered " + name(GetHoveredElement()) + ", focus " + name(GetFocusElement());
        s += ", list at " + std::to_string(list->GetScrollPos(TRUE));
        s += std::string(", area ") + (profiles->IsVisible() ? "profiles" : "status");
        float angle = 0;
        room->GetSpeakerPosition(0, &angle, nullptr);
        s += ", room mode " + std::to_string(room->GetMode()) + ", centre speaker at " +
             std::to_string(static_cast<int>(std::lround(angle * 57.2958f))) + " degrees";
        CxSkinToolTip* tip = GetToolTip();
        if (tip != nullptr && tip->IsWindowVisible() && tip->GetCurrentTool() != nullptr)
        {
            std::string text = kx::WideToUtf8(tip->GetCurrentTool()->text);
            for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r'))
                text.replace(at, 1, " | ");
            s += ", tip \"" + text + "\"" + (tip->IsExpanded() ? " (second part)" : "");
        }
        if (CxSkinDropList* list = handler->environment->GetDropList();
            list->GetSafeHwnd() != nullptr && list->IsWindowVisible()) {
            s += ", list open (item " + std::to_string(list->GetHotIndex()) + ")";
            if (CxSkinToolTip* tip = list->GetToolTip(); tip != nullptr && tip->IsWindowVisible() && tip->GetCurrentTool())
                s += ", its tip \"" + kx::WideToUtf8(tip->GetCurrentTool()->text) + "\"";
        }
        if (handler->profile->IsFocused())
            s += ", typing \"" + kx::WideToUtf8(handler->profile->GetEditText()) + "\"";
        if (menu != nullptr && menu->IsWindowVisible()) {
            s += ", menu open (item " + std::to_string(menu->GetHoverIndex()) + ")";
            if (CxSkinMenu* sub = menu->GetOpenSubMenu(); sub != nullptr && sub->IsWindowVisible())
                s += ", submenu open (item " + std::to_string(sub->GetHoverIndex()) + ")";
        }
        // What the handler heard during the step (then forgotten).
        if (handler != nullptr && !handler->heard.empty()) {
            // Runs of one event are counted: "click Plus (x10)".
            std::string heard;
            const auto& events = handler->heard;
            for (size_t i = 0, run = 1; i < events.size(); i += run) {
                run = 1;
                while (i + run < events.size() && events[i + run] == events[i])
                    ++run;
                heard += (heard.empty() ? "" : "; ") + events[i] + (run > 1 ? " (x" + std::to_string(run) + ")" : "");
            }
            s += ", heard: " + heard;
            handler->heard.clear();
        }
        return s;
    }

private:
    // The room of speakers; the handler is its listener, as a page is.
    void AddRoom()
    {
        room = new CPanelVirtualSpeaker;
        Place(room, 430, 300, 200, 200);
        room->SetName(u"PanelVSRoom");
        room->SetBarNormalSkin(GalleryPicture(kPictures, "ring"));
        room->SetSpeakerImage(CPanelVirtualSpeaker::kListenerIcon, GalleryPicture(kPictures, "head"));
        room->SetSpeakerToolTip(CPanelVirtualSpeaker::kListenerIcon, u"You");
        for (int i = 0; i < CPanelVirtualSpeaker::kSpeakerCount; ++i) {
            room->SetSpeakerImage(i, GalleryPicture(kPictures, "speaker"));
            room->SetSpeakerToolTip(i, kSpeakers[i].tip);
        }
        room->SetParent(this);
        room->Create();
        for (int i = 0; i < CPanelVirtualSpeaker::kSpeakerCount; ++i)
            room->SetSpeakerPosition(i, kSpeakers[i].angle, kSpeakers[i].distance);
        handler->room = room;
        handler->roomRedraw = kRedrawRoom;
    }

    // The status/profile area: the profile panel (the card of a flip) lies
    // on top, hidden, and the switch button over both.
    void AddArea()
    {
        status = AddAreaPanel(u"Status: 5.1 speakers, 48 kHz", 0xFF1E4E8C, 0xFF3FA0C8);
        profiles = AddAreaPanel(u"Profiles: Movie | Music | Game", 0xFFB4542E, 0xFFE0B040);
        profiles->SetVisible(FALSE, FALSE);
        switchTile = new CGalleryTile(0xFF505868);
        Place(switchTile, 340, 330, 70, 50);
        switchTile->SetName(u"Switch");
        switchTile->SetText(u"Switch");
        switchTile->SetForeground(0xFFFFFFFF);
        switchTile->SetFontSize(10);
        switchTile->SetParent(this);
        switchTile->Create();
    }

    CxSkinPanel* AddAreaPanel(const char16_t* text, ARGB from, ARGB to)
    {
        auto* panel = new CxSkinPanel;
        Place(panel, 20, 320, 400, 70);
        panel->SetBackgroundImage(GradientPicture(400, 70, from, to));
        panel->SetParent(this);
        panel->Create();
        auto* caption = new CGalleryLabel;
        Place(caption, 14, 12, 310, 46);
        caption->SetText(text);
        caption->SetFontSize(11);
        caption->SetForeground(0xFFFFFFFF);
        caption->glow = 0xFF000000;
        caption->SetParent(panel);
        caption->Create();
        return panel;
    }

    static void Place(CxSkinCtrl* ctrl, int left, int top, int width, int height)
    {
        ctrl->SetLeft(left);
        ctrl->SetTop(top);
        ctrl->SetWidth(width);
        ctrl->SetHeight(height);
    }

    std::u16string m_backdrop;
};

void Pump() { AfxPumpPendingMessages(); }

// The open menu, or its open submenu (only when the menu is open).
CxSkinMenu* OpenMenu(CGalleryDialog& dialog, bool sub)
{
    CxSkinMenu* menu = dialog.menu.get();
    if (menu == nullptr || !menu->IsWindowVisible())
        return nullptr;
    if (!sub)
        return menu;
    CxSkinMenu* open = menu->GetOpenSubMenu();
    return open != nullptr && open->IsWindowVisible() ? open : nullptr;
}

// The dialog (and a tip, a menu and its submenu beside it) cut out of the
// desktop into a PNG.
bool WriteShot(CGalleryDialog& dialog, const std::string& path)
{
    RECT area;
    dialog.GetWindowRect(&area);
    auto include = [&area](CWnd* wnd) {
        if (wnd == nullptr || !wnd->IsWindowVisible())
            return;
        RECT r;
        wnd->GetWindowRect(&r);
        ::UnionRect(&area, &area, &r);
    };
    include(dialog.GetToolTip());
    for (CWnd* popup : InputPopups(*dialog.handler))
        include(popup);
    for (bool sub : {false, true})
        if (CxSkinMenu* menu = OpenMenu(dialog, sub)) {
            include(menu);
            include(menu->GetToolTip());
        }
    ::InflateRect(&area, 12, 12);
    const std::string whole = path + ".desktop.png";
    if (!kx::screen::WriteDesktopPng(whole.c_str()))
        return false;
    cairo_surface_t* desktop = cairo_image_surface_create_from_png(whole.c_str());
    fs::remove(whole);
    cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.right - area.left, area.bottom - area.top);
    cairo_t* cr = cairo_create(shot);
    cairo_set_source_surface(cr, desktop, -area.left, -area.top);
    cairo_paint(cr);
    cairo_destroy(cr);
    const bool ok = cairo_surface_write_to_png(shot, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(shot);
    cairo_surface_destroy(desktop);
    return ok;
}

// Switches the area by a script's "flip", "fade" or "zoom" line, writing
// each frame but the last (the step's own picture shows that one).
bool SwitchAreaStep(CGalleryDialog& dialog, const std::string& command, std::istringstream& words,
                    const std::string& framePrefix, std::string* error)
{
    std::string target;
    words >> target;
    const bool toProfiles = target == "profiles";
    if ((!toProfiles && target != "status") || (command == "zoom" && toProfiles)) {
        *error = "flip and fade want profiles or status, zoom wants status";
        return false;
    }
    const AreaSwitch how = command == "flip" ? AreaSwitch::Flip : command == "fade" ? AreaSwitch::Fade : AreaSwitch::Zoom;
    int frame = 0;
    bool written = true;
    dialog.watcher->onFrame = [&] {
        // Before each frame: the one before it is on the screen.
        if (++frame == 1)
            return;
        char name[32];
        std::snprintf(name, sizeof name, "-frame-%02d.png", frame - 1);
        written = WriteShot(dialog, framePrefix + name) && written;
    };
    SwitchArea(dialog, dialog.status, dialog.profiles, dialog.switchTile, toProfiles, how);
    dialog.watcher->onFrame = nullptr;
    if (!written)
        *error = "a frame's picture could not be written";
    return written;
}

// One script line; false with a message when it is not one. Pictures of
// animation frames are named after framePrefix.
bool RunStep(CGalleryDialog& dialog, const std::string& line, const std::string& framePrefix, std::string* error)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "cmove") {
        POINT pt{};
        if (!(words >> pt.x >> pt.y)) {
            *error = "cmove wants X Y";
            return false;
        }
        dialog.ClientToScreen(&pt);
        kx::win32::InputMouseMove(pt.x, pt.y);
    } else if (command == "sleep") {
        long ms = -1;
        if (!(words >> ms) || ms < 0) {
            *error = "sleep wants MS";
            return false;
        }
        // In small steps, so every timer fires in its turn.
        for (long done = 0; done < ms; done += 10) {
            kx::win32::AdvanceClock(static_cast<uint64_t>(std::min(10L, ms - done)));
            Pump();
        }
    } else if (command == "onitem" || command == "onsubitem") {
        unsigned index = 0;
        CxSkinMenu* menu = OpenMenu(dialog, command == "onsubitem");
        IxSkinMenuItem* item = nullptr;
        if (!(words >> index) || menu == nullptr || (item = menu->GetItem(index)) == nullptr) {
            *error = command + " wants the number of an item of an open menu";
            return false;
        }
        RECT r;
        item->GetRect(&r);
        POINT pt{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        menu->ClientToScreen(&pt);
        kx::win32::InputMouseMove(pt.x, pt.y);
    } else if (command == "rotate") {
        int mode = -1;
        if (!(words >> mode) || mode < 0 || mode > 3) {
            *error = "rotate wants a mode 0..3";
            return false;
        }
        dialog.room->SetMode(mode);
    } else if (command == "flip" || command == "fade" || command == "zoom") {
        if (!SwitchAreaStep(dialog, command, words, framePrefix, error))
            return false;
    } else if (command != "pump" && !kx::win32::RunInputScript(line, error)) {
        return false;
    }
    Pump();
    return true;
}

int RunScript(CGalleryDialog& dialog, const std::string& scriptPath, const std::string& out)
{
    std::ifstream script(scriptPath);
    if (!script) {
        std::fprintf(stderr, "gallery: cannot read %s\n", scriptPath.c_str());
        return 2;
    }
    std::string line;
    int step = 0, number = 0;
    while (std::getline(script, line)) {
        ++number;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty())
            continue;
        std::string error;
        char name[32];
        std::snprintf(name, sizeof name, "step-%02d", ++step);
        const std::string prefix = out + "/" + name;
        if (!RunStep(dialog, line, prefix, &error)) {
            std::fprintf(stderr, "gallery: %s line %d: %s\n", scriptPath.c_str(), number, error.c_str());
            return 1;
        }
        const std::string shot = prefix + ".png";
        if (!WriteShot(dialog, shot))
            return 1;
        std::printf("gallery: step %d (%s): %s -> %s\n", step, line.c_str(), dialog.State().c_str(), shot.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string out = ".", script;
    bool display = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "--script") == 0 && i + 1 < argc)
            script = argv[++i];
        else if (std::strcmp(argv[i], "--display") == 0)
            display = true;
        else {
            std::fprintf(stderr, "usage: %s [--out FOLDER] [--script FILE] [--display]\n", argv[0]);
            return 2;
        }
    }
    std::error_code ec;
    fs::create_directories(out, ec);

    // The simulated PC's drive C: holds the gallery's picture.
    const fs::path root = fs::temp_directory_path() / ("kx-skin-gallery-" + std::to_string(::getpid()));
    fs::create_directories(root / "C" / "Gallery", ec);
    fs::copy_file(KX_GALLERY_BACKDROP, root / "C" / "Gallery" / "backdrop.png", fs::copy_options::overwrite_existing, ec);
    if (!WriteGalleryPictures((root / "C" / "Gallery").string())) {
        std::fprintf(stderr, "gallery: the pictures were not written\n");
        return 1;
    }
    kx::win32::SetFileSystemRoot(root.string());
    DialogTemplate popup;
    popup.style = WS_POPUP | WS_VISIBLE;
    AfxRegisterDialogTemplate(kGalleryTemplate, popup);
    DialogTemplate hidden;
    hidden.style = WS_POPUP;
    AfxRegisterDialogTemplate(kMenuTemplate, hidden);

    int result = 0;
    CGalleryDialog dialog(u"C:\\Gallery\\backdrop.png");
    if (display && kx::screen::OpenDisplay()) {
        std::printf("gallery: click the Close tile to quit\n");
        std::fflush(stdout);
        dialog.DoModal();
        kx::screen::CloseDisplay();
    } else {
        if (display)
            std::fprintf(stderr, "gallery: no X display; running headless\n");
        kx::win32::SetClockMode(kx::win32::ClockMode::Simulated);
        if (!dialog.Create(kGalleryTemplate)) {
            std::fprintf(stderr, "gallery: the dialog was not created\n");
            return 1;
        }
        Pump();
        const std::string first = out + "/gallery.png";
        if (!WriteShot(dialog, first))
            result = 1;
        std::printf("gallery: %s -> %s\n", dialog.State().c_str(), first.c_str());
        if (result == 0 && !script.empty())
            result = RunScript(dialog, script, out);
        dialog.DestroyWindow();
        kx::win32::SetClockMode(kx::win32::ClockMode::Real);
    }
    fs::remove_all(root, ec);
    return result;
}
