// The desktop's registry: the predefined keys over one hive (the kernel
// stand-in's hive format), saved after every change when a file is set.
//
// Root layout:  MACHINE             HKEY_LOCAL_MACHINE
//               MACHINE\SOFTWARE\Classes   HKEY_CLASSES_ROOT
//               USER                HKEY_USERS
//               USER\CurrentUser    HKEY_CURRENT_USER
//               MACHINE\SYSTEM\CurrentControlSet\Hardware Profiles\Current
//                                   HKEY_CURRENT_CONFIG
#include "desktop.h"

#include "base/wstring.h"
#include "nt/hive.h"
#include "win32/winreg.h"

#include <algorithm>
#include <cstring>

using kx::nt::Hive;

namespace {

struct OpenKey {
    std::shared_ptr<Hive::Key> key;
    REGSAM access;
};

struct Registry {
    std::recursive_mutex lock;  // taken before the hive's own
    std::unique_ptr<Hive> hive = std::make_unique<Hive>();
    std::string file;
    std::map<uintptr_t, OpenKey> open;
    uintptr_t next = 0x90000;
};

Registry& Reg()
{
    static auto* r = new Registry;
    return *r;
}

Registry& Reg();

// Holds the registry and its current hive.
class Lock {
public:
    explicit Lock(int) : m_registry(Reg().lock), m_hive(Reg().hive->Lock()) {}

private:
    std::lock_guard<std::recursive_mutex> m_registry;
    std::lock_guard<std::recursive_mutex> m_hive;
};

std::vector<std::u16string> SplitPath(LPCWSTR path)
{
    std::vector<std::u16string> parts;
    if (!path)
        return parts;
    std::u16string cur;
    for (const WCHAR* p = path;; ++p) {
        if (*p == 0 || *p == '\\') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
            if (*p == 0)
                break;
        } else {
            cur += *p;
        }
    }
    return parts;
}

// Walks (creating when asked) from key down the path; null when missing.
std::shared_ptr<Hive::Key> Walk(std::shared_ptr<Hive::Key> key, const std::vector<std::u16string>& parts, bool create,
                                bool isVolatile, bool* created)
{
    if (created)
        *created = false;
    for (auto& part : parts) {
        if (!key)
            return nullptr;
        auto next = Hive::FindSubkey(*key, part);
        if (!next && create) {
            bool made = false;
            next = Reg().hive->CreateSubkey(*key, part, isVolatile, &made);
            if (created && made)
                *created = true;
        }
        key = next;
    }
    return key;
}

void Persist();

void SetString(Hive::Key& key, const std::u16string& name, const std::u16string& value)
{
    Reg().hive->SetValue(key, name, REG_SZ, reinterpret_cast<const UCHAR*>(value.c_str()),
                        (value.size() + 1) * sizeof(WCHAR));
}

// A registry without a machine part is a fresh PC: it gets what a Windows 7
// installation holds that programs commonly read.
void SeedLocked()
{
    Registry& r = Reg();
    if (Hive::FindSubkey(*r.hive->Root(), u"MACHINE"))
        return;
    struct Entry {
        const WCHAR* key;
        const WCHAR* name;
        const WCHAR* value;
    };
    static const Entry kEntries[] = {
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"ProductName", u"Windows 7 Professional"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"CurrentVersion", u"6.1"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", u"CurrentBuild", u"7601"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", u"MS Shell Dlg", u"Microsoft Sans Serif"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", u"MS Shell Dlg 2", u"Tahoma"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Common AppData", u"C:\\ProgramData"},
        {u"MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Common Documents", u"C:\\Users\\Public\\Documents"},
        {u"USER\\CurrentUser\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"AppData", u"C:\\Users\\User\\AppData\\Roaming"},
        {u"USER\\CurrentUser\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", u"Local AppData", u"C:\\Users\\User\\AppData\\Local"},
    };
    for (auto& e : kEntries)
        if (auto k = Walk(r.hive->Root(), SplitPath(e.key), true, false, nullptr))
            SetString(*k, e.name, e.value);
    Persist();
}

