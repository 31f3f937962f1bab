// The configuration library's exported functions (libOrvancfg.so, which
// the panel loads as Driver/x64/vista/Orvancfg.dll). Every result is an
// int: 0 success, else an HRESULT:
//
//   0x80070057  bad argument: unknown property name, null or bad value or
//               extra, a value out of range
//   0x80070490  no such value: a store value never written, a node the
//               endpoint lacks, an unknown endpoint or index
//   0x8007048F  the endpoint is not active
//   0x80004005  the driver refused (also: an effect object the device
//               does not have)
//   0x800706BA  no service answers
//
// Values cross as the panel's 1024-byte buffers, passed by the address of
// the pointer to them: a GET writes zero-terminated UTF-16 text into the
// value buffer ("%d" integers, "%.9g" floats, texts of at most 255
// units); a SET reads the raw value from it (a 32-bit integer, a 32-bit
// float or UTF-16 text, by the property's type). The extra buffer holds
// the request's extra bytes (a channel, a role, a format record).
// The property names are those of PropertyMap.h.
#pragma once

#include "base/wintypes.h"
#include "simlink/Wire.h"

extern "C" {

typedef kx::simlink::DeviceKey OrvancfgDeviceKey;
// Called on the library's own thread: (context, endpoint key, event type, change kind).
typedef void (*OrvancfgEventCallback)(void* context, const OrvancfgDeviceKey* key, ULONG type, ULONG kind);

// Only the driver's interface class GUID_TDEnumPrivateInterface (ks/private_sets.h).
int ConfLibInitWithGUID(const GUID* interfaceClass);
int ConfLibInit();
// No callback runs after it returns.
int ConfLibUnInit();
int RegisterCallbackFunction(OrvancfgEventCallback callback, void* context);
// A fresh snapshot of the endpoints, read by the next two.
int CreateDeviceList();
int GetDeviceCount(int flow, ULONG* count);
int GetDeviceById(int flow, ULONG index, OrvancfgDeviceKey* key);
int PropertyControl(OrvancfgDeviceKey key, const WCHAR* name, void** value, void** extra, int set);
// Plays a WAV file (a host path) on the channel of `mask` of a render endpoint;
// event 8 follows its end, also when it is stopped.
int PlayTestSound(const WCHAR* path, ULONG mask, OrvancfgDeviceKey key, int reserved);
int StopTestSound(void* owner, int reserved);
int CloseTestSound(void* owner, int reserved);
// Loops a capture endpoint to the default render endpoint.
int RunListen2Device(OrvancfgDeviceKey key);
int StopListen2Device(OrvancfgDeviceKey key);
int ShowAsioPanel(const GUID* driver);

}  // extern "C"
