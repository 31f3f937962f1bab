// Registry services over the simulated PC's hive.
#include "io_internal.h"

#include "nt/dbg.h"
#include "nt/ob.h"
#include "nt/pnp.h"
#include "nt/zw.h"

#include "base/wstring.h"

#include <cstring>
#include <memory>
#include <vector>

using kx::nt::Hive;

namespace {

struct KeyObject {
    std::shared_ptr<Hive::Key> key;
};

VOID DeleteKeyObject(PVOID object)
{
    delete static_cast<KeyObject*>(object);
}

OBJECT_TYPE g_keyType = {"Key", DeleteKeyObject};

struct Registry {
    Hive hive;
    std::string path;  // attached hive file, empty when none
    uint64_t savedGeneration = 0;
    bool autoSave = true;
};

Registry& Reg()
{
    static Registry* registry = [] {
        auto* r = new Registry();
        return r;
    }();
    return *registry;
}

void CreateStandardKeys(Hive& hive)
{
    static const char16_t* const paths[][6] = {
        {u"Machine", u"System", u"CurrentControlSet", u"Services", nullptr},
        {u"Machine", u"System", u"CurrentControlSet", u"Control", u"Class", nullptr},
        {u"Machine", u"System", u"CurrentControlSet", u"Enum", nullptr},
        {u"Machine", u"Software", nullptr},
    };
    for (const auto& path : paths) {
        std::shared_ptr<Hive::Key> key = hive.Root();
        for (size_t i = 0; path[i]; ++i)
            key = hive.CreateSubkey(*key, path[i], false, nullptr);
    }
}

bool AtPassive(PCSTR call)
{
    if (KeGetCurrentIrql() == PASSIVE_LEVEL)
        return true;
    NtVerifierReportViolation(NtViolationIrql, call, "registry and file services need PASSIVE_LEVEL (IRQL %u)",
                              unsigned(KeGetCurrentIrql()));
    return false;
}

ACCESS_MASK MapKeyAccess(ACCESS_MASK desired)
{
    ACCESS_MASK granted = desired & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL | MAXIMUM_ALLOWED);
    if (desired & GENERIC_READ)
        granted |= KEY_READ;
    if (desired & GENERIC_WRITE)
        granted |= KEY_WRITE;
    if (desired & GENERIC_EXECUTE)
        granted |= KEY_EXECUTE;
    if (desired & (GENERIC_ALL | MAXIMUM_ALLOWED))
        granted |= KEY_ALL_ACCESS;
    return granted;
}

// Looks a key handle up; checks the access the operation needs.
NTSTATUS KeyFromHandle(HANDLE handle, ACCESS_MASK needed, std::shared_ptr<Hive::Key>* key)
{
    PVOID object = nullptr;
    POBJECT_TYPE type = nullptr;
    ACCESS_MASK granted = 0;
    NTSTATUS status = ObQueryHandle(handle, &object, &type, &granted);
    if (!NT_SUCCESS(status))
        return STATUS_INVALID_HANDLE;
    if (type != &g_keyType)
        return STATUS_OBJECT_TYPE_MISMATCH;
    if ((granted & needed) != needed)
        return STATUS_ACCESS_DENIED;
    *key = static_cast<KeyObject*>(object)->key;
    if ((*key)->deleted)
        return STATUS_KEY_DELETED;
    return STATUS_SUCCESS;
}

// Splits a registry name into components; false when a component is empty.
bool SplitName(const std::u16string& name, std::vector<std::u16string>* parts)
{
    parts->clear();
    if (name.empty())
        return true;
    size_t start = 0;
    while (true) {
        size_t slash = name.find(u'\\', start);
        std::u16string part = name.substr(start, slash == std::u16string::npos ? std::u16string::npos : slash - start);
        if (part.empty())
            return false;
        parts->push_back(std::move(part));
        if (slash == std::u16string::npos)
            return true;
        start = slash + 1;
    }
}

