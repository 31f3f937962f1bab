#include "PoolNew.h"

#include <cstring>

PVOID AllocateZeroedPool(POOL_TYPE poolType, SIZE_T bytes, ULONG tag)
{
    if (bytes == 0)
        return nullptr;
    PVOID p = ExAllocatePoolWithTag(poolType, bytes, tag);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}
