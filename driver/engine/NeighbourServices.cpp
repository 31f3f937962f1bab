#include "EffectChainInterface.h"

#include "nt/ntddk.h"

namespace {

PVOID volatile g_services = nullptr;  // a const ENGINE_NEIGHBOUR_SERVICES

}  // namespace

VOID EngineSetNeighbourServices(const ENGINE_NEIGHBOUR_SERVICES* services)
{
    WritePointerRelease(&g_services, const_cast<ENGINE_NEIGHBOUR_SERVICES*>(services));
}

const ENGINE_NEIGHBOUR_SERVICES* EngineNeighbourServices()
{
    return static_cast<const ENGINE_NEIGHBOUR_SERVICES*>(ReadPointerAcquire(&g_services));
}
