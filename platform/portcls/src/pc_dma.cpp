#include "pc_dma.h"

#include <cstring>

namespace kx::pc {

namespace {

constexpr ULONG kDmaTag = KX_POOL_TAG("PcDm");

class CSystemDmaChannel final : public CPcObject, public IDmaChannel {
public:
    explicit CSystemDmaChannel(ULONG maximum) : m_maximum(maximum) {}

    KX_PC_UNKNOWN

    STDMETHODIMP AllocateBuffer(ULONG BufferSize, PPHYSICAL_ADDRESS PhysicalAddressConstraint) override
    {
        if (BufferSize == 0 || BufferSize > m_maximum)
            return STATUS_INVALID_PARAMETER;
        auto* buffer = static_cast<BYTE*>(ExAllocatePoolWithTag(NonPagedPoolCacheAligned, BufferSize, kDmaTag));
        if (buffer == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        std::memset(buffer, 0, BufferSize);
        FreeBuffer();
        m_buffer = buffer;
        m_allocated = m_size = BufferSize;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP_(void) FreeBuffer() override
    {
        if (m_buffer)
            ExFreePoolWithTag(m_buffer, kDmaTag);
        m_buffer = nullptr;
        m_allocated = m_size = 0;
    }
    STDMETHODIMP_(ULONG) TransferCount() override { return m_allocated; }
    STDMETHODIMP_(ULONG) MaximumBufferSize() override { return m_maximum; }
    STDMETHODIMP_(ULONG) AllocatedBufferSize() override { return m_allocated; }
    STDMETHODIMP_(ULONG) BufferSize() override { return m_size ? m_size : m_allocated; }
    STDMETHODIMP_(void) SetBufferSize(ULONG BufferSize) override
    {
        if (BufferSize <= m_allocated)
            m_size = BufferSize;
    }
    STDMETHODIMP_(PVOID) SystemAddress() override { return m_buffer; }
    STDMETHODIMP_(PHYSICAL_ADDRESS) PhysicalAddress(PPHYSICAL_ADDRESS PhysicalAddress) override
    {
        PHYSICAL_ADDRESS address{};
        address.QuadPart = static_cast<LONGLONG>(reinterpret_cast<ULONG_PTR>(m_buffer));
        if (PhysicalAddress)
            *PhysicalAddress = address;
        return address;
    }
    STDMETHODIMP_(PVOID) GetAdapterObject() override { return nullptr; }
    // Copies only when the buffer side lies wholly inside the buffer.
    STDMETHODIMP_(void) CopyTo(PVOID Destination, PVOID Source, ULONG ByteCount) override
    {
        if (Inside(Destination, ByteCount) && Source != nullptr)
            std::memmove(Destination, Source, ByteCount);
    }
    STDMETHODIMP_(void) CopyFrom(PVOID Destination, PVOID Source, ULONG ByteCount) override
    {
        if (Inside(Source, ByteCount) && Destination != nullptr)
            std::memmove(Destination, Source, ByteCount);
    }

private:
    ~CSystemDmaChannel() override { FreeBuffer(); }

    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IDmaChannel)
            return static_cast<IDmaChannel*>(this);
        return nullptr;
    }

    bool Inside(PVOID p, ULONG bytes) const
    {
        auto* b = static_cast<BYTE*>(p);
        return m_buffer != nullptr && b >= m_buffer && b <= m_buffer + BufferSizeConst() &&
               bytes <= static_cast<ULONG>(m_buffer + BufferSizeConst() - b);
    }
    ULONG BufferSizeConst() const { return m_size ? m_size : m_allocated; }

    ULONG m_maximum;
    BYTE* m_buffer = nullptr;
    ULONG m_allocated = 0;
    ULONG m_size = 0;
};

}  // namespace

NTSTATUS NewSystemDmaChannel(PDMACHANNEL* channel, ULONG maximumLength)
{
    if (channel == nullptr)
        return STATUS_INVALID_PARAMETER;
    *channel = nullptr;
    auto* c = new (std::nothrow) CSystemDmaChannel(maximumLength);
    if (c == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *channel = c;
    return STATUS_SUCCESS;
}

}  // namespace kx::pc
