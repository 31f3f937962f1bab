// IDeviceRenderRing: what the effect chain needs of the device render
// stream it feeds (its sink, given by the engine's SetDeviceStream). Each
// block the chain asks for the ring and the write position, writes the
// block in the device format at that position and reports the new
// position and the number of times the write wrapped.
#pragma once

#include "base/unknwn.h"

// {6C1E3A52-8F0B-4D77-9A41-2B5D0E7C9F13}
KX_DEFINE_GUID(IID_IDeviceRenderRing, 0x6C1E3A52, 0x8F0B, 0x4D77, 0x9A, 0x41, 0x2B, 0x5D, 0x0E, 0x7C, 0x9F, 0x13);

struct IDeviceRenderRing : IUnknown {
    // The ring, its size in bytes and the byte position of the next write;
    // a failure skips the write of this block.
    STDMETHOD(GetRenderRing)(UCHAR** ring, ULONG* ringBytes, ULONG* writePosition) PURE;
    STDMETHOD(RenderRingWritten)(ULONG writePosition, ULONG wraps) PURE;
};
