// The driver's entry point and the creators it hands to the adapter.
#pragma once

#include "DriverEntry.h"

// Installs the DSP memory hooks, then runs the adapter's entry with the
// real components; the unload it leaves behind removes the hooks last.
DRIVER_INITIALIZE DriverEntry;

// The components DriverEntry passes.
const DriverComponents* KelvanexComponents();

// The USB audio function of a device with its AudioStreaming interfaces
// made into streams: class 2.0 for the AudioControl protocol 0x20
// (CStreamingFunction20), else class 1.0 (CStreamingFunction10).
NTSTATUS CreateKelvanexAudioFunction(PUNKNOWN outer, const UsbAudioFunctionIdentity& identity, PUNKNOWN* function);
