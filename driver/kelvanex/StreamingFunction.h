// The class 1.0 function with its AudioStreaming interfaces: after the
// AudioControl graph is built, every AudioStreaming interface with a
// PCM (format type I) alternate setting becomes one USB stream object
// (render for an OUT endpoint, capture for an IN endpoint) with one format
// per alternate setting and sample rate, joined by the units on the path
// between its streaming terminal and a device-side terminal. A class 1.0
// setting of format type III with the IEC 61937 AC-3 tag adds a compressed
// format (16-bit stereo frames, sub-format IEC61937_DOLBY_DIGITAL) that
// only the pass-through pin plays.
//
// The walk over the configuration is shared by both class versions; what
// differs (the class-specific descriptor layouts, where the rates come
// from, which stream objects are made) is a CStreamingClass.
#pragma once

#include "UsbAudioFunction.h"
#include "UsbStream.h"

class CStreamingFunction10 : public CUSBAudioFunction10 {
public:
    CStreamingFunction10(PUNKNOWN outerUnknown, UsbAudioModel model) : CUSBAudioFunction10(outerUnknown, model) {}
    STDMETHODIMP StartHardware() override;
};

// Parses the configuration's AudioStreaming interfaces into streams of
// `function` (class 1.0 descriptors). Interfaces it cannot read are left
// out with a one-line log.
NTSTATUS CreateClass10Streams(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length);

inline constexpr ULONG kMaxStreamingRates = 32;

// One alternate setting of an AudioStreaming interface as its descriptors
// give it.
struct StreamingAltSetting {
    UCHAR interfaceNumber;
    UCHAR alternate;
    UCHAR terminalLink;
    UCHAR channels;
    UCHAR subslotBytes;
    UCHAR resolution;
    UCHAR dataInterval;
    UCHAR dataAttributes;
    USHORT dataMaxPacket;  // bits 0-10 of wMaxPacketSize
    ULONG channelMask;     // 0: the default layout of the channel count
    ULONG rates[kMaxStreamingRates];
    ULONG rateCount;
    BOOLEAN pcmGeneral;  // class 2.0: AS_GENERAL names format type I, PCM
    USHORT formatTag;    // class 1.0: AS_GENERAL's wFormatTag
    BOOLEAN ac3Bitstream;  // a type III IEC 61937 AC-3 setting
    BOOLEAN hasFormat;
    BOOLEAN hasEndpoint;
    BOOLEAN capture;
};

// What one class version contributes to the walk.
class CStreamingClass {
public:
    // Reads one class-specific AudioStreaming interface descriptor (type
    // 0x24, `size` >= 3 bytes, inside the configuration) into `alt`.
    virtual VOID ReadInterfaceDescriptor(const UCHAR* descriptor, ULONG size, StreamingAltSetting* alt) = 0;
    // Completes the usable settings of one interface (rates, formats the
    // endpoint cannot carry) and names its clock source (0: none). FALSE
    // leaves the interface out.
    virtual BOOLEAN CompleteInterface(StreamingAltSetting* alts, ULONG count, UCHAR* clockSourceId) = 0;
    // A new stream object without a reference; null when out of memory.
    virtual CUSBStream* NewStream(BOOLEAN capture, UCHAR clockSourceId) = 0;

protected:
    ~CStreamingClass() = default;
};

// The shared walk: groups the alternate settings of each AudioStreaming
// interface, lets `streamingClass` read and complete them, and adds one
// stream per interface to `function`.
NTSTATUS CreateStreamsOfClass(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length,
                              CStreamingClass* streamingClass);

// After the AudioControl graph: reads the device's configuration
// descriptor and hands it to `createStreams` (a class version's parser).
typedef NTSTATUS (*PCREATE_CLASS_STREAMS)(CUSBAudioFunction* function, const UCHAR* configuration, ULONG length);
NTSTATUS CreateStreamsFromConfiguration(CUSBAudioFunction* function, PCREATE_CLASS_STREAMS createStreams);