std::shared_ptr<Hive::Key> Predefined(HKEY key)
{
    SeedLocked();
    static const std::pair<HKEY, const WCHAR*> kRoots[] = {
        {HKEY_LOCAL_MACHINE, u"MACHINE"},
        {HKEY_CLASSES_ROOT, u"MACHINE\\SOFTWARE\\Classes"},
        {HKEY_USERS, u"USER"},
        {HKEY_CURRENT_USER, u"USER\\CurrentUser"},
        {HKEY_CURRENT_CONFIG, u"MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
    };
    for (auto& [h, path] : kRoots)
        if (h == key)
            return Walk(Reg().hive->Root(), SplitPath(path), true, false, nullptr);
    return nullptr;
}

// The key a handle names and the access it was opened with.
bool Resolve(HKEY handle, std::shared_ptr<Hive::Key>* key, REGSAM* access)
{
    if (auto k = Predefined(handle)) {
        *key = k;
        *access = KEY_ALL_ACCESS;
        return true;
    }
    auto it = Reg().open.find(reinterpret_cast<uintptr_t>(handle));
    if (it == Reg().open.end())
        return false;
    *key = it->second.key;
    *access = it->second.access;
    return true;
}

HKEY NewHandle(std::shared_ptr<Hive::Key> key, REGSAM access)
{
    Registry& r = Reg();
    uintptr_t h = r.next;
    r.next += 4;
    r.open[h] = OpenKey{std::move(key), access};
    return reinterpret_cast<HKEY>(h);
}

void Persist()
{
    Registry& r = Reg();
    if (!r.file.empty())
        r.hive->Save(r.file);
}

std::u16string NameOf(LPCWSTR name) { return name ? std::u16string(name) : std::u16string(); }

}  // namespace

namespace kx::win32 {

void SetRegistryFile(const std::string& hostPath)
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> g(r.lock);
    auto hive = std::make_unique<Hive>();
    if (!hostPath.empty())
        hive->Load(hostPath);  // a missing or damaged file leaves it empty: a fresh PC
    r.hive = std::move(hive);
    r.file = hostPath;
    r.open.clear();  // handles name keys of the registry that was
}

