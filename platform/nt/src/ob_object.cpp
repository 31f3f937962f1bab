// Object manager: counted objects and the handle table.
#include "ke_internal.h"

#include <unordered_map>

using namespace kx::nt;

namespace {

struct ObjectEntry {
    POBJECT_TYPE Type;
    LONG_PTR Count;
};

struct HandleEntry {
    PVOID Object;
    ACCESS_MASK Granted;
};

struct ObjectTable {
    std::mutex Lock;
    std::unordered_map<PVOID, ObjectEntry> Objects;
    std::unordered_map<ULONG_PTR, HandleEntry> Handles;
    ULONG_PTR NextHandle = 0x100;
};

ObjectTable& T()
{
    static ObjectTable* t = new ObjectTable;
    return *t;
}

OBJECT_TYPE g_eventType = {"Event", nullptr};
POBJECT_TYPE g_eventTypePtr = &g_eventType;

}  // namespace

POBJECT_TYPE* ExEventObjectType = &g_eventTypePtr;

NTSTATUS ObRegisterObject(PVOID object, POBJECT_TYPE type)
{
    if (!object || !type) {
        NtVerifierReportViolation(NtViolationObject, "ObRegisterObject", "null object or type");
        return STATUS_INVALID_PARAMETER;
    }
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    if (!t.Objects.emplace(object, ObjectEntry{type, 1}).second)
        return STATUS_OBJECT_NAME_COLLISION;
    return STATUS_SUCCESS;
}

BOOLEAN ObIsObject(PVOID object)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    return t.Objects.count(object) ? TRUE : FALSE;
}

POBJECT_TYPE ObGetObjectType(PVOID object)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    return it == t.Objects.end() ? nullptr : it->second.Type;
}

LONG_PTR ObGetObjectReferenceCount(PVOID object)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    return it == t.Objects.end() ? 0 : it->second.Count;
}

LONG_PTR ObReferenceObject(PVOID object)
{
    ObjectTable& t = T();
    std::unique_lock<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    if (it == t.Objects.end()) {
        lk.unlock();
        NtVerifierReportViolation(NtViolationObject, "ObReferenceObject", "%p is not a counted object (deleted?)", object);
        return 0;
    }
    return ++it->second.Count;
}

LONG_PTR ObDereferenceObject(PVOID object)
{
    ObjectTable& t = T();
    std::unique_lock<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    if (it == t.Objects.end()) {
        lk.unlock();
        NtVerifierReportViolation(NtViolationObject, "ObDereferenceObject",
                                  "%p is not a counted object (dereferenced once too often?)", object);
        return 0;
    }
    LONG_PTR count = --it->second.Count;
    if (count > 0)
        return count;
    POBJECT_TYPE type = it->second.Type;
    t.Objects.erase(it);
    lk.unlock();
    if (type->DeleteProcedure)
        type->DeleteProcedure(object);
    return 0;
}

NTSTATUS ObReferenceObjectByPointer(PVOID object, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                    KPROCESSOR_MODE accessMode)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    if (it == t.Objects.end() || it->second.Count <= 0)
        return STATUS_INVALID_PARAMETER;
    if (objectType && it->second.Type != objectType)
        return STATUS_OBJECT_TYPE_MISMATCH;
    ++it->second.Count;
    return STATUS_SUCCESS;
}

NTSTATUS ObCreateHandle(PVOID object, ACCESS_MASK grantedAccess, PHANDLE handle)
{
    if (!handle)
        return STATUS_INVALID_PARAMETER;
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    if (it == t.Objects.end())
        return STATUS_INVALID_PARAMETER;
    ++it->second.Count;
    ULONG_PTR value = t.NextHandle;
    t.NextHandle += 4;
    t.Handles[value] = HandleEntry{object, grantedAccess};
    *handle = reinterpret_cast<HANDLE>(value);
    return STATUS_SUCCESS;
}

NTSTATUS ObQueryHandle(HANDLE handle, PVOID* object, POBJECT_TYPE* type, PACCESS_MASK grantedAccess)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Handles.find(reinterpret_cast<ULONG_PTR>(handle));
    if (it == t.Handles.end())
        return STATUS_INVALID_HANDLE;
    if (object)
        *object = it->second.Object;
    if (type) {
        auto o = t.Objects.find(it->second.Object);
        *type = o == t.Objects.end() ? nullptr : o->second.Type;
    }
    if (grantedAccess)
        *grantedAccess = it->second.Granted;
    return STATUS_SUCCESS;
}

NTSTATUS ObReferenceObjectByHandle(HANDLE handle, ACCESS_MASK desiredAccess, POBJECT_TYPE objectType,
                                   KPROCESSOR_MODE accessMode, PVOID* object,
                                   POBJECT_HANDLE_INFORMATION handleInformation)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    *object = nullptr;
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto h = t.Handles.find(reinterpret_cast<ULONG_PTR>(handle));
    if (h == t.Handles.end())
        return STATUS_INVALID_HANDLE;
    auto o = t.Objects.find(h->second.Object);
    if (o == t.Objects.end())
        return STATUS_INVALID_HANDLE;
    if (objectType && o->second.Type != objectType)
        return STATUS_OBJECT_TYPE_MISMATCH;
    if (accessMode == UserMode && (desiredAccess & ~h->second.Granted) != 0)
        return STATUS_ACCESS_DENIED;
    ++o->second.Count;
    *object = h->second.Object;
    if (handleInformation) {
        handleInformation->HandleAttributes = 0;
        handleInformation->GrantedAccess = h->second.Granted;
    }
    return STATUS_SUCCESS;
}

NTSTATUS ObCloseHandle(HANDLE handle, KPROCESSOR_MODE previousMode)
{
    PVOID object;
    {
        ObjectTable& t = T();
        std::lock_guard<std::mutex> lk(t.Lock);
        auto h = t.Handles.find(reinterpret_cast<ULONG_PTR>(handle));
        if (h == t.Handles.end())
            return STATUS_INVALID_HANDLE;
        object = h->second.Object;
        t.Handles.erase(h);
    }
    ObDereferenceObject(object);
    return STATUS_SUCCESS;
}

ULONG ObOpenHandleCount()
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    return static_cast<ULONG>(t.Handles.size());
}

ULONG ObLiveObjectCount()
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    return static_cast<ULONG>(t.Objects.size());
}

namespace kx::nt {
bool ObTryReference(PVOID object)
{
    ObjectTable& t = T();
    std::lock_guard<std::mutex> lk(t.Lock);
    auto it = t.Objects.find(object);
    if (it == t.Objects.end() || it->second.Count <= 0)
        return false;
    ++it->second.Count;
    return true;
}
}  // namespace kx::nt
