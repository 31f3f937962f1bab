// Callback objects: a namespace of named objects under "\Callback\", each
// with an ordered list of registrations that ExNotifyCallback calls.
#include "ke_internal.h"

#include "nt/rtl.h"

#include "base/wstring.h"

#include <string>
#include <thread>
#include <vector>

using namespace kx::nt;

namespace {

constexpr ULONG kRegistrationTag = KX_POOL_TAG("CbRg");

struct Registration {
    ULONG Magic;
    LIST_ENTRY Link;
    PCALLBACK_OBJECT Object;
    PCALLBACK_FUNCTION Function;
    PVOID Context;
    LONG Busy;
    PKTHREAD Notifier;  // the thread running the function while Busy
    bool Removed;
};

void DeleteCallbackObject(PVOID object);
OBJECT_TYPE g_callbackType = {"Callback", DeleteCallbackObject};
POBJECT_TYPE g_callbackTypePtr = &g_callbackType;

std::mutex& NamespaceLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::vector<PCALLBACK_OBJECT>& Namespace()
{
    static auto* v = new std::vector<PCALLBACK_OBJECT>;
    return *v;
}

}  // namespace

struct CALLBACK_OBJECT {
    ULONG Magic;
    std::u16string Name;
    bool AllowMultiple;
    bool Permanent;
    std::mutex Lock;
    LIST_ENTRY Registrations;
    ULONG Count = 0;
};

POBJECT_TYPE* ExCallbackObjectType = &g_callbackTypePtr;

namespace {

void DeleteCallbackObject(PVOID object)
{
    auto* cb = static_cast<PCALLBACK_OBJECT>(object);
    {
        std::lock_guard<std::mutex> lk(NamespaceLock());
        auto& ns = Namespace();
        for (auto it = ns.begin(); it != ns.end(); ++it)
            if (*it == cb) {
                ns.erase(it);
                break;
            }
    }
    cb->Magic = 0;
    delete cb;
}

bool NameMatches(const std::u16string& a, const std::u16string& b, bool insensitive)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        WCHAR x = a[i], y = b[i];
        if (insensitive) {
            x = kx::WideToUpper(x);
            y = kx::WideToUpper(y);
        }
        if (x != y)
            return false;
    }
    return true;
}

bool IsCallbackObject(PVOID object) { return object && ObGetObjectType(object) == &g_callbackType; }

}  // namespace

NTSTATUS ExCreateCallback(PCALLBACK_OBJECT* callbackObject, POBJECT_ATTRIBUTES objectAttributes, BOOLEAN create,
                          BOOLEAN allowMultipleCallbacks)
{
    if (!callbackObject || !objectAttributes || !objectAttributes->ObjectName)
        return STATUS_INVALID_PARAMETER;
    *callbackObject = nullptr;
    PCUNICODE_STRING name = objectAttributes->ObjectName;
    if ((name->Length & 1) || name->Length > name->MaximumLength || (name->Length && !name->Buffer))
        return STATUS_OBJECT_NAME_INVALID;
    std::u16string full(name->Buffer, name->Length / sizeof(WCHAR));
    static const std::u16string prefix = u"\\Callback\\";
    if (full.size() <= prefix.size() || !NameMatches(full.substr(0, prefix.size()), prefix, true))
        return STATUS_OBJECT_PATH_NOT_FOUND;
    bool insensitive = (objectAttributes->Attributes & OBJ_CASE_INSENSITIVE) != 0;

    std::lock_guard<std::mutex> lk(NamespaceLock());
    for (PCALLBACK_OBJECT cb : Namespace()) {
        if (NameMatches(cb->Name, full, insensitive) && ObTryReference(cb)) {
            *callbackObject = cb;
            return STATUS_SUCCESS;
        }
    }
    if (!create)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    auto* cb = new CALLBACK_OBJECT;
    cb->Magic = kInitializedMagic;
    cb->Name = full;
    cb->AllowMultiple = allowMultipleCallbacks != FALSE;
    cb->Permanent = (objectAttributes->Attributes & OBJ_PERMANENT) != 0;
    InitializeListHead(&cb->Registrations);
    ObRegisterObject(cb, &g_callbackType);
    if (cb->Permanent)
        ObReferenceObject(cb);  // the namespace's own reference
    Namespace().push_back(cb);
    *callbackObject = cb;
    return STATUS_SUCCESS;
}

