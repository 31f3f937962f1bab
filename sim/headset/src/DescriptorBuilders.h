// Builders of the standard and class-specific descriptors the fixture
// headsets are made of (USB 2.0 chapter 9, USB Audio Class 1.0 and 2.0
// layouts), little-endian and with their lengths filled in.
#pragma once

#include "headset/DescriptorSet.h"
#include "usb/usbaudio.h"
#include "usb/usbdesc.h"

#include <initializer_list>
#include <vector>

namespace headset::build {

using Bytes = std::vector<UCHAR>;

inline constexpr USHORT kVendorId = 0x3A11;

// Audio data format codes beyond PCM type I.
inline constexpr UCHAR kFormatTypeIII = 0x03;
inline constexpr USHORT kFormatIec61937Ac3 = 0x2001;

inline constexpr UCHAR kAsyncIsoch = USB_ENDPOINT_TYPE_ISOCHRONOUS | USB_ENDPOINT_SYNC_ASYNCHRONOUS;
inline constexpr UCHAR kAdaptiveIsoch = USB_ENDPOINT_TYPE_ISOCHRONOUS | USB_ENDPOINT_SYNC_ADAPTIVE;
inline constexpr UCHAR kSyncIsoch = USB_ENDPOINT_TYPE_ISOCHRONOUS | USB_ENDPOINT_SYNC_SYNCHRONOUS;
// USB 2.0 explicit feedback: the usage bits say so.
inline constexpr UCHAR kFeedbackIsoch = USB_ENDPOINT_TYPE_ISOCHRONOUS | USB_ENDPOINT_USAGE_FEEDBACK;
// Class 1.0 synch endpoint: plain isochronous, named by the data
// endpoint's bSynchAddress.
inline constexpr UCHAR kSynchIsoch10 = USB_ENDPOINT_TYPE_ISOCHRONOUS;

Bytes DeviceDescriptor(USHORT bcdUsb, UCHAR deviceClass, UCHAR subClass, UCHAR protocol, USHORT productId);
Bytes Interface(UCHAR number, UCHAR alternate, UCHAR endpoints, UCHAR cls, UCHAR sub, UCHAR protocol);
// Interface association: `count` interfaces from `first`, one function.
Bytes Association(UCHAR first, UCHAR count, UCHAR cls, UCHAR sub, UCHAR protocol);
// Class 1.0 audio endpoints carry bRefresh and bSynchAddress.
Bytes AudioEndpoint10(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR interval, UCHAR refresh, UCHAR synch);
Bytes Endpoint(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR interval);
// A class-specific descriptor of `type` and `subtype` around `body`.
Bytes Cs(UCHAR type, UCHAR subtype, const Bytes& body);
Bytes HidDescriptor(USHORT reportLength);
// The configuration descriptor in front of its body with the totals set.
Bytes Configuration(UCHAR interfaces, const Bytes& body, UCHAR maxPower);
Bytes Cat(std::initializer_list<Bytes> parts);

// Class 1.0 AudioControl block: header (total length, interface
// collection) and the units.
Bytes AudioControl10(const std::vector<UCHAR>& streamingInterfaces, const std::vector<Bytes>& units);
Bytes InputTerminal10(UCHAR id, USHORT type, UCHAR channels, USHORT channelConfig);
Bytes OutputTerminal10(UCHAR id, USHORT type, UCHAR source);
// One control bitmap of `controlSize` bytes per channel, master first.
Bytes FeatureUnit10(UCHAR id, UCHAR source, UCHAR controlSize, const std::vector<ULONG>& controls);
Bytes AsGeneral10(UCHAR terminal, USHORT formatTag = uac::FORMAT_PCM);
// Type I (or type III, IEC 61937 bursts in PCM-sized subframes) with a
// table of discrete rates.
Bytes FormatType10(UCHAR channels, UCHAR subframe, UCHAR bits, const std::vector<ULONG>& rates,
                   UCHAR formatType = uac::FORMAT_TYPE_I);
// Type I with a continuous range (bSamFreqType 0).
Bytes ContinuousFormatType10(UCHAR channels, UCHAR subframe, UCHAR bits, ULONG lowest, ULONG highest);
// bmAttributes bit 0: the endpoint has a sampling-frequency control.
Bytes EndpointGeneral10(UCHAR attributes);

// Class 2.0 AudioControl block: header (total length) and the units.
Bytes AudioControl20(const std::vector<Bytes>& units);
// Internal programmable clock, frequency read/write, validity read.
Bytes ClockSource20(UCHAR id);
Bytes InputTerminal20(UCHAR id, USHORT type, UCHAR clock, UCHAR channels, ULONG channelConfig);
// Terminals other than streaming ones report their connector (read only).
Bytes OutputTerminal20(UCHAR id, USHORT type, UCHAR source, UCHAR clock);
// One 32-bit control word per channel, master first.
Bytes FeatureUnit20(UCHAR id, UCHAR source, const std::vector<ULONG>& words);
Bytes AsGeneral20(UCHAR terminal, UCHAR channels, ULONG channelConfig);
Bytes FormatType20(UCHAR subslot, UCHAR bits);
Bytes EndpointGeneral20();

// Largest packet of a rate at a (micro)frame rate, with one frame of room
// for a clock running fast.
USHORT MaxPacket(ULONG rate, ULONG packetsPerSecond, ULONG blockAlign);

// Jack configuration word: colour index in bits 12-15, connection type in
// bits 16-23, geometric location 24-27, general location 28-31; bits 8-11
// clear means the jack reports presence.
ULONG JackWord(ULONG colour, ULONG connection, ULONG geometric, ULONG general, bool detects = true);

}  // namespace headset::build
