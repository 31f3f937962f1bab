#include "stdunk.h"

CUnknown::CUnknown(PUNKNOWN outerUnknown) : m_lRefCount(0), m_pUnknownOuter(nullptr), m_NonDelegating(this)
{
    m_pUnknownOuter = outerUnknown ? outerUnknown : &m_NonDelegating;
}

CUnknown::~CUnknown() = default;

NTSTATUS CUnknown::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUnknown)) {
        *object = &m_NonDelegating;
        NonDelegatingAddRef();
        return STATUS_SUCCESS;
    }
    *object = nullptr;
    return STATUS_INVALID_PARAMETER;
}

ULONG CUnknown::NonDelegatingAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_lRefCount));
}

ULONG CUnknown::NonDelegatingRelease()
{
    LONG count = InterlockedDecrement(&m_lRefCount);
    if (count == 0) {
        // Keep the object alive through a QueryInterface/Release pair its
        // destructor may make on itself.
        m_lRefCount = 1;
        delete this;
    }
    return static_cast<ULONG>(count < 0 ? 0 : count);
}
