#include "EngineUnknown.h"

NTSTATUS CEngineUnknown::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return E_INVALIDARG;
    if (IsEqualGUID(iid, IID_IUnknown))
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    *object = nullptr;
    return E_NOINTERFACE;
}
