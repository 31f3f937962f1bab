// What a headset's descriptors declare, validated first and then parsed:
// interfaces with their alternate settings, endpoints and stream formats,
// the AudioControl units, the HID interface. A descriptor that fails
// validation is left out of the model with a one-line issue; the blob
// itself is still presented to the host as it stands.
//
// A configuration may hold several functions (a MIDI function beside the
// audio one, a camera's video function): each AudioControl interface is
// one function with its class version and its interfaces (its interface
// association, else its header's interface collection). The headset's
// audio function is the first whose interfaces include an AudioStreaming
// one; the units, the class version and the status endpoint are its.
#pragma once

#include "headset/DescriptorSet.h"
#include "usb/usbdesc.h"

#include <string>
#include <vector>

namespace headset {

struct EndpointInfo {
    UCHAR address = 0;
    UCHAR attributes = 0;
    USHORT maxPacket = 0;
    UCHAR interval = 0;
    UCHAR refresh = 0;
    UCHAR synchAddress = 0;

    bool IsIn() const { return USB_ENDPOINT_DIRECTION_IN(address); }
    UCHAR Type() const { return attributes & USB_ENDPOINT_TYPE_MASK; }
    bool IsIsochronous() const { return Type() == USB_ENDPOINT_TYPE_ISOCHRONOUS; }
    bool IsFeedback() const
    {
        return IsIsochronous() && (attributes & USB_ENDPOINT_USAGE_MASK) == USB_ENDPOINT_USAGE_FEEDBACK;
    }
    bool IsAdaptive() const { return (attributes & USB_ENDPOINT_SYNC_MASK) == USB_ENDPOINT_SYNC_ADAPTIVE; }
};

struct StreamFormat {
    USHORT channels = 0;
    USHORT subslot = 0;  // bytes per sample on the wire
    USHORT bits = 0;     // valid bits
    // Class 1.0 rates: the discrete table, or with continuousRates the
    // lowest and highest of a continuous range; empty for class 2.0 (the
    // clock source has them).
    std::vector<ULONG> rates;
    bool continuousRates = false;
    ULONG BlockAlign() const { return ULONG(channels) * subslot; }
};

struct AltSettingInfo {
    UCHAR alternate = 0;
    UCHAR interfaceClass = 0;
    UCHAR interfaceSubClass = 0;
    UCHAR interfaceProtocol = 0;
    std::vector<EndpointInfo> endpoints;
    bool hasFormat = false;
    UCHAR terminalLink = 0;
    StreamFormat format;

    // The isochronous endpoint that carries the samples; the one that
    // carries the feedback (by its usage bits, or the class 1.0 synch
    // endpoint a data endpoint names in bSynchAddress).
    const EndpointInfo* DataEndpoint() const;
    const EndpointInfo* FeedbackEndpoint() const;
};

struct InterfaceInfo {
    UCHAR number = 0;
    std::vector<AltSettingInfo> alternates;
    const AltSettingInfo* Find(UCHAR alternate) const;
};

struct UnitInfo {
    UCHAR subtype = 0;
    UCHAR id = 0;
    std::vector<UCHAR> sources;
    USHORT terminalType = 0;
    UCHAR channels = 0;  // terminals and mixers: logical channels; feature units: channels besides the master
    UCHAR clock = 0;     // class 2.0 terminals
    // Feature unit: one control bitmap per channel, master first (class 2.0:
    // the 32-bit words). Clock source: bmControls in [0]. Terminal (2.0): bmControls.
    std::vector<ULONG> controls;
    // Mixer unit: the programmable-control bitmap, most significant bit first.
    std::vector<UCHAR> mixerControls;
    ULONG mixerInputChannels = 0;
};

// One AudioControl interface and the interfaces of its function.
struct AudioFunctionInfo {
    UCHAR controlInterface = 0xFF;
    USHORT version = 0x0100;       // from the interface protocol (0x20: 2.0)
    USHORT headerVersion = 0;      // bcdADC of its header, 0 without one
    std::vector<UCHAR> interfaces; // its other interfaces
    std::vector<UnitInfo> units;
    UCHAR statusEndpoint = 0;
    bool Claims(UCHAR interfaceNumber) const;
};

struct DeviceModel {
    USB_DEVICE_DESCRIPTOR device = {};
    USHORT audioVersion = 0;  // the audio function's: 0x0100 or 0x0200, 0 without AudioControl
    UCHAR controlInterface = 0xFF;  // the audio function's AudioControl interface
    UCHAR statusEndpoint = 0;
    UCHAR hidInterface = 0xFF;
    UCHAR hidEndpoint = 0;
    USHORT hidReportLength = 0;
    UCHAR configurationValue = 1;
    std::vector<UnitInfo> units;  // the audio function's
    std::vector<InterfaceInfo> interfaces;
    std::vector<AudioFunctionInfo> functions;
    std::vector<std::string> issues;

    const UnitInfo* FindUnit(UCHAR id) const;
    const InterfaceInfo* FindInterface(UCHAR number) const;
    // The streaming interface and alternate setting whose endpoint has this address.
    const AltSettingInfo* FindEndpointOwner(UCHAR address, UCHAR* interfaceNumber) const;
    // The first AudioStreaming interface of the audio function whose data
    // endpoint runs in the direction (IN for capture); 0xFF when none.
    UCHAR StreamingInterface(bool capture) const;
    // The interface belongs to the audio function (its AudioControl
    // interface or one it claims).
    bool InAudioFunction(UCHAR interfaceNumber) const;
};

DeviceModel BuildDeviceModel(const DescriptorSet& set);

}  // namespace headset
