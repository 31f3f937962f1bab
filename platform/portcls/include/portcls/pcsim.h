// Controls of the port-class stand-in for tests and the simulated PC.
#pragma once

#include "portcls/portcls.h"

// The version every IPortClsVersion reports (default kVersionWindowsVista).
VOID PcSimSetVersion(DWORD version);

// The miniport of the subdevice `Name` of a port-class device, with a
// reference (a test reaching a driver's own objects behind its filter).
NTSTATUS PcSimGetSubdeviceMiniport(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PMINIPORT* Miniport);

// What a WaveCyclic pin's port saw of its stream.
struct PCSIM_PIN_COUNTERS {
    // Render: times the device played what the client never wrote, either
    // past everything written (stale samples of an earlier lap) or into the
    // silence the port filled while the client's packets ran out, with
    // client data following it. Silence after the client's last packet is
    // the stream's end, not an underrun.
    ULONG Underruns;
    // Capture: times the client fell a whole buffer behind.
    ULONG Overruns;
};

// The counters of an open pin of a WaveCyclic port; STATUS_INVALID_PARAMETER
// for a file object that is not one.
NTSTATUS PcSimGetPinCounters(PFILE_OBJECT PinFile, PCSIM_PIN_COUNTERS* Counters);

// Starves an open WaveCyclic pin: its port services nothing of it (no
// copies into the cyclic buffer, no packets back) for `Duration` (100 ns
// units) from now, as if its service calls were held off.
NTSTATUS PcSimStarvePin(PFILE_OBJECT PinFile, ULONGLONG Duration);
