// Shell services: document and address opening (recorded), tray icons,
// application bars, special folders and the accessibility objects of the
// desktop (a scriptable tree).
#include "desktop.h"

#include "base/wstring.h"
#include "win32/oleacc.h"
#include "win32/shellapi.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdlib>
#include <spawn.h>
#include <sys/stat.h>
#include <thread>
#include <sys/wait.h>

extern char** environ;

using namespace kx::win32::detail;
using kx::win32::AccessibleNode;

namespace {

struct Shell {
    std::vector<kx::win32::ShellRequest> requests;
    bool openerEnabled = false;
    std::vector<kx::win32::TrayIcon> icons;
    std::vector<kx::win32::AppBar> bars;
    std::map<HWND, AccessibleNode> trees;
};

Shell& S()
{
    static auto* s = new Shell;
    return *s;
}

bool IsWebAddress(const std::u16string& s)
{
    auto starts = [&](const char16_t* p) { return kx::WideCompareInsensitiveN(s.c_str(), p, kx::WideLength(p)) == 0; };
    if (!starts(u"http://") && !starts(u"https://"))
        return false;
    // Only plain printable characters go to the opener.
    for (WCHAR c : s)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '`')
            return false;
    return true;
}

void OpenOnHost(const std::string& url)
{
    pid_t pid;
    const char* argv[] = {"xdg-open", url.c_str(), nullptr};
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) == 0) {
        // Reaped on its own thread so the caller never waits for the browser.
        std::thread([pid] {
            int status;
            waitpid(pid, &status, 0);
        }).detach();
    }
}

}  // namespace

namespace kx::win32 {

std::vector<ShellRequest> ShellRequests()
{
    Guard g(DesktopLock());
    return S().requests;
}

void ClearShellRequests()
{
    Guard g(DesktopLock());
    S().requests.clear();
}

void SetShellOpenerEnabled(bool enabled)
{
    Guard g(DesktopLock());
    S().openerEnabled = enabled;
}

std::vector<TrayIcon> TrayIcons()
{
    Guard g(DesktopLock());
    return S().icons;
}

bool NotifyTrayIcon(HWND hwnd, UINT id, UINT mouseMessage)
{
    Guard g(DesktopLock());
    for (auto& icon : S().icons) {
        if (icon.hwnd == hwnd && icon.id == id) {
            if (!(icon.flags & NIF_MESSAGE))
                return false;
            return PostLocked(hwnd, icon.callbackMessage, id, mouseMessage, false);
        }
    }
    return false;
}

std::vector<AppBar> AppBars()
{
    Guard g(DesktopLock());
    return S().bars;
}

void NotifyFullScreenApp(bool open)
{
    std::vector<AppBar> bars = AppBars();
    for (auto& b : bars)
        SendMessageW(b.hwnd, b.callbackMessage, ABN_FULLSCREENAPP, open ? TRUE : FALSE);
}

void SetAccessibleTree(HWND hwnd, const AccessibleNode& root)
{
    Guard g(DesktopLock());
    S().trees[hwnd] = root;
}

void ClearAccessibleTrees()
{
    Guard g(DesktopLock());
    S().trees.clear();
}

}  // namespace kx::win32

// ---- Opening ---------------------------------------------------------------------------

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show)
{
    if (!file || !*file)
        return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(SE_ERR_FNF));
    std::u16string target(file);
    bool open;
    {
        Guard g(DesktopLock());
        S().requests.push_back(kx::win32::ShellRequest{hwnd, Wide(verb), target, Wide(parameters), Wide(directory), show});
        open = S().openerEnabled;
    }
    std::u16string v = Wide(verb);
    if (open && IsWebAddress(target) && (v.empty() || kx::WideCompareInsensitive(v.c_str(), u"open") == 0))
        OpenOnHost(kx::WideToUtf8(target));
    return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(42));
}

// ---- Tray --------------------------------------------------------------------------------

BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data)
{
    if (!data || data->cbSize < offsetof(NOTIFYICONDATAW, dwState) || data->cbSize > sizeof(NOTIFYICONDATAW))
        return FALSE;
    Guard g(DesktopLock());
    auto& icons = S().icons;
    auto it = std::find_if(icons.begin(), icons.end(),
                           [&](const kx::win32::TrayIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
    auto apply = [&](kx::win32::TrayIcon& icon) {
        if (data->uFlags & NIF_MESSAGE)
            icon.callbackMessage = data->uCallbackMessage;
        if (data->uFlags & NIF_ICON)
            icon.icon = data->hIcon;
        if (data->uFlags & NIF_TIP)
            icon.tip = std::u16string(data->szTip, kx::WideLengthBounded(data->szTip, 128));
        if ((data->uFlags & NIF_STATE) && data->cbSize >= offsetof(NOTIFYICONDATAW, szInfo))
            icon.state = (icon.state & ~data->dwStateMask) | (data->dwState & data->dwStateMask);
        icon.flags |= data->uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
    };
    switch (message) {
    case NIM_ADD: {
        if (it != icons.end() || !FindWindowLocked(data->hWnd))
            return FALSE;
        kx::win32::TrayIcon icon{data->hWnd, data->uID, 0, 0, nullptr, u"", 0, 0};
        apply(icon);
        icons.push_back(icon);
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == icons.end())
            return FALSE;
        apply(*it);
        return TRUE;
    case NIM_DELETE:
        if (it == icons.end())
            return FALSE;
        icons.erase(it);
        return TRUE;
    case NIM_SETVERSION:
        if (it == icons.end())
            return FALSE;
        it->version = data->uVersion;
        return TRUE;
    case NIM_SETFOCUS:
        return it != icons.end() ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// ---- Application bars ---------------------------------------------------------------------

UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data)
{
    if (!data || data->cbSize != sizeof(APPBARDATA))
        return FALSE;
    Guard g(DesktopLock());
    auto& bars = S().bars;
    auto it = std::find_if(bars.begin(), bars.end(), [&](const kx::win32::AppBar& b) { return b.hwnd == data->hWnd; });
    switch (message) {
    case ABM_NEW:
        if (it != bars.end() || !FindWindowLocked(data->hWnd))
            return FALSE;
        bars.push_back(kx::win32::AppBar{data->hWnd, data->uCallbackMessage});
        return TRUE;
    case ABM_REMOVE:
        if (it != bars.end())
            bars.erase(it);
        return TRUE;
    case ABM_GETSTATE:
        return ABS_ALWAYSONTOP;
    case ABM_GETTASKBARPOS: {
        g.unlock();
        MONITORINFO mi{sizeof(mi), {}, {}, 0};
        GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
        data->uEdge = ABE_BOTTOM;
        data->rc = RECT{mi.rcMonitor.left, mi.rcWork.bottom, mi.rcMonitor.right, mi.rcMonitor.bottom};
        return TRUE;
    }
    case ABM_QUERYPOS:
    case ABM_SETPOS:
    case ABM_ACTIVATE:
    case ABM_WINDOWPOSCHANGED:
        return it != bars.end() ? TRUE : FALSE;
    default:
        return FALSE;
    }
}

// ---- Special folders ---------------------------------------------------------------------------

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path)
{
    static const std::pair<int, const char16_t*> kFolders[] = {
        {CSIDL_DESKTOP, u"C:\\Users\\User\\Desktop"},
        {CSIDL_PERSONAL, u"C:\\Users\\User\\Documents"},
        {CSIDL_APPDATA, u"C:\\Users\\User\\AppData\\Roaming"},
        {CSIDL_LOCAL_APPDATA, u"C:\\Users\\User\\AppData\\Local"},
        {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
        {CSIDL_WINDOWS, u"C:\\Windows"},
        {CSIDL_SYSTEM, u"C:\\Windows\\system32"},
        {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
    };
    if (!path)
        return E_INVALIDARG;
    for (auto& [id, folder] : kFolders) {
        if ((csidl & 0xFF) == id) {
            if (csidl & CSIDL_FLAG_CREATE) {
                std::string host;
                if (kx::win32::HostPathFor(folder, &host)) {
                    std::string partial;
                    for (size_t i = 1; i <= host.size(); ++i)
                        if (i == host.size() || host[i] == '/')
                            mkdir(host.substr(0, i).c_str(), 0755);
                }
            }
            kx::WideCopy(path, MAX_PATH, folder);
            return S_OK;
        }
    }
    path[0] = 0;
    return E_INVALIDARG;
}

// ---- Accessibility ---------------------------------------------------------------------------

BSTR SysAllocString(const WCHAR* text)
{
    if (!text)
        return nullptr;
    size_t n = kx::WideLength(text);
    auto* block = static_cast<WCHAR*>(std::malloc((n + 1) * sizeof(WCHAR) + sizeof(UINT)));
    if (!block)
        return nullptr;
    UINT len = static_cast<UINT>(n);
    std::memcpy(block, &len, sizeof(len));
    WCHAR* s = block + sizeof(UINT) / sizeof(WCHAR);
    std::memcpy(s, text, (n + 1) * sizeof(WCHAR));
    return s;
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(text - sizeof(UINT) / sizeof(WCHAR));
}

UINT SysStringLen(BSTR text)
{
    if (!text)
        return 0;
    UINT len;
    std::memcpy(&len, text - sizeof(UINT) / sizeof(WCHAR), sizeof(len));
    return len;
}

void VariantInit(VARIANT* v)
{
    if (v)
        *v = VARIANT{};
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    if (v->vt == VT_BSTR)
        SysFreeString(v->bstrVal);
    else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal)
        v->punkVal->Release();
    *v = VARIANT{};
    return S_OK;
}

namespace {

// An accessibility object over one node of a scripted tree; it keeps the
// whole tree alive.
class Accessible final : public IAccessible {
public:
    Accessible(std::shared_ptr<AccessibleNode> tree, const AccessibleNode* node) : m_tree(std::move(tree)), m_node(node)
    {
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override
    {
        ULONG r = --m_refs;
        if (r == 0)
            delete this;
        return r;
    }

    STDMETHODIMP get_accChildCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = static_cast<LONG>(m_node->children.size());
        return S_OK;
    }

    STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        const AccessibleNode* c = Child(child);
        if (!c || c == m_node)
            return E_INVALIDARG;
        if (c->simple)
            return S_FALSE;
        *object = new Accessible(m_tree, c);
        return S_OK;
    }

    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        const AccessibleNode* c = Child(child);
        if (!c)
            return E_INVALIDARG;
        *name = SysAllocString(c->name.c_str());
        return S_OK;
    }

    STDMETHODIMP accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        const AccessibleNode* c = Child(child);
        if (!c)
            return E_INVALIDARG;
        *left = c->location.left;
        *top = c->location.top;
        *width = c->location.right - c->location.left;
        *height = c->location.bottom - c->location.top;
        return S_OK;
    }

    const AccessibleNode* Node() const { return m_node; }
    const std::shared_ptr<AccessibleNode>& Tree() const { return m_tree; }

private:
    // CHILDID_SELF is the node; 1..n its children.
    const AccessibleNode* Child(const VARIANT& v) const
    {
        if (v.vt != VT_I4)
            return nullptr;
        if (v.lVal == CHILDID_SELF)
            return m_node;
        if (v.lVal < 1 || static_cast<size_t>(v.lVal) > m_node->children.size())
            return nullptr;
        return &m_node->children[static_cast<size_t>(v.lVal - 1)];
    }

    std::shared_ptr<AccessibleNode> m_tree;
    const AccessibleNode* m_node;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace

namespace {

// The shell's own notification-area windows describe the tray icons: one
// simple element per visible icon, named by its tip, laid out 24 pixels
// apart from the right end of the area. The button list hangs where the
// shell keeps it: the fourth child of the toolbar; below the pager, the
// fourth child of the first child of its fourth child.
bool ShellTreeLocked(HWND hwnd, AccessibleNode* root)
{
    Window* w = FindWindowLocked(hwnd);
    if (!w || w->thread != 0 || !w->cls)
        return false;
    bool pager = kx::WideCompareInsensitive(w->cls->name.c_str(), u"SysPager") == 0;
    bool toolbar = kx::WideCompareInsensitive(w->cls->name.c_str(), u"ToolbarWindow32") == 0;
    if (!pager && !toolbar)
        return false;
    RECT area = w->rect;
    if (Window* p = w->parent ? FindWindowLocked(w->parent) : nullptr) {
        POINT o = ClientOriginLocked(p);
        OffsetRect(&area, o.x, o.y);
    }
    AccessibleNode list{u"Notification Area", area, false, {}};
    LONG right = area.right;
    for (auto& icon : S().icons) {
        if (icon.state & NIS_HIDDEN)
            continue;
        right -= 24;
        list.children.push_back(AccessibleNode{icon.tip, RECT{right, area.top, right + 24, area.bottom}, true, {}});
    }
    auto withListFourth = [](AccessibleNode node, AccessibleNode child) {
        for (int i = 0; i < 3; ++i)
            node.children.push_back(AccessibleNode{u"", {}, true, {}});
        node.children.push_back(std::move(child));
        return node;
    };
    if (toolbar) {
        *root = withListFourth(AccessibleNode{u"", area, false, {}}, list);
        return true;
    }
    AccessibleNode inner = withListFourth(AccessibleNode{u"", area, false, {}}, list);
    AccessibleNode first{u"", area, false, {}};
    first.children.push_back(inner);
    *root = withListFourth(AccessibleNode{u"", area, false, {}}, first);
    return true;
}

}  // namespace

HRESULT AccessibleObjectFromWindow(HWND hwnd, DWORD, REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    std::shared_ptr<AccessibleNode> tree;
    {
        Guard g(DesktopLock());
        auto it = S().trees.find(hwnd);
        if (it != S().trees.end()) {
            tree = std::make_shared<AccessibleNode>(it->second);
        } else {
            AccessibleNode shell;
            if (!ShellTreeLocked(hwnd, &shell))
                return FindWindowLocked(hwnd) ? E_FAIL : E_INVALIDARG;
            tree = std::make_shared<AccessibleNode>(std::move(shell));
        }
    }
    auto* a = new Accessible(tree, tree.get());
    HRESULT hr = a->QueryInterface(riid, object);
    a->Release();
    return hr;
}

HRESULT AccessibleChildren(IAccessible* container, LONG start, LONG count, VARIANT* children, LONG* obtained)
{
    if (!container || !children || !obtained || start < 0 || count < 0)
        return E_INVALIDARG;
    *obtained = 0;
    auto* a = static_cast<Accessible*>(container);  // every IAccessible here is ours
    const auto& kids = a->Node()->children;
    LONG n = 0;
    for (LONG i = start; i < static_cast<LONG>(kids.size()) && n < count; ++i, ++n) {
        VariantInit(&children[n]);
        const AccessibleNode& c = kids[static_cast<size_t>(i)];
        if (c.simple) {
            children[n].vt = VT_I4;
            children[n].lVal = i + 1;
        } else {
            children[n].vt = VT_DISPATCH;
            children[n].pdispVal = new Accessible(a->Tree(), &c);
        }
    }
    *obtained = n;
    return n < count ? S_FALSE : S_OK;
}
