// The HID library's exported functions (libTDHID.so, which the panel loads
// as Driver/TDHID/TDHID_X64.dll). Results: 0 success, else an HRESULT of
// the configuration library's set (OrvancfgApi.h).
//
// StartDevice (button function, vendor, product) starts on the headset
// whose USB vendor and product ids are the two texts ("0X3A11", any case):
// each press of a vendor button then calls the button function, on the
// library's own thread, with the button's record (kx::simlink::HidButton):
// code 105 for vendor button 1 (acting on the headset's first render
// endpoint, flow 0), 108 for vendor button 2 (type 2, flow 1), report
// flag 1. CloseDevice ends that and waits for the thread. GetButtonDescription
// copies the records (a null buffer: 0x80070057 and the byte count needed);
// GetCallBack hands out the notify function, with which the caller reports
// a button's new state (the record's state field) back.
#pragma once

#include "base/wintypes.h"
#include "simlink/Wire.h"

extern "C" {

typedef kx::simlink::HidButton TdhidButtonRecord;
typedef void (*TdhidButtonFunction)(TdhidButtonRecord* record);
typedef void (*TdhidNotifyFunction)(TdhidButtonRecord* record, int reserved);

int StartDevice(TdhidButtonFunction function, const WCHAR* vendor, const WCHAR* product);
int CloseDevice();
int GetButtonDescription(TdhidButtonRecord* records, ULONG* bytes);
int GetCallBack(TdhidNotifyFunction* notify);

}  // extern "C"
