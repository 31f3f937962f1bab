// Control interfaces of device-specific nodes that the topology handlers
// reach but the unit graph does not declare yet.
#pragma once

#include "stdunk.h"

// {39F527DD-1800-4CFA-B3F3-4FCD2C6301BB}
KX_DEFINE_GUID(IID_IUACRangeControl, 0x39F527DD, 0x1800, 0x4CFA, 0xB3, 0xF3, 0x4F, 0xCD, 0x2C, 0x63, 0x01, 0xBB);

// A device range control (node kind 18): one unsigned value inside a range.
struct IUACRangeControl : IUnknown {
    STDMETHOD(GetValue)(ULONG* value) PURE;
    STDMETHOD(SetValue)(ULONG value) PURE;
    STDMETHOD(GetRange)(ULONG* minimum, ULONG* maximum) PURE;
};
