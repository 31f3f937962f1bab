// The device model table: for every headset the driver knows by vendor and
// product id (and one generic row per class version for the others), the
// unit builder of a class 1.0 function and the effects the model offers on
// its render and capture streams.
//
// A stream's capability record carries an offered effect only when its
// module runs (kRunningEffectModules), so a model row says what the device
// is made for and the record says what this driver can do with it now.
#pragma once

#include "CapabilityRecord.h"

// Unit builders of class 1.0 functions (the device models' terminal and
// feature-unit classes).
enum UsbAudioModel : ULONG {
    UsbAudioModelGeneric = 0,
    UsbAudioModelA = 1,
    UsbAudioModelB = 2,
    UsbAudioModelC = 3,
};

// Software controls the model's render streams carry (StreamControlNodes.h).
enum StreamControlSet : ULONG {
    StreamControlOutputLevel = 0x1,  // the output level (every render stream)
    StreamControlGain = 0x2,         // a per-channel gain
    StreamControlSwaps = 0x4,        // the centre/LFE and side/back swaps, where the layout has them
};

struct DEVICE_MODEL_ROW {
    DeviceModelCode Code;
    USHORT ClassVersion;  // kAudioClass10 or kAudioClass20
    USHORT VendorId;      // 0 with product 0: the class's generic row
    USHORT ProductId;
    UsbAudioModel UnitModel;
    CAPABILITY_WORDS Render;  // offered on render streams
    ULONG CaptureFeatures;    // word 0 offered on capture streams
    ULONG StreamControls;     // StreamControlSet
};

extern const DEVICE_MODEL_ROW g_DeviceModels[];
extern const ULONG g_DeviceModelCount;

// The row of the device; a device without one gets its class's generic
// row, an unknown class version the class 1.0 generic row.
const DEVICE_MODEL_ROW& FindDeviceModel(USHORT classVersion, USHORT vendorId, USHORT productId);

// Fills the effect words and the model code of `record` for a stream of
// `direction` (0 render, 1 capture): what the model offers and `running`
// allows. The other fields are left as they are.
VOID ApplyModelCapabilities(const DEVICE_MODEL_ROW& row, ULONG direction, const CAPABILITY_WORDS& running,
                            CapabilityRecord* record);
