// The driver's part of the port-class device extension: it follows the
// framework's 512 bytes in the 696-byte extension the driver asks for.
#pragma once

#include "AudioHalInterface.h"
#include "EndpointType.h"

inline constexpr ULONG kDeviceExtensionBytes = 696;
inline constexpr ULONG kMaxSubdevices = 20;
// One name counter per endpoint type and direction.
inline constexpr ULONG kNameCounterCount = 22;
static_assert(kNameCounterCount >= EndpointTypeCount);

struct DeviceExtensionRecord {
    IAudioHal* adapter;              // set, with one reference, at the end of a successful start
    PDEVICE_OBJECT functionalDevice;
    PDEVICE_OBJECT lowerDevice;      // referenced at add-device
    PDEVICE_OBJECT physicalDevice;
    UCHAR renderNameCounters[kNameCounterCount];
    UCHAR captureNameCounters[kNameCounterCount];
    BOOLEAN asioRegistered;
    UNICODE_STRING asioLink;
    BOOLEAN asioEnabled;
    BOOLEAN enumRegistered;
    UNICODE_STRING enumLink;
    BOOLEAN enumEnabled;
    KMUTEX mutex;
};
static_assert(PORT_CLASS_DEVICE_EXTENSION_SIZE + sizeof(DeviceExtensionRecord) <= kDeviceExtensionBytes,
              "the record must fit the extension the driver asks for");

inline DeviceExtensionRecord* GetDeviceRecord(PDEVICE_OBJECT deviceObject)
{
    return reinterpret_cast<DeviceExtensionRecord*>(static_cast<PUCHAR>(deviceObject->DeviceExtension) +
                                                    PORT_CLASS_DEVICE_EXTENSION_SIZE);
}