// Resolves the object attributes to a starting key and the components left.
NTSTATUS ResolveStart(POBJECT_ATTRIBUTES attributes, std::shared_ptr<Hive::Key>* start,
                      std::vector<std::u16string>* parts)
{
    if (attributes == nullptr)
        return STATUS_INVALID_PARAMETER;
    std::u16string name = kx::nt::detail::ToWide(attributes->ObjectName);
    if (attributes->RootDirectory) {
        if (!name.empty() && name[0] == u'\\')
            return STATUS_OBJECT_PATH_SYNTAX_BAD;
        NTSTATUS status = KeyFromHandle(attributes->RootDirectory, 0, start);
        if (!NT_SUCCESS(status))
            return status;
        return SplitName(name, parts) ? STATUS_SUCCESS : STATUS_OBJECT_NAME_INVALID;
    }
    if (name.empty() || name[0] != u'\\')
        return STATUS_OBJECT_PATH_SYNTAX_BAD;
    if (!SplitName(name.substr(1), parts))
        return STATUS_OBJECT_NAME_INVALID;
    if (parts->empty() || !Hive::NamesEqual((*parts)[0], u"Registry"))
        return STATUS_OBJECT_PATH_NOT_FOUND;
    parts->erase(parts->begin());
    *start = Reg().hive.Root();
    return STATUS_SUCCESS;
}

NTSTATUS OpenHandle(const std::shared_ptr<Hive::Key>& key, ACCESS_MASK desired, PHANDLE handle)
{
    auto* object = new KeyObject{key};
    NTSTATUS status = ObRegisterObject(object, &g_keyType);
    if (!NT_SUCCESS(status)) {
        delete object;
        return status;
    }
    status = ObCreateHandle(object, MapKeyAccess(desired), handle);
    ObDereferenceObject(object);  // the handle holds the object now
    return status;
}

// Saves the hive when a file is attached and saved content changed.
void Persist()
{
    Registry& r = Reg();
    if (r.path.empty() || !r.autoSave || r.hive.Generation() == r.savedGeneration)
        return;
    if (r.hive.Save(r.path))
        r.savedGeneration = r.hive.Generation();
    else
        DbgPrint("registry: saving the hive to %s failed\n", r.path.c_str());
}

std::u16string ValueNameOf(PUNICODE_STRING name)
{
    return kx::nt::detail::ToWide(name);
}

// Writes a variable-size information record: the fixed part is `fixed`
// bytes of `record`, followed by the tail bytes at `tailOffset`.
NTSTATUS WriteRecord(const std::vector<UCHAR>& record, ULONG fixed, PVOID buffer, ULONG length, PULONG resultLength)
{
    if (resultLength == nullptr || (buffer == nullptr && length > 0))
        return STATUS_INVALID_PARAMETER;
    *resultLength = static_cast<ULONG>(record.size());
    if (length < fixed)
        return STATUS_BUFFER_TOO_SMALL;
    if (length < record.size()) {
        std::memcpy(buffer, record.data(), fixed);
        return STATUS_BUFFER_OVERFLOW;
    }
    std::memcpy(buffer, record.data(), record.size());
    return STATUS_SUCCESS;
}

void PutUlong(std::vector<UCHAR>& r, size_t offset, ULONG v)
{
    std::memcpy(r.data() + offset, &v, sizeof(v));
}

void PutBytes(std::vector<UCHAR>& r, size_t offset, const void* p, size_t n)
{
    if (n)
        std::memcpy(r.data() + offset, p, n);
}

