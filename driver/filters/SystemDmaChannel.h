// CSystemDmaChannel: the DMA channel a cyclic wave stream is to itself. The
// buffer lives in non-paged system memory; the port moves client data in
// or out of it with CopyTo/CopyFrom, and the stream's data path (the engine
// voice, the capture endpoint, the wire) reads or writes it at
// DISPATCH_LEVEL under m_Lock.
//
// The buffer, its sizes, the format its frames follow and the positions the
// stream keeps in it change together under m_Lock: a new or freed buffer is
// swapped in while the lock is held and the stream resets its positions in
// the same step (BufferChangedLocked), so the data path never sees a freed
// buffer or an offset past the end.
#pragma once

#include "KernelLibWaveCyclic.h"

// Why a stream is asked to reset the positions it keeps in its buffer.
enum class DmaBufferChange { Allocated, Freed, Resized };

// Bytes of `milliseconds` of whole frames of a format.
inline ULONG WholeFrameBytes(const WAVEFORMATEX& format, ULONG milliseconds)
{
    return format.nSamplesPerSec * milliseconds / 1000 * format.nBlockAlign;
}

class CSystemDmaChannel : public IDmaChannel {
public:
    CSystemDmaChannel(const CSystemDmaChannel&) = delete;
    CSystemDmaChannel& operator=(const CSystemDmaChannel&) = delete;

    // IDmaChannel
    // A fresh buffer of 1 to MaximumBufferSize() bytes in place of the old.
    STDMETHODIMP AllocateBuffer(ULONG bufferSize, PPHYSICAL_ADDRESS constraint) override;
    STDMETHODIMP_(void) FreeBuffer() override;
    STDMETHODIMP_(ULONG) TransferCount() override { return m_BufferSize; }
    STDMETHODIMP_(ULONG) MaximumBufferSize() override { return m_MaximumSize; }
    STDMETHODIMP_(ULONG) AllocatedBufferSize() override { return m_AllocatedSize; }
    STDMETHODIMP_(ULONG) BufferSize() override { return m_BufferSize; }
    // Sizes from one frame up to the allocation are taken in whole frames.
    STDMETHODIMP_(void) SetBufferSize(ULONG bufferSize) override;
    STDMETHODIMP_(PVOID) SystemAddress() override { return m_Buffer; }
    STDMETHODIMP_(PHYSICAL_ADDRESS) PhysicalAddress(PPHYSICAL_ADDRESS physicalAddress) override;
    STDMETHODIMP_(PVOID) GetAdapterObject() override { return nullptr; }
    // Copies into or out of the first BufferSize() bytes; others do nothing.
    STDMETHODIMP_(void) CopyTo(PVOID destination, PVOID source, ULONG byteCount) override;
    STDMETHODIMP_(void) CopyFrom(PVOID destination, PVOID source, ULONG byteCount) override;

    const WAVEFORMATEXTENSIBLE& Format() const { return m_Format; }

protected:
    // tag: the pool tag of the buffer; maximumBytes: its largest size.
    CSystemDmaChannel(ULONG tag, ULONG maximumBytes);
    // Frees a buffer still allocated without calling the stream back: the
    // stream is gone by then.
    ~CSystemDmaChannel();

    // Under m_Lock, at DISPATCH_LEVEL: the buffer was swapped or resized.
    virtual VOID BufferChangedLocked(DmaBufferChange change) = 0;

    // TRUE when byteCount bytes from start lie in the first `size` bytes of
    // the buffer.
    BOOLEAN InBuffer(const UCHAR* start, ULONG byteCount, ULONG size) const;
    // Fills a range of the first `size` bytes with `silence`; a range
    // outside them is left alone.
    VOID FillInBuffer(PVOID start, ULONG byteCount, ULONG size, UCHAR silence);
    // The silence of the format's samples: 0x80 for unsigned 8-bit, else 0.
    UCHAR SilenceByte() const { return m_Format.Format.wBitsPerSample == 8 ? 0x80 : 0; }
    // TRUE when `format` has the current rate, channel count and sample size.
    BOOLEAN HasSameFrames(const WAVEFORMATEX& format) const;
    // The format the frames follow from now on, taken under the lock.
    VOID AdoptFormat(const WAVEFORMATEXTENSIBLE& format);
    // A byte position in 100 ns units at the format's byte rate.
    NTSTATUS NormalizeAtByteRate(PLONGLONG physicalPosition) const;

    // Finds the wave record of a data format the caller holds formatBytes of
    // and copies what of it is there, at most an extensible record;
    // `available` gets how many bytes from the record on the caller holds.
    static NTSTATUS CopyWaveRecord(const KSDATAFORMAT* format, ULONG formatBytes, WAVEFORMATEXTENSIBLE* copy,
                                   ULONG* available);
    // TRUE for frames of whole bytes: a rate, channels, and a block of one
    // sample per channel.
    static BOOLEAN HasWholeByteFrames(const WAVEFORMATEX& format);

    KSPIN_LOCK m_Lock;  // the buffer, its sizes, the format, the stream's positions
    WAVEFORMATEXTENSIBLE m_Format = {};
    PUCHAR m_Buffer = nullptr;
    ULONG m_AllocatedSize = 0;
    ULONG m_BufferSize = 0;

private:
    // Swaps `fresh` in under the lock and frees the old buffer.
    VOID ReplaceBuffer(PUCHAR fresh, ULONG bytes, DmaBufferChange change);

    ULONG m_Tag;
    ULONG m_MaximumSize;
};
