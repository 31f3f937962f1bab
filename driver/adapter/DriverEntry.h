// The spine of the driver: entry, add-device, the start-device callback
// that builds the adapter and installs every subdevice, and the dispatch
// routines in front of the port-class framework.
//
// The objects the start creates come from a table of creators, so that this
// library does not depend on the filter libraries that build on it; the
// driver's entry point (the driver library) passes the real ones.
#pragma once

#include "ks/private_sets.h"

#include "StreamEngineInterface.h"
#include "UsbAudioAdapter.h"

typedef NTSTATUS (*PTOPOLOGY_MINIPORT_CREATOR)(PUNKNOWN* unknown, REFCLSID classId, PUNKNOWN outerUnknown,
                                               POOL_TYPE poolType);

struct DriverComponents {
    PUSB_AUDIO_FUNCTION_FACTORY createFunction;
    PTOPOLOGY_MINIPORT_CREATOR createTopologyMiniport;
    PSTREAM_MINIPORT_CREATOR createWaveMiniport;
};

// GUID_TDEnumPrivateInterface: ks/private_sets.h.
// {D9AEEA0C-83D1-43D2-AD42-B524916C37A9}
KX_DEFINE_GUID(GUID_TDASIOPrivateInterface, 0xD9AEEA0C, 0x83D1, 0x43D2, 0xAD, 0x42, 0xB5, 0x24, 0x91, 0x6C, 0x37, 0xA9);

NTSTATUS KelvanexDriverEntry(PDRIVER_OBJECT driverObject, PUNICODE_STRING registryPath,
                             const DriverComponents* components);

DRIVER_ADD_DEVICE AddDevice;
NTSTATUS StartAdapterDevice(PDEVICE_OBJECT deviceObject, PIRP irp, PRESOURCELIST resources);
NTSTATUS InstallTopologySubdevice(PDEVICE_OBJECT deviceObject, PIRP irp, PUNKNOWN adapter, PPORT* port,
                                  PUNKNOWN* miniport);
DRIVER_DISPATCH DispatchCreate;
DRIVER_DISPATCH DispatchClose;
DRIVER_DISPATCH DispatchDeviceControl;
DRIVER_DISPATCH DispatchPnp;
