// Run-time libraries: Windows module paths resolved to host shared objects
// (dlopen), built-in modules with a table of exports, and the program's own
// module. A module loaded twice is one module with a use count.
#include "desktop.h"

#include "base/wstring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>

using namespace kx::win32::detail;

namespace {

struct Module {
    std::u16string path;  // normalised Windows path, or the built-in file name
    std::string host;     // host shared object; empty for a built-in module
    void* dl = nullptr;
    std::vector<kx::win32::BuiltinExport> exports;
    int uses = 0;
};

struct Modules {
    std::map<std::u16string, std::string> byPath;  // upper-case normalised path -> host file
    std::map<std::u16string, std::string> byName;  // upper-case file name -> host file
    std::map<std::u16string, std::vector<kx::win32::BuiltinExport>> builtin;  // upper-case file name
    std::map<uintptr_t, std::unique_ptr<Module>> loaded;
    uintptr_t next = 0x10000000;
    bool envRead = false;
};

Modules& M()
{
    static auto* m = [] {
        auto* mods = new Modules;
        // The system's own libraries load by name; their exports are whatever
        // the stand-ins register (RegisterBuiltinModule replaces the table).
        for (const char16_t* name : {u"KERNEL32.DLL", u"USER32.DLL", u"GDI32.DLL", u"D3D9.DLL", u"WINMM.DLL"})
            mods->builtin[name] = {};
        return mods;
    }();
    return *m;
}

const HMODULE kProgramModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x400000));

std::u16string Upper(std::u16string s)
{
    for (auto& c : s)
        c = kx::WideToUpper(c);
    return s;
}

std::u16string FileNameOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void AddMappingLocked(const std::u16string& key, const std::string& so)
{
    std::u16string k = key;
    std::replace(k.begin(), k.end(), u'/', u'\\');
    bool isPath = k.find('\\') != std::u16string::npos || (k.size() >= 2 && k[1] == ':');
    if (isPath) {
        std::u16string n;
        if (kx::win32::NormalizeWindowsPath(k.c_str(), &n))
            M().byPath[Upper(n)] = so;
    } else {
        M().byName[Upper(k)] = so;
    }
}

