// Shared base of the framework's COM objects: a reference count, pool
// storage with the framework's tag, and QueryInterface through a table of
// (IID, interface pointer) answers the object builds.
#pragma once

#include "portcls/portcls.h"

#include <new>

namespace kx::pc {

inline constexpr ULONG kPoolTag = KX_POOL_TAG("PcNw");

class CPcObject {
public:
    CPcObject() = default;
    virtual ~CPcObject() = default;
    CPcObject(const CPcObject&) = delete;
    CPcObject& operator=(const CPcObject&) = delete;

    // Objects are made with new (std::nothrow) only.
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* p);

    ULONG AddRefObject() { return static_cast<ULONG>(InterlockedIncrement(&m_refs)); }
    ULONG ReleaseObject()
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

protected:
    // The interface answering `iid`, or null.
    virtual PVOID FindInterface(REFIID iid) = 0;

public:
    NTSTATUS QueryObject(REFIID iid, PVOID* object)
    {
        if (object == nullptr)
            return STATUS_INVALID_PARAMETER;
        PVOID found = FindInterface(iid);
        *object = found;
        if (found == nullptr)
            return STATUS_INVALID_PARAMETER;
        AddRefObject();
        return STATUS_SUCCESS;
    }

private:
    LONG m_refs = 1;
};

// IUnknown methods of a class derived from CPcObject and its interfaces.
#define KX_PC_UNKNOWN                                                                       \
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override                         \
    {                                                                                       \
        return QueryObject(iid, object);                                                    \
    }                                                                                       \
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefObject(); }                       \
    STDMETHODIMP_(ULONG) Release() override { return ReleaseObject(); }

}  // namespace kx::pc
