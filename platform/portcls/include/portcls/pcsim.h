// Controls of the port-class stand-in for tests and the simulated PC.
#pragma once

#include "portcls/portcls.h"

// The version every IPortClsVersion reports (default kVersionWindowsVista).
VOID PcSimSetVersion(DWORD version);