void ReadEnvironmentLocked()
{
    if (M().envRead)
        return;
    M().envRead = true;
    const char* env = std::getenv("KX_WIN32_MODULES");
    if (!env)
        return;
    std::string all(env);
    size_t pos = 0;
    while (pos <= all.size()) {
        size_t end = all.find(';', pos);
        std::string item = all.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        size_t eq = item.find('=');
        if (eq != std::string::npos && eq > 0 && eq + 1 < item.size())
            AddMappingLocked(kx::Utf8ToWide(item.substr(0, eq)), item.substr(eq + 1));
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
}

bool IsSharedObject(const std::string& host)
{
    std::ifstream in(host, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

std::mutex& ModuleLock()
{
    static auto* m = new std::mutex;  // apart from the desktop lock: dlopen runs constructors
    return *m;
}

Module* FindLoaded(HMODULE h)
{
    auto it = M().loaded.find(reinterpret_cast<uintptr_t>(h));
    return it == M().loaded.end() ? nullptr : it->second.get();
}

}  // namespace

namespace kx::win32 {

void MapModule(const WCHAR* windowsPathOrName, const std::string& sharedObject)
{
    if (!windowsPathOrName || sharedObject.empty())
        return;
    std::lock_guard<std::mutex> g(ModuleLock());
    AddMappingLocked(windowsPathOrName, sharedObject);
}

void ClearModuleMappings()
{
    std::lock_guard<std::mutex> g(ModuleLock());
    M().byPath.clear();
    M().byName.clear();
    M().envRead = true;
}

void RegisterBuiltinModule(const WCHAR* fileName, const std::vector<BuiltinExport>& exports)
{
    if (!fileName)
        return;
    std::lock_guard<std::mutex> g(ModuleLock());
    M().builtin[Upper(fileName)] = exports;
}

void UnregisterBuiltinModule(const WCHAR* fileName)
{
    if (!fileName)
        return;
    std::lock_guard<std::mutex> g(ModuleLock());
    M().builtin.erase(Upper(fileName));
}

}  // namespace kx::win32

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD)
{
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(ModuleLock());
    ReadEnvironmentLocked();
    Modules& m = M();
    std::u16string request(path);
    std::u16string name = Upper(FileNameOf(request));
    if (name.find('.') == std::u16string::npos)
        name += u".DLL";  // a name without an extension means a library
    // Built-in first: the system's own libraries are found by name alone.
    std::u16string identity;
    std::u16string normalized;
    std::string host;
    const std::vector<kx::win32::BuiltinExport>* builtin = nullptr;
    auto b = m.builtin.find(name);
    if (b != m.builtin.end()) {
        identity = name;
        builtin = &b->second;
    } else {
        bool hasFolder = request.find_first_of(u"\\/") != std::u16string::npos || (request.size() >= 2 && request[1] == ':');
        if (hasFolder && !kx::win32::NormalizeWindowsPath(request.c_str(), &normalized)) {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        if (!hasFolder) {
            // A bare name is looked for next to the program.
            std::u16string program = ProgramPath();
            kx::win32::NormalizeWindowsPath((program.substr(0, program.rfind('\\') + 1) + request).c_str(), &normalized);
        }
        identity = Upper(normalized);
        auto byPath = m.byPath.find(identity);
        auto byName = m.byName.find(name);
        if (byPath != m.byPath.end()) {
            host = byPath->second;
        } else if (byName != m.byName.end()) {
            host = byName->second;
        } else {
            std::string inTree;
            if (kx::win32::HostPathFor(normalized.c_str(), &inTree) && IsSharedObject(inTree))
                host = inTree;
        }
        if (host.empty()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    for (auto& [h, mod] : m.loaded) {
        if (Upper(mod->path) == identity) {
            ++mod->uses;
            return reinterpret_cast<HMODULE>(h);
        }
    }
    auto mod = std::make_unique<Module>();
    mod->path = builtin ? FileNameOf(request) : identity;
    if (!builtin) {
        mod->path = normalized;
        mod->host = host;
        mod->dl = dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!mod->dl) {
            SetLastError(ERROR_BAD_FORMAT);
            return nullptr;
        }
    } else {
        mod->exports = *builtin;
    }
    mod->uses = 1;
    uintptr_t h = m.next;
    m.next += 0x10000;
    m.loaded[h] = std::move(mod);
    return reinterpret_cast<HMODULE>(h);
}

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

BOOL FreeLibrary(HMODULE module)
{
    std::unique_ptr<Module> gone;
    {
        std::lock_guard<std::mutex> g(ModuleLock());
        if (module == kProgramModule)
            return TRUE;
        Module* mod = FindLoaded(module);
        if (!mod) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        if (--mod->uses > 0)
            return TRUE;
        auto it = M().loaded.find(reinterpret_cast<uintptr_t>(module));
        gone = std::move(it->second);
        M().loaded.erase(it);
    }
    if (gone->dl)
        dlclose(gone->dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    std::lock_guard<std::mutex> g(ModuleLock());
    Module* mod = FindLoaded(module);
    if (!mod || !name) {
        SetLastError(mod ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // exports are found by name only
        return nullptr;
    }
    if (!mod->dl) {
        for (auto& e : mod->exports)
            if (std::strcmp(e.name, name) == 0)
                return e.proc;
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    dlerror();
    void* sym = dlsym(mod->dl, name);
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

HMODULE GetModuleHandleW(LPCWSTR name)
{
    if (!name)
        return kProgramModule;
    std::lock_guard<std::mutex> g(ModuleLock());
    std::u16string want = Upper(FileNameOf(name));
    for (auto& [h, mod] : M().loaded)
        if (Upper(FileNameOf(mod->path)) == want || Upper(mod->path) == Upper(name))
            return reinterpret_cast<HMODULE>(h);
    if (Upper(FileNameOf(ProgramPath())) == want)
        return kProgramModule;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD capacity)
{
    std::u16string path;
    if (!module || module == kProgramModule) {
        path = ProgramPath();
    } else {
        std::lock_guard<std::mutex> g(ModuleLock());
        Module* mod = FindLoaded(module);
        if (!mod) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = mod->path;
    }
    if (!buffer || capacity == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    CopyOut(path, buffer, capacity);
    if (path.size() >= capacity) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return capacity;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}
