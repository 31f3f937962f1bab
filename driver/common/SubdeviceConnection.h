// ISubdeviceConnection: how start-up names a miniport's subdevice and
// connects a wave filter's bridge pin to the topology pin of its terminal.
// Offered by the topology miniport and by every wave miniport.
#pragma once

#include "stdunk.h"

// {1C704CEB-6111-4878-A9AF-0575E1C79F76}
KX_DEFINE_GUID(IID_ISubdeviceConnection, 0x1C704CEB, 0x6111, 0x4878, 0xA9, 0xAF, 0x05, 0x75, 0xE1, 0xC7, 0x9F, 0x76);

struct ISubdeviceConnection : IUnknown {
    // Wave miniport: out, the id of its stream's streaming terminal.
    // Topology miniport: in, a terminal node id; out, the pin id of that
    // terminal's pin (STATUS_UNSUCCESSFUL when there is none).
    STDMETHOD(GetConnectionPin)(ULONG* id) PURE;
    // The subdevice name, owned by the miniport.
    STDMETHOD(GetSubdeviceName)(PWSTR* name) PURE;
};
typedef ISubdeviceConnection* PSUBDEVICECONNECTION;