NTSTATUS ValueRecord(const Hive::Value& value, KEY_VALUE_INFORMATION_CLASS infoClass, std::vector<UCHAR>* record,
                     ULONG* fixed)
{
    const ULONG nameBytes = static_cast<ULONG>(value.name.size() * sizeof(WCHAR));
    const ULONG dataBytes = static_cast<ULONG>(value.data.size());
    switch (infoClass) {
    case KeyValueBasicInformation: {
        *fixed = FIELD_OFFSET(KEY_VALUE_BASIC_INFORMATION, Name);
        record->assign(*fixed + nameBytes, 0);
        PutUlong(*record, offsetof(KEY_VALUE_BASIC_INFORMATION, Type), value.type);
        PutUlong(*record, offsetof(KEY_VALUE_BASIC_INFORMATION, NameLength), nameBytes);
        PutBytes(*record, *fixed, value.name.data(), nameBytes);
        return STATUS_SUCCESS;
    }
    case KeyValueFullInformation: {
        *fixed = FIELD_OFFSET(KEY_VALUE_FULL_INFORMATION, Name);
        const ULONG dataOffset = static_cast<ULONG>(ALIGN_UP_BY(*fixed + nameBytes, sizeof(ULONG)));
        record->assign(dataOffset + dataBytes, 0);
        PutUlong(*record, offsetof(KEY_VALUE_FULL_INFORMATION, Type), value.type);
        PutUlong(*record, offsetof(KEY_VALUE_FULL_INFORMATION, DataOffset), dataOffset);
        PutUlong(*record, offsetof(KEY_VALUE_FULL_INFORMATION, DataLength), dataBytes);
        PutUlong(*record, offsetof(KEY_VALUE_FULL_INFORMATION, NameLength), nameBytes);
        PutBytes(*record, *fixed, value.name.data(), nameBytes);
        PutBytes(*record, dataOffset, value.data.data(), dataBytes);
        return STATUS_SUCCESS;
    }
    case KeyValuePartialInformation: {
        *fixed = FIELD_OFFSET(KEY_VALUE_PARTIAL_INFORMATION, Data);
        record->assign(*fixed + dataBytes, 0);
        PutUlong(*record, offsetof(KEY_VALUE_PARTIAL_INFORMATION, Type), value.type);
        PutUlong(*record, offsetof(KEY_VALUE_PARTIAL_INFORMATION, DataLength), dataBytes);
        PutBytes(*record, *fixed, value.data.data(), dataBytes);
        return STATUS_SUCCESS;
    }
    }
    return STATUS_INVALID_PARAMETER;
}

NTSTATUS KeyRecord(const Hive::Key& key, KEY_INFORMATION_CLASS infoClass, std::vector<UCHAR>* record, ULONG* fixed)
{
    switch (infoClass) {
    case KeyBasicInformation: {
        const ULONG nameBytes = static_cast<ULONG>(key.name.size() * sizeof(WCHAR));
        *fixed = FIELD_OFFSET(KEY_BASIC_INFORMATION, Name);
        record->assign(*fixed + nameBytes, 0);
        PutUlong(*record, offsetof(KEY_BASIC_INFORMATION, NameLength), nameBytes);
        PutBytes(*record, *fixed, key.name.data(), nameBytes);
        return STATUS_SUCCESS;
    }
    case KeyFullInformation: {
        *fixed = FIELD_OFFSET(KEY_FULL_INFORMATION, Class);
        record->assign(*fixed, 0);
        ULONG maxName = 0, maxValueName = 0, maxData = 0;
        for (const auto& k : key.subkeys)
            maxName = std::max<ULONG>(maxName, static_cast<ULONG>(k->name.size() * sizeof(WCHAR)));
        for (const auto& v : key.values) {
            maxValueName = std::max<ULONG>(maxValueName, static_cast<ULONG>(v.name.size() * sizeof(WCHAR)));
            maxData = std::max<ULONG>(maxData, static_cast<ULONG>(v.data.size()));
        }
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, ClassOffset), 0xFFFFFFFFu);
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, SubKeys), static_cast<ULONG>(key.subkeys.size()));
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, MaxNameLen), maxName);
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, Values), static_cast<ULONG>(key.values.size()));
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, MaxValueNameLen), maxValueName);
        PutUlong(*record, offsetof(KEY_FULL_INFORMATION, MaxValueDataLen), maxData);
        return STATUS_SUCCESS;
    }
    case KeyNodeInformation:
        break;
    }
    return STATUS_INVALID_PARAMETER;
}

}  // namespace

NTSTATUS ZwCreateKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes,
                     ULONG TitleIndex, PUNICODE_STRING Class, ULONG CreateOptions, PULONG Disposition)
{
    if (!AtPassive("ZwCreateKey"))
        return STATUS_INVALID_DEVICE_STATE;
    if (KeyHandle == nullptr)
        return STATUS_INVALID_PARAMETER;
    *KeyHandle = nullptr;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    std::vector<std::u16string> parts;
    NTSTATUS status = ResolveStart(ObjectAttributes, &key, &parts);
    if (!NT_SUCCESS(status))
        return status;
    bool created = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!Hive::ValidKeyName(parts[i]))
            return STATUS_OBJECT_NAME_INVALID;
        std::shared_ptr<Hive::Key> next = Hive::FindSubkey(*key, parts[i]);
        if (next == nullptr) {
            if (i + 1 < parts.size())
                return STATUS_OBJECT_NAME_NOT_FOUND;
            bool isVolatile = (CreateOptions & REG_OPTION_VOLATILE) != 0;
            if (key->isVolatile && !isVolatile)
                return STATUS_CHILD_MUST_BE_VOLATILE;
            next = hive.CreateSubkey(*key, parts[i], isVolatile, &created);
            if (next == nullptr)
                return STATUS_OBJECT_NAME_INVALID;
        }
        key = next;
    }
    status = OpenHandle(key, DesiredAccess, KeyHandle);
    if (!NT_SUCCESS(status))
        return status;
    if (Disposition)
        *Disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    Persist();
    return STATUS_SUCCESS;
}