PVOID ExRegisterCallback(PCALLBACK_OBJECT callbackObject, PCALLBACK_FUNCTION callbackFunction, PVOID callbackContext)
{
    if (!IsCallbackObject(callbackObject) || !callbackFunction) {
        NtVerifierReportViolation(NtViolationObject, "ExRegisterCallback", "%p is not a callback object",
                                  static_cast<void*>(callbackObject));
        return nullptr;
    }
    auto* reg = static_cast<Registration*>(ExAllocatePoolWithTag(NonPagedPool, sizeof(Registration), kRegistrationTag));
    if (!reg)
        return nullptr;
    reg->Magic = kInitializedMagic;
    reg->Object = callbackObject;
    reg->Function = callbackFunction;
    reg->Context = callbackContext;
    reg->Busy = 0;
    reg->Notifier = nullptr;
    reg->Removed = false;
    {
        std::lock_guard<std::mutex> lk(callbackObject->Lock);
        if (!callbackObject->AllowMultiple && callbackObject->Count > 0) {
            reg->Magic = 0;
            ExFreePoolWithTag(reg, kRegistrationTag);
            return nullptr;
        }
        InsertTailList(&callbackObject->Registrations, &reg->Link);
        ++callbackObject->Count;
    }
    ObReferenceObject(callbackObject);
    return reg;
}

VOID ExUnregisterCallback(PVOID callbackRegistration)
{
    auto* reg = static_cast<Registration*>(callbackRegistration);
    if (!reg || !NtPoolQueryBlock(reg, nullptr, nullptr) || reg->Magic != kInitializedMagic) {
        NtVerifierReportViolation(NtViolationObject, "ExUnregisterCallback", "%p is not a callback registration",
                                  callbackRegistration);
        return;
    }
    PCALLBACK_OBJECT cb = reg->Object;
    {
        std::unique_lock<std::mutex> lk(cb->Lock);
        if (reg->Busy > 0 && reg->Notifier == kx::nt::CurrentThread()) {
            lk.unlock();
            NtVerifierReportViolation(NtViolationObject, "ExUnregisterCallback",
                                      "registration %p unregistered from inside its own notification",
                                      callbackRegistration);
            return;
        }
        reg->Removed = true;
        while (reg->Busy > 0) {
            lk.unlock();
            std::this_thread::yield();
            lk.lock();
        }
        RemoveEntryList(&reg->Link);
        --cb->Count;
    }
    reg->Magic = 0;
    ExFreePoolWithTag(reg, kRegistrationTag);
    ObDereferenceObject(cb);
}

VOID ExNotifyCallback(PVOID callbackObject, PVOID argument1, PVOID argument2)
{
    if (!IsCallbackObject(callbackObject)) {
        NtVerifierReportViolation(NtViolationObject, "ExNotifyCallback", "%p is not a callback object", callbackObject);
        return;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, "ExNotifyCallback", "called at IRQL %u", static_cast<unsigned>(irql));
        return;
    }
    auto* cb = static_cast<PCALLBACK_OBJECT>(callbackObject);
    std::unique_lock<std::mutex> lk(cb->Lock);
    PLIST_ENTRY entry = cb->Registrations.Flink;
    while (entry != &cb->Registrations) {
        Registration* reg = CONTAINING_RECORD(entry, Registration, Link);
        if (reg->Removed) {
            entry = entry->Flink;
            continue;
        }
        ++reg->Busy;
        reg->Notifier = kx::nt::CurrentThread();
        lk.unlock();
        reg->Function(reg->Context, argument1, argument2);
        lk.lock();
        entry = reg->Link.Flink;
        if (--reg->Busy == 0)
            reg->Notifier = nullptr;
    }
}

namespace kx::nt {

void ResetCallbacks()
{
    std::vector<PCALLBACK_OBJECT> permanent;
    {
        std::lock_guard<std::mutex> lk(NamespaceLock());
        auto& ns = Namespace();
        for (PCALLBACK_OBJECT cb : ns)
            if (cb->Permanent)
                permanent.push_back(cb);
        ns.clear();
    }
    // Dropping the namespace's reference deletes each object no one else holds.
    for (PCALLBACK_OBJECT cb : permanent) {
        cb->Permanent = false;
        ObDereferenceObject(cb);
    }
}

}  // namespace kx::nt
