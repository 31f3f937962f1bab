// Controls of the simulated desktop: its clock, its folder tree, registry
// file and module table, the system facts the programs read, and what the
// shell recorded. Tests and the on-screen backend use these; the programs
// themselves see only the Windows calls.
#pragma once

#include "win32/windef.h"

#include <cstdint>
#include <string>
#include <vector>

// Untyped export address; callers cast it to the export's own type (this
// form converts to any function pointer type without a warning).
typedef void(WINAPI* FARPROC)();

namespace kx::win32 {

// ---- Clock -------------------------------------------------------------------
// Real: time follows the host's monotonic clock.
// Simulated: time stands still while any known thread runs; when every known
//   thread waits in this stand-in (Sleep, waits, GetMessage, timers) and no
//   wait can be satisfied, time jumps to the earliest deadline.
// Manual: time moves only by AdvanceClock.
// Known threads are those from CreateThread, the multimedia timer threads,
// the thread that switched to a non-real mode, and threads that attach
// themselves (ThreadScope). Other threads may call everything but are not
// waited for. A known thread blocked outside the stand-in (a socket, a
// std::mutex) holds time still.
enum class ClockMode { Real, Simulated, Manual };
void SetClockMode(ClockMode mode);
ClockMode GetClockMode();
// Microseconds since the desktop started.
uint64_t ClockNowMicros();
// Moves simulated or manual time forward by ms (at once, waking every wait
// whose deadline passed, in deadline order of the timers).
void AdvanceClock(uint64_t ms);
// Blocks, in simulated and manual mode, until every known thread other than
// the caller waits and nothing is due; a no-op in real time.
void WaitUntilIdle();

void AttachThread();
void DetachThread();
class ThreadScope {
public:
    ThreadScope() { AttachThread(); }
    ~ThreadScope() { DetachThread(); }
    ThreadScope(const ThreadScope&) = delete;
    ThreadScope& operator=(const ThreadScope&) = delete;
};

// ---- Folder tree -------------------------------------------------------------
// Drive X: lives in <root>/X (upper case letter). ".." stops at the drive's
// top, names resolve case-insensitively against what exists, and no path
// can leave the root. The default root is $KX_PC_ROOT, else a per-process
// folder under the system's temporary folder that is removed at exit.
void SetFileSystemRoot(const std::string& hostFolder);
std::string FileSystemRoot();
// Host path of a Windows path; false for a path that is not well formed.
bool HostPathFor(const WCHAR* windowsPath, std::string* hostPath);
// Normalised absolute Windows form ("C:\A\B") of a path.
bool NormalizeWindowsPath(const WCHAR* windowsPath, std::u16string* normalized);
// The program's own file name (GetModuleFileNameW(NULL)); its folder is the
// initial current folder.
void SetProgramPath(const WCHAR* windowsPath);
// The process's command line (GetCommandLineW), as a launcher passes it:
// the quoted program path, then the arguments.
void SetCommandLine(const std::u16string& commandLine);

// ---- File faults -------------------------------------------------------------
// Refuses every change inside a folder and its subfolders (creating or
// writing a file, deleting, renaming or copying into it, making or removing
// a folder) with ERROR_ACCESS_DENIED, as an access list that grants read
// only would; reading stays allowed. false lifts the refusal.
void SetFolderWriteDenied(const WCHAR* folder, bool denied);
// The nth ReadFile or WriteFile call from now (1: the next one) moves half
// of its bytes and fails with ERROR_READ_FAULT or ERROR_DISK_FULL; 0 cancels.
void FailNthFileRead(unsigned nth);
void FailNthFileWrite(unsigned nth);
// Lifts every refusal and cancels every pending failure.
void ClearFileFaults();

// ---- Registry ------------------------------------------------------------------
// Makes the registry the one saved at hostPath: its content when the file
// is there and sound, a fresh PC's otherwise; every change is saved there.
// Empty path: a fresh registry in memory only (the default). Keys opened
// before the switch are closed.
void SetRegistryFile(const std::string& hostPath);

// The whole PC in one host folder: the folder tree there and the registry
// in <folder>/.desktop.hive (outside every drive).
void UsePcFolder(const std::string& hostFolder);

// ---- Modules ---------------------------------------------------------------------
// LoadLibraryW resolves, in this order: a built-in module of that file name;
// a mapping of the full normalised path; a mapping of the file name alone;
// the file itself in the folder tree when it is a host shared object.
// KX_WIN32_MODULES ("name-or-path=host.so;...") adds mappings at start.
void MapModule(const WCHAR* windowsPathOrName, const std::string& sharedObject);
void ClearModuleMappings();
struct BuiltinExport {
    const char* name;
    FARPROC proc;
};
void RegisterBuiltinModule(const WCHAR* fileName, const std::vector<BuiltinExport>& exports);
void UnregisterBuiltinModule(const WCHAR* fileName);

// ---- Icons ----------------------------------------------------------------------------
// The picture of an icon loaded from a file (LoadImageW), straight ARGB rows
// top-down; false for any other handle (resource icons have no pixels here).
bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* argb);