void UsePcFolder(const std::string& hostFolder)
{
    SetFileSystemRoot(hostFolder);
    SetRegistryFile(FileSystemRoot() + "/.desktop.hive");
}

}  // namespace kx::win32

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Lock g(0);
    std::shared_ptr<Hive::Key> base;
    REGSAM baseAccess;
    if (!Resolve(key, &base, &baseAccess))
        return ERROR_INVALID_HANDLE;
    if (base->deleted)
        return ERROR_KEY_DELETED;
    auto k = Walk(base, SplitPath(subKey), false, false, nullptr);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(k, access);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES*, PHKEY result, LPDWORD disposition)
{
    if (!result || !subKey)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    Lock g(0);
    std::shared_ptr<Hive::Key> base;
    REGSAM baseAccess;
    if (!Resolve(key, &base, &baseAccess))
        return ERROR_INVALID_HANDLE;
    if (base->deleted)
        return ERROR_KEY_DELETED;
    auto parts = SplitPath(subKey);
    for (auto& p : parts)
        if (!Hive::ValidKeyName(p))
            return ERROR_INVALID_PARAMETER;
    bool created = false;
    auto k = Walk(base, parts, true, (options & REG_OPTION_VOLATILE) != 0, &created);
    if (!k)
        return ERROR_ACCESS_DENIED;  // a volatile parent cannot hold a lasting child
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(k, access);
    if (created)
        Persist();
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key)
{
    Lock g(0);
    if (Predefined(key))
        return ERROR_SUCCESS;
    return Reg().open.erase(reinterpret_cast<uintptr_t>(key)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (k->deleted)
        return ERROR_KEY_DELETED;
    if (!(access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    Hive::Value* v = Hive::FindValue(*k, NameOf(valueName));
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    DWORD needed = static_cast<DWORD>(v->data.size());
    if (!size)
        return ERROR_SUCCESS;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data && needed)
        std::memcpy(data, v->data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if ((!data && size) || size > Hive::kMaxValueBytes)
        return ERROR_INVALID_PARAMETER;
    if ((type == REG_DWORD && size != 4) || (type == REG_QWORD && size != 8))
        return ERROR_INVALID_PARAMETER;
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (k->deleted)
        return ERROR_KEY_DELETED;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    std::u16string name = NameOf(valueName);
    if (!Hive::ValidValueName(name) && !name.empty())
        return ERROR_INVALID_PARAMETER;
    Reg().hive->SetValue(*k, name, type, data, size);
    Persist();
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    if (!Reg().hive->DeleteValue(*k, NameOf(valueName)))
        return ERROR_FILE_NOT_FOUND;
    Persist();
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    Lock g(0);
    std::shared_ptr<Hive::Key> base;
    REGSAM access;
    if (!Resolve(key, &base, &access))
        return ERROR_INVALID_HANDLE;
    auto k = Walk(base, SplitPath(subKey), false, false, nullptr);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    if (!Reg().hive->DeleteKey(*k))
        return ERROR_ACCESS_DENIED;
    Persist();
    return ERROR_SUCCESS;
}

namespace {
void DeleteBelow(Hive::Key& key)
{
    while (!key.subkeys.empty()) {
        auto child = key.subkeys.back();
        DeleteBelow(*child);
        Reg().hive->DeleteKey(*child);
    }
}
}  // namespace

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    Lock g(0);
    std::shared_ptr<Hive::Key> base;
    REGSAM access;
    if (!Resolve(key, &base, &access))
        return ERROR_INVALID_HANDLE;
    auto k = Walk(base, SplitPath(subKey), false, false, nullptr);
    if (!k)
        return ERROR_FILE_NOT_FOUND;
    DeleteBelow(*k);
    if (subKey && *subKey)
        Reg().hive->DeleteKey(*k);
    else
        while (!k->values.empty())
            Reg().hive->DeleteValue(*k, k->values.back().name);
    Persist();
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR className,
                      LPDWORD classChars, FILETIME* lastWrite)
{
    if (!name || !nameChars)
        return ERROR_INVALID_PARAMETER;
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (index >= k->subkeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::u16string& n = k->subkeys[index]->name;
    if (*nameChars <= n.size())
        return ERROR_MORE_DATA;
    *nameChars = static_cast<DWORD>(kx::win32::detail::CopyOut(n, name, *nameChars));
    if (className && classChars && *classChars)
        className[0] = 0;
    if (classChars)
        *classChars = 0;
    if (lastWrite)
        *lastWrite = FILETIME{};
    return ERROR_SUCCESS;
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD dataSize)
{
    if (!name || !nameChars || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (index >= k->values.size())
        return ERROR_NO_MORE_ITEMS;
    const Hive::Value& v = k->values[index];
    if (*nameChars <= v.name.size())
        return ERROR_MORE_DATA;
    DWORD needed = static_cast<DWORD>(v.data.size());
    if (data && *dataSize < needed) {
        *dataSize = needed;
        return ERROR_MORE_DATA;
    }
    *nameChars = static_cast<DWORD>(kx::win32::detail::CopyOut(v.name, name, *nameChars));
    if (type)
        *type = v.type;
    if (data && needed)
        std::memcpy(data, v.data.data(), needed);
    if (dataSize)
        *dataSize = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR className, LPDWORD classChars, LPDWORD, LPDWORD subKeys,
                         LPDWORD maxSubKeyChars, LPDWORD maxClassChars, LPDWORD values, LPDWORD maxValueNameChars,
                         LPDWORD maxValueBytes, LPDWORD securityBytes, FILETIME* lastWrite)
{
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    if (className && classChars && *classChars)
        className[0] = 0;
    if (classChars)
        *classChars = 0;
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (auto& s : k->subkeys)
        maxSub = std::max<DWORD>(maxSub, static_cast<DWORD>(s->name.size()));
    for (auto& v : k->values) {
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(v.name.size()));
        maxData = std::max<DWORD>(maxData, static_cast<DWORD>(v.data.size()));
    }
    if (subKeys)
        *subKeys = static_cast<DWORD>(k->subkeys.size());
    if (maxSubKeyChars)
        *maxSubKeyChars = maxSub;
    if (maxClassChars)
        *maxClassChars = 0;
    if (values)
        *values = static_cast<DWORD>(k->values.size());
    if (maxValueNameChars)
        *maxValueNameChars = maxName;
    if (maxValueBytes)
        *maxValueBytes = maxData;
    if (securityBytes)
        *securityBytes = 0;
    if (lastWrite)
        *lastWrite = FILETIME{};
    return ERROR_SUCCESS;
}

LSTATUS RegFlushKey(HKEY key)
{
    Lock g(0);
    std::shared_ptr<Hive::Key> k;
    REGSAM access;
    if (!Resolve(key, &k, &access))
        return ERROR_INVALID_HANDLE;
    Registry& r = Reg();
    if (!r.file.empty() && !r.hive->Save(r.file))
        return ERROR_CANTWRITE;
    return ERROR_SUCCESS;
}
