// The device side of the virtual bus: what a simulated USB device offers the
// host controller. The host controller calls it with its own lock held, at
// dispatch level for everything that happens in a (micro)frame.
#pragma once

#include "base/wintypes.h"

namespace kxusb {

enum class UsbSpeed { Full, High };

struct UsbSetupPacket {
    UCHAR bmRequestType;
    UCHAR bRequest;
    USHORT wValue;
    USHORT wIndex;
    USHORT wLength;
};

inline constexpr UCHAR USB_REQUEST_DIRECTION_IN = 0x80;
inline constexpr UCHAR USB_REQUEST_TYPE_MASK = 0x60;
inline constexpr UCHAR USB_REQUEST_TYPE_STANDARD = 0x00;
inline constexpr UCHAR USB_REQUEST_TYPE_CLASS = 0x20;
inline constexpr UCHAR USB_REQUEST_TYPE_VENDOR = 0x40;
inline constexpr UCHAR USB_REQUEST_RECIPIENT_MASK = 0x1F;
inline constexpr UCHAR USB_REQUEST_RECIPIENT_DEVICE = 0x00;
inline constexpr UCHAR USB_REQUEST_RECIPIENT_INTERFACE = 0x01;
inline constexpr UCHAR USB_REQUEST_RECIPIENT_ENDPOINT = 0x02;
inline constexpr UCHAR USB_REQUEST_GET_STATUS = 0x00;
inline constexpr UCHAR USB_REQUEST_CLEAR_FEATURE = 0x01;
inline constexpr UCHAR USB_REQUEST_SET_FEATURE = 0x03;
inline constexpr UCHAR USB_REQUEST_GET_DESCRIPTOR = 0x06;
inline constexpr UCHAR USB_REQUEST_GET_CONFIGURATION = 0x08;
inline constexpr UCHAR USB_REQUEST_SET_CONFIGURATION = 0x09;
inline constexpr UCHAR USB_REQUEST_GET_INTERFACE = 0x0A;
inline constexpr UCHAR USB_REQUEST_SET_INTERFACE = 0x0B;

// What the host side offers a device: a doorbell for interrupt data, so an
// idle bus need not poll every frame.
class IUsbHostPort {
public:
    virtual void InterruptDataReady() = 0;

protected:
    ~IUsbHostPort() = default;
};

class IVirtualDevice {
public:
    // The port the device hangs on (null when it is taken off the bus).
    virtual void Connected(IUsbHostPort* host) = 0;
    // Whether an interrupt IN poll would return data now.
    virtual bool InterruptDataReady(UCHAR endpoint) const = 0;

    virtual UsbSpeed Speed() const = 0;

    // A control transfer on endpoint 0. data holds wLength bytes; an IN
    // request writes its answer there and sets *transferred. false: stall.
    // SET_CONFIGURATION and SET_INTERFACE arrive through the calls below.
    virtual bool ControlTransfer(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred) = 0;
    virtual bool SetConfiguration(UCHAR configurationValue) = 0;
    virtual bool SetInterface(UCHAR interfaceNumber, UCHAR alternateSetting) = 0;

    // Start of a (micro)frame: the device clock runs one interval on.
    // microframe is 0 at full speed, 0-7 at high speed.
    virtual void StartOfFrame(ULONG frame, ULONG microframe) = 0;
    // One isochronous packet of the current (micro)frame.
    virtual void IsochronousOut(UCHAR endpoint, const UCHAR* data, ULONG length) = 0;
    // Returns the bytes the device sends for an IN token, at most capacity.
    virtual ULONG IsochronousIn(UCHAR endpoint, UCHAR* data, ULONG capacity) = 0;
    // Interrupt IN poll: the bytes of a report, or false for NAK.
    virtual bool InterruptIn(UCHAR endpoint, UCHAR* data, ULONG capacity, ULONG* length) = 0;

    // A stalled endpoint answers every token with STALL until cleared.
    virtual bool EndpointHalted(UCHAR endpoint) const = 0;
    virtual void ClearHalt(UCHAR endpoint) = 0;

    virtual void BusReset() = 0;
    virtual void Suspend(bool suspended) = 0;

protected:
    ~IVirtualDevice() = default;
};

}  // namespace kxusb
