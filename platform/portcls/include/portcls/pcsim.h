// Controls of the port-class stand-in for tests and the simulated PC.
#pragma once

#include "portcls/portcls.h"

// The version every IPortClsVersion reports (default kVersionWindowsVista).
VOID PcSimSetVersion(DWORD version);

// The miniport of the subdevice `Name` of a port-class device, with a
// reference (a test reaching a driver's own objects behind its filter).
NTSTATUS PcSimGetSubdeviceMiniport(PDEVICE_OBJECT DeviceObject, PCWSTR Name, PMINIPORT* Miniport);
