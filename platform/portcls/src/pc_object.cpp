#include "pc_object.h"

#include "nt/ex.h"

#include <new>

namespace kx::pc {

void* CPcObject::operator new(size_t size, const std::nothrow_t&) noexcept
{
    void* p = ExAllocatePoolWithTag(NonPagedPoolNx, size, kPoolTag);
    if (p != nullptr)
        RtlZeroMemory(p, size);
    return p;
}

void CPcObject::operator delete(void* p)
{
    if (p != nullptr)
        ExFreePoolWithTag(p, kPoolTag);
}

}  // namespace kx::pc
