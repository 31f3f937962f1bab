#include "EffectChainInterface.h"

namespace {

const ENGINE_NEIGHBOUR_SERVICES* g_services = nullptr;

}  // namespace

VOID EngineSetNeighbourServices(const ENGINE_NEIGHBOUR_SERVICES* services)
{
    __atomic_store_n(&g_services, services, __ATOMIC_RELEASE);
}

const ENGINE_NEIGHBOUR_SERVICES* EngineNeighbourServices()
{
    return __atomic_load_n(&g_services, __ATOMIC_ACQUIRE);
}