NTSTATUS ZwOpenKey(PHANDLE KeyHandle, ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes)
{
    if (!AtPassive("ZwOpenKey"))
        return STATUS_INVALID_DEVICE_STATE;
    if (KeyHandle == nullptr)
        return STATUS_INVALID_PARAMETER;
    *KeyHandle = nullptr;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    std::vector<std::u16string> parts;
    NTSTATUS status = ResolveStart(ObjectAttributes, &key, &parts);
    if (!NT_SUCCESS(status))
        return status;
    for (const std::u16string& part : parts) {
        if (!Hive::ValidKeyName(part))
            return STATUS_OBJECT_NAME_INVALID;
        key = Hive::FindSubkey(*key, part);
        if (key == nullptr)
            return STATUS_OBJECT_NAME_NOT_FOUND;
    }
    return OpenHandle(key, DesiredAccess, KeyHandle);
}

NTSTATUS ZwDeleteKey(HANDLE KeyHandle)
{
    if (!AtPassive("ZwDeleteKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, DELETE, &key);
    if (!NT_SUCCESS(status))
        return status;
    if (key->parent == nullptr || !hive.DeleteKey(*key))
        return STATUS_CANNOT_DELETE;
    Persist();
    return STATUS_SUCCESS;
}

NTSTATUS ZwQueryValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName,
                         KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass, PVOID KeyValueInformation,
                         ULONG Length, PULONG ResultLength)
{
    if (!AtPassive("ZwQueryValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, KEY_QUERY_VALUE, &key);
    if (!NT_SUCCESS(status))
        return status;
    Hive::Value* value = Hive::FindValue(*key, ValueNameOf(ValueName));
    if (value == nullptr)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::vector<UCHAR> record;
    ULONG fixed = 0;
    status = ValueRecord(*value, KeyValueInformationClass, &record, &fixed);
    if (!NT_SUCCESS(status))
        return status;
    return WriteRecord(record, fixed, KeyValueInformation, Length, ResultLength);
}

NTSTATUS ZwSetValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName, ULONG TitleIndex, ULONG Type, PVOID Data,
                       ULONG DataSize)
{
    if (!AtPassive("ZwSetValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    if ((Data == nullptr && DataSize > 0) || DataSize > Hive::kMaxValueBytes)
        return STATUS_INVALID_PARAMETER;
    std::u16string name = ValueNameOf(ValueName);
    if (!Hive::ValidValueName(name))
        return STATUS_INVALID_PARAMETER;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, KEY_SET_VALUE, &key);
    if (!NT_SUCCESS(status))
        return status;
    hive.SetValue(*key, name, Type, static_cast<const UCHAR*>(Data), DataSize);
    Persist();
    return STATUS_SUCCESS;
}

NTSTATUS ZwDeleteValueKey(HANDLE KeyHandle, PUNICODE_STRING ValueName)
{
    if (!AtPassive("ZwDeleteValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, KEY_SET_VALUE, &key);
    if (!NT_SUCCESS(status))
        return status;
    if (!hive.DeleteValue(*key, ValueNameOf(ValueName)))
        return STATUS_OBJECT_NAME_NOT_FOUND;
    Persist();
    return STATUS_SUCCESS;
}

NTSTATUS ZwEnumerateKey(HANDLE KeyHandle, ULONG Index, KEY_INFORMATION_CLASS KeyInformationClass,
                        PVOID KeyInformation, ULONG Length, PULONG ResultLength)
{
    if (!AtPassive("ZwEnumerateKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, KEY_ENUMERATE_SUB_KEYS, &key);
    if (!NT_SUCCESS(status))
        return status;
    if (Index >= key->subkeys.size())
        return STATUS_NO_MORE_ENTRIES;
    std::vector<UCHAR> record;
    ULONG fixed = 0;
    status = KeyRecord(*key->subkeys[Index], KeyInformationClass, &record, &fixed);
    if (!NT_SUCCESS(status))
        return status;
    return WriteRecord(record, fixed, KeyInformation, Length, ResultLength);
}

NTSTATUS ZwEnumerateValueKey(HANDLE KeyHandle, ULONG Index, KEY_VALUE_INFORMATION_CLASS KeyValueInformationClass,
                             PVOID KeyValueInformation, ULONG Length, PULONG ResultLength)
{
    if (!AtPassive("ZwEnumerateValueKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, KEY_QUERY_VALUE, &key);
    if (!NT_SUCCESS(status))
        return status;
    if (Index >= key->values.size())
        return STATUS_NO_MORE_ENTRIES;
    std::vector<UCHAR> record;
    ULONG fixed = 0;
    status = ValueRecord(key->values[Index], KeyValueInformationClass, &record, &fixed);
    if (!NT_SUCCESS(status))
        return status;
    return WriteRecord(record, fixed, KeyValueInformation, Length, ResultLength);
}

NTSTATUS ZwQueryKey(HANDLE KeyHandle, KEY_INFORMATION_CLASS KeyInformationClass, PVOID KeyInformation, ULONG Length,
                    PULONG ResultLength)
{
    if (!AtPassive("ZwQueryKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    // Basic information needs no right; the counts need KEY_QUERY_VALUE.
    NTSTATUS status =
        KeyFromHandle(KeyHandle, KeyInformationClass == KeyBasicInformation ? 0 : KEY_QUERY_VALUE, &key);
    if (!NT_SUCCESS(status))
        return status;
    std::vector<UCHAR> record;
    ULONG fixed = 0;
    status = KeyRecord(*key, KeyInformationClass, &record, &fixed);
    if (!NT_SUCCESS(status))
        return status;
    return WriteRecord(record, fixed, KeyInformation, Length, ResultLength);
}

NTSTATUS ZwFlushKey(HANDLE KeyHandle)
{
    if (!AtPassive("ZwFlushKey"))
        return STATUS_INVALID_DEVICE_STATE;
    Hive& hive = Reg().hive;
    std::lock_guard<std::recursive_mutex> lock(hive.Lock());
    std::shared_ptr<Hive::Key> key;
    NTSTATUS status = KeyFromHandle(KeyHandle, 0, &key);
    if (!NT_SUCCESS(status))
        return status;
    return kx::nt::RegistrySave();
}

NTSTATUS ZwClose(HANDLE Handle)
{
    return ObCloseHandle(Handle, KernelMode);
}

NTSTATUS IoOpenDeviceRegistryKey(PDEVICE_OBJECT DeviceObject, ULONG DevInstKeyType, ACCESS_MASK DesiredAccess,
                                 PHANDLE DevInstRegKey)
{
    if (DevInstRegKey == nullptr || DeviceObject == nullptr)
        return STATUS_INVALID_PARAMETER;
    *DevInstRegKey = nullptr;
    // Any device of a PnP stack finds its physical device object.
    kx::nt::PnpDevice* device = kx::nt::PnpFindDevice(kx::nt::detail::BottomOfStack(DeviceObject));
    if (device == nullptr)
        return STATUS_INVALID_DEVICE_REQUEST;
    std::u16string path;
    if (DevInstKeyType == PLUGPLAY_REGKEY_DRIVER)
        path = kx::nt::PnpDriverKeyPath(device);
    else if (DevInstKeyType == PLUGPLAY_REGKEY_DEVICE)
        path = u"\\Registry\\Machine\\System\\CurrentControlSet\\Enum\\" + kx::nt::PnpInstanceId(device) +
               u"\\Device Parameters";
    else
        return STATUS_INVALID_PARAMETER;
    UNICODE_STRING name;
    kx::nt::detail::FillUnicodeString(&name, path);
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE | OBJ_KERNEL_HANDLE, nullptr, nullptr);
    return ZwOpenKey(DevInstRegKey, DesiredAccess, &attributes);
}

namespace kx::nt::detail {

namespace {

// Walks an absolute path; with create, makes the missing keys.
std::shared_ptr<Hive::Key> WalkPath(const std::u16string& path, bool create)
{
    std::vector<std::u16string> parts;
    if (path.empty() || path[0] != u'\\' || !SplitName(path.substr(1), &parts) || parts.empty() ||
        !Hive::NamesEqual(parts[0], u"Registry"))
        return nullptr;
    Hive& hive = Reg().hive;
    std::shared_ptr<Hive::Key> key = hive.Root();
    for (size_t i = 1; i < parts.size() && key; ++i)
        key = create ? hive.CreateSubkey(*key, parts[i], false, nullptr) : Hive::FindSubkey(*key, parts[i]);
    return key;
}

}  // namespace

NTSTATUS RegistryEnsureKey(const std::u16string& path)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().hive.Lock());
    if (WalkPath(path, true) == nullptr)
        return STATUS_OBJECT_NAME_INVALID;
    Persist();
    return STATUS_SUCCESS;
}

NTSTATUS RegistrySetValue(const std::u16string& path, const std::u16string& name, ULONG type, const VOID* data,
                          ULONG size)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().hive.Lock());
    std::shared_ptr<Hive::Key> key = WalkPath(path, true);
    if (key == nullptr)
        return STATUS_OBJECT_NAME_INVALID;
    Reg().hive.SetValue(*key, name, type, static_cast<const UCHAR*>(data), size);
    Persist();
    return STATUS_SUCCESS;
}

bool RegistryGetString(const std::u16string& path, const std::u16string& name, std::u16string* value)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().hive.Lock());
    std::shared_ptr<Hive::Key> key = WalkPath(path, false);
    if (key == nullptr)
        return false;
    Hive::Value* v = Hive::FindValue(*key, name);
    if (v == nullptr || (v->type != REG_SZ && v->type != REG_EXPAND_SZ))
        return false;
    value->assign(reinterpret_cast<const char16_t*>(v->data.data()), v->data.size() / sizeof(char16_t));
    while (!value->empty() && value->back() == 0)
        value->pop_back();
    return true;
}

std::vector<std::u16string> RegistrySubkeys(const std::u16string& path)
{
    std::lock_guard<std::recursive_mutex> lock(Reg().hive.Lock());
    std::vector<std::u16string> names;
    std::shared_ptr<Hive::Key> key = WalkPath(path, false);
    if (key)
        for (const auto& k : key->subkeys)
            names.push_back(k->name);
    return names;
}

}  // namespace kx::nt::detail

namespace kx::nt {

VOID RegistryReset()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    r.path.clear();
    r.autoSave = true;
    r.hive.Clear();
    CreateStandardKeys(r.hive);
    r.savedGeneration = r.hive.Generation();
}

NTSTATUS RegistryAttachFile(const std::string& path)
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    switch (r.hive.Load(path)) {
    case Hive::LoadResult::Ok:
        break;
    case Hive::LoadResult::Missing:
        CreateStandardKeys(r.hive);
        if (!r.hive.Save(path))
            return STATUS_UNSUCCESSFUL;
        break;
    case Hive::LoadResult::Corrupt:
        return STATUS_REGISTRY_CORRUPT;
    case Hive::LoadResult::IoError:
        return STATUS_UNSUCCESSFUL;
    }
    CreateStandardKeys(r.hive);
    r.path = path;
    r.savedGeneration = r.hive.Generation();
    return STATUS_SUCCESS;
}

VOID RegistrySetAutoSave(bool enabled)
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    r.autoSave = enabled;
    if (enabled)
        Persist();
}

VOID RegistryDetachFile()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    r.path.clear();
}

NTSTATUS RegistrySave()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    if (r.path.empty())
        return STATUS_SUCCESS;
    if (!r.hive.Save(r.path))
        return STATUS_UNSUCCESSFUL;
    r.savedGeneration = r.hive.Generation();
    return STATUS_SUCCESS;
}

bool RegistryIsSaved()
{
    Registry& r = Reg();
    std::lock_guard<std::recursive_mutex> lock(r.hive.Lock());
    return r.path.empty() || r.hive.Generation() == r.savedGeneration;
}

Hive& RegistryHive()
{
    return Reg().hive;
}

}  // namespace kx::nt