// ---- Component library ---------------------------------------------------------
// The calling thread's count of CoInitializeEx calls not yet undone.
int ComInitializationCount();

// ---- System facts ------------------------------------------------------------------
struct WindowsVersion {
    DWORD major = 6;
    DWORD minor = 1;
    DWORD build = 7601;
    DWORD platformId = 2;
    std::u16string servicePack = u"Service Pack 1";
    WORD servicePackMajor = 1;
    WORD servicePackMinor = 0;
    BYTE productType = 1;
};
void SetWindowsVersion(const WindowsVersion& version);
WindowsVersion GetWindowsVersion();

struct Monitor {
    RECT rect;
    RECT work;
    bool primary;
};
// The first primary monitor sets the screen size metrics. Default: one
// 1920 x 1080 monitor with a 40-pixel taskbar at the bottom.
void SetMonitors(const std::vector<Monitor>& monitors);
std::vector<Monitor> GetMonitors();
// Overrides one GetSystemMetrics answer.
void SetSystemMetric(int index, int value);
void SetKeyboardDelay(int delay);  // 0..3
void SetKeyboardSpeed(int speed);  // 0..31
void SetCaretBlinkTime(UINT ms);
void SetDoubleClickTime(UINT ms);
void SetStatusFont(const LOGFONTW& font);
// Horizontal and vertical logical pixels per inch of the screen.
void SetSystemDpi(int dpi);
int SystemDpi();
void SetLocale(LCID system, LCID user, LANGID uiLanguage);
// Back to the defaults above: version, monitors, metrics, locale, DPI.
void ResetSystemFacts();

// ---- Desktop ------------------------------------------------------------------------
// Visible and hidden top-level windows, topmost first.
std::vector<HWND> TopLevelWindows();
// The cursor the desktop shows: the resource id of a system cursor
// (32512 arrow ...), 0 for none or a program's own.
UINT CurrentCursorId();
std::u16string ClipboardText();
void SetClipboardText(const std::u16string& text);

// Creates the shell's taskbar windows along the bottom of the primary
// monitor's work area: "Shell_TrayWnd" > "TrayNotifyWnd" > "SysPager" >
// "ToolbarWindow32". They belong to no thread (messages to them get the
// default answers). Answers the taskbar.
HWND CreateTaskbarWindows();

// ---- Shell ----------------------------------------------------------------------------
struct ShellRequest {
    HWND hwnd;
    std::u16string verb;
    std::u16string file;
    std::u16string parameters;
    std::u16string directory;
    int show;
};
std::vector<ShellRequest> ShellRequests();
void ClearShellRequests();
// When enabled, http:// and https:// addresses go to the host's opener
// (xdg-open); nothing else is ever run. Off by default.
void SetShellOpenerEnabled(bool enabled);

struct TrayIcon {
    HWND hwnd;
    UINT id;
    UINT flags;
    UINT callbackMessage;
    HICON icon;
    std::u16string tip;
    DWORD state;
    UINT version;
};
std::vector<TrayIcon> TrayIcons();
// Posts the icon's callback message (wParam id, lParam the mouse message)
// as a click on it would; false when there is no such icon.
bool NotifyTrayIcon(HWND hwnd, UINT id, UINT mouseMessage);

struct AppBar {
    HWND hwnd;
    UINT callbackMessage;
};
std::vector<AppBar> AppBars();
// Sends ABN_FULLSCREENAPP (lParam open) to every registered bar.
void NotifyFullScreenApp(bool open);

// Accessibility tree answered by AccessibleObjectFromWindow for hwnd. The
// shell's "SysPager" and "ToolbarWindow32" windows without a set tree
// answer one built from the visible tray icons (named by their tips).
struct AccessibleNode {
    std::u16string name;
    RECT location;  // left, top, right, bottom (screen)
    bool simple = false;  // a simple element: listed by child id, not object
    std::vector<AccessibleNode> children;
};
void SetAccessibleTree(HWND hwnd, const AccessibleNode& root);
void ClearAccessibleTrees();

struct MessageBoxRecord {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
std::vector<MessageBoxRecord> MessageBoxes();
void SetMessageBoxAnswer(int answer);  // IDOK by default

// ---- Broadcasts -----------------------------------------------------------------------
// Device-interface arrival/removal to the windows registered for classGuid
// (RegisterDeviceNotificationW); sent, so it returns once they answered.
void BroadcastDeviceInterface(UINT event, const GUID& classGuid, const WCHAR* name);
// WM_POWERBROADCAST to every top-level window (sent).
void BroadcastPower(WPARAM event);
// WM_DISPLAYCHANGE (32 bits per pixel, the primary monitor's size) to every
// top-level window (sent); call after SetMonitors.
void BroadcastDisplayChange();
// Log-off: WM_QUERYENDSESSION to every top-level window, then
// WM_ENDSESSION with whether all of them agreed; answers that.
bool BroadcastEndSession();
// Mixer devices the mixer* calls report (default 1), and change notices
// posted to the windows of the open mixers.
void SetMixerDeviceCount(UINT count);
void NotifyMixerLineChange(DWORD lineId);
void NotifyMixerControlChange(DWORD controlId);

}  // namespace kx::win32
