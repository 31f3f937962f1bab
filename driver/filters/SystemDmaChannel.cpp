#include "SystemDmaChannel.h"

#include "PositionScale.h"

#include "ks/wave_format.h"

#include <cstring>

namespace {

ULONG Min(ULONG a, ULONG b) { return a < b ? a : b; }

}  // namespace

CSystemDmaChannel::CSystemDmaChannel(ULONG tag, ULONG maximumBytes) : m_Tag(tag), m_MaximumSize(maximumBytes)
{
    KeInitializeSpinLock(&m_Lock);
}

CSystemDmaChannel::~CSystemDmaChannel()
{
    if (m_Buffer)
        ExFreePoolWithTag(m_Buffer, m_Tag);
}

VOID CSystemDmaChannel::ReplaceBuffer(PUCHAR fresh, ULONG bytes, DmaBufferChange change)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    PUCHAR old = m_Buffer;
    m_Buffer = fresh;
    m_AllocatedSize = bytes;
    m_BufferSize = bytes;
    BufferChangedLocked(change);
    KeReleaseSpinLock(&m_Lock, irql);
    if (old)
        ExFreePoolWithTag(old, m_Tag);
}

NTSTATUS CSystemDmaChannel::AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS)
{
    if (bufferSize == 0 || bufferSize > m_MaximumSize)
        return STATUS_INVALID_PARAMETER;
    auto* fresh = static_cast<PUCHAR>(ExAllocatePool2(POOL_FLAG_NON_PAGED, bufferSize, m_Tag));
    if (!fresh)
        return STATUS_INSUFFICIENT_RESOURCES;
    ReplaceBuffer(fresh, bufferSize, DmaBufferChange::Allocated);
    return STATUS_SUCCESS;
}

void CSystemDmaChannel::FreeBuffer()
{
    ReplaceBuffer(nullptr, 0, DmaBufferChange::Freed);
}

void CSystemDmaChannel::SetBufferSize(ULONG bufferSize)
{
    const ULONG block = m_Format.Format.nBlockAlign;
    if (block == 0 || bufferSize < block || bufferSize > m_AllocatedSize)
        return;
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_BufferSize = bufferSize - bufferSize % block;
    BufferChangedLocked(DmaBufferChange::Resized);
    KeReleaseSpinLock(&m_Lock, irql);
}

PHYSICAL_ADDRESS CSystemDmaChannel::PhysicalAddress(PPHYSICAL_ADDRESS physicalAddress)
{
    PHYSICAL_ADDRESS zero = {};
    if (physicalAddress)
        *physicalAddress = zero;
    return zero;
}

BOOLEAN CSystemDmaChannel::InBuffer(const UCHAR* start, ULONG byteCount, ULONG size) const
{
    return m_Buffer && start >= m_Buffer && start <= m_Buffer + size &&
                   byteCount <= static_cast<ULONG>(m_Buffer + size - start)
               ? TRUE
               : FALSE;
}

void CSystemDmaChannel::CopyTo(PVOID destination, PVOID source, ULONG byteCount)
{
    if (!source || !InBuffer(static_cast<const UCHAR*>(destination), byteCount, BufferSize()))
        return;
    RtlCopyMemory(destination, source, byteCount);
}

void CSystemDmaChannel::CopyFrom(PVOID destination, PVOID source, ULONG byteCount)
{
    if (!destination || !InBuffer(static_cast<const UCHAR*>(source), byteCount, BufferSize()))
        return;
    RtlCopyMemory(destination, source, byteCount);
}

VOID CSystemDmaChannel::FillInBuffer(PVOID start, ULONG byteCount, ULONG size, UCHAR silence)
{
    if (!InBuffer(static_cast<const UCHAR*>(start), byteCount, size))
        return;
    RtlFillMemory(start, byteCount, silence);
}

BOOLEAN CSystemDmaChannel::HasSameFrames(const WAVEFORMATEX& format) const
{
    return format.nSamplesPerSec == m_Format.Format.nSamplesPerSec && format.nChannels == m_Format.Format.nChannels &&
                   format.wBitsPerSample == m_Format.Format.wBitsPerSample
               ? TRUE
               : FALSE;
}

VOID CSystemDmaChannel::AdoptFormat(const WAVEFORMATEXTENSIBLE& format)
{
    KIRQL irql;
    KeAcquireSpinLock(&m_Lock, &irql);
    m_Format = format;
    KeReleaseSpinLock(&m_Lock, irql);
}

NTSTATUS CSystemDmaChannel::NormalizeAtByteRate(PLONGLONG physicalPosition) const
{
    if (!physicalPosition)
        return STATUS_INVALID_PARAMETER;
    const ULONG bytesPerSecond = m_Format.Format.nAvgBytesPerSec;
    if (bytesPerSecond == 0)
        return STATUS_INVALID_DEVICE_STATE;
    *physicalPosition = ScalePosition(*physicalPosition, 10000000u, bytesPerSecond);
    return STATUS_SUCCESS;
}

NTSTATUS CSystemDmaChannel::CopyWaveRecord(const KSDATAFORMAT* format, ULONG formatBytes, WAVEFORMATEXTENSIBLE* copy,
                                           ULONG* available)
{
    if (!format || formatBytes < sizeof(KSDATAFORMAT) || format->FormatSize > formatBytes)
        return STATUS_INVALID_PARAMETER;
    const WAVEFORMATEX* found = ks::FindWaveFormat(format, formatBytes);
    if (!found)
        return STATUS_INVALID_PARAMETER;
    *available =
        static_cast<ULONG>(reinterpret_cast<const UCHAR*>(format) + formatBytes - reinterpret_cast<const UCHAR*>(found));
    *copy = {};
    const ULONG wanted = sizeof(WAVEFORMATEX) + found->cbSize;
    std::memcpy(copy, found, Min(Min(wanted, *available), sizeof(*copy)));
    return STATUS_SUCCESS;
}

BOOLEAN CSystemDmaChannel::HasWholeByteFrames(const WAVEFORMATEX& format)
{
    return format.nChannels != 0 && format.wBitsPerSample != 0 && format.wBitsPerSample % 8 == 0 &&
                   format.nSamplesPerSec != 0 && format.nBlockAlign == format.nChannels * (format.wBitsPerSample / 8)
               ? TRUE
               : FALSE;
}
