#include "DescriptorBuilders.h"

namespace headset::build {

Bytes DeviceDescriptor(USHORT bcdUsb, UCHAR deviceClass, UCHAR subClass, UCHAR protocol, USHORT productId)
{
    ByteWriter w;
    w.U8(18).U8(USB_DEVICE_DESCRIPTOR_TYPE).U16(bcdUsb).U8(deviceClass).U8(subClass).U8(protocol).U8(64);
    w.U16(kVendorId).U16(productId).U16(0x0100).U8(1).U8(2).U8(3).U8(1);
    return w.Bytes();
}

Bytes Interface(UCHAR number, UCHAR alternate, UCHAR endpoints, UCHAR cls, UCHAR sub, UCHAR protocol)
{
    ByteWriter w;
    w.U8(9).U8(USB_INTERFACE_DESCRIPTOR_TYPE).U8(number).U8(alternate).U8(endpoints).U8(cls).U8(sub).U8(protocol).U8(0);
    return w.Bytes();
}

Bytes Association(UCHAR first, UCHAR count, UCHAR cls, UCHAR sub, UCHAR protocol)
{
    return {8, USB_INTERFACE_ASSOCIATION_DESCRIPTOR_TYPE, first, count, cls, sub, protocol, 0};
}

Bytes AudioEndpoint10(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR interval, UCHAR refresh, UCHAR synch)
{
    ByteWriter w;
    w.U8(9).U8(USB_ENDPOINT_DESCRIPTOR_TYPE).U8(address).U8(attributes).U16(maxPacket).U8(interval).U8(refresh).U8(synch);
    return w.Bytes();
}

Bytes Endpoint(UCHAR address, UCHAR attributes, USHORT maxPacket, UCHAR interval)
{
    ByteWriter w;
    w.U8(7).U8(USB_ENDPOINT_DESCRIPTOR_TYPE).U8(address).U8(attributes).U16(maxPacket).U8(interval);
    return w.Bytes();
}

Bytes Cs(UCHAR type, UCHAR subtype, const Bytes& body)
{
    Bytes d = {UCHAR(body.size() + 3), type, subtype};
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

Bytes HidDescriptor(USHORT reportLength)
{
    ByteWriter w;
    w.U8(9).U8(USB_HID_DESCRIPTOR_TYPE).U16(0x0111).U8(0).U8(1).U8(USB_HID_REPORT_DESCRIPTOR_TYPE).U16(reportLength);
    return w.Bytes();
}

Bytes Configuration(UCHAR interfaces, const Bytes& body, UCHAR maxPower)
{
    ByteWriter w;
    w.U8(9).U8(USB_CONFIGURATION_DESCRIPTOR_TYPE).U16(ULONG(9 + body.size())).U8(interfaces).U8(1).U8(0).U8(0x80).U8(maxPower);
    w.Append(body);
    return w.Bytes();
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes AudioControl10(const std::vector<UCHAR>& streamingInterfaces, const std::vector<Bytes>& units)
{
    size_t total = 8 + streamingInterfaces.size();
    for (const Bytes& u : units)
        total += u.size();
    ByteWriter h;
    h.U16(0x0100).U16(ULONG(total)).U8(ULONG(streamingInterfaces.size()));
    for (UCHAR i : streamingInterfaces)
        h.U8(i);
    Bytes block = Cs(uac::CS_INTERFACE, uac::AC_HEADER, h.Bytes());
    for (const Bytes& u : units)
        block.insert(block.end(), u.begin(), u.end());
    return block;
}

Bytes InputTerminal10(UCHAR id, USHORT type, UCHAR channels, USHORT channelConfig)
{
    ByteWriter w;
    w.U8(id).U16(type).U8(0).U8(channels).U16(channelConfig).U8(0).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_INPUT_TERMINAL, w.Bytes());
}

Bytes OutputTerminal10(UCHAR id, USHORT type, UCHAR source)
{
    ByteWriter w;
    w.U8(id).U16(type).U8(0).U8(source).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_OUTPUT_TERMINAL, w.Bytes());
}

Bytes FeatureUnit10(UCHAR id, UCHAR source, UCHAR controlSize, const std::vector<ULONG>& controls)
{
    ByteWriter w;
    w.U8(id).U8(source).U8(controlSize);
    for (ULONG c : controls)
        for (UCHAR b = 0; b < controlSize; ++b)
            w.U8(c >> (8 * b));
    w.U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_FEATURE_UNIT, w.Bytes());
}

Bytes AsGeneral10(UCHAR terminal, USHORT formatTag)
{
    ByteWriter w;
    w.U8(terminal).U8(1).U16(formatTag);
    return Cs(uac::CS_INTERFACE, uac::AS_GENERAL, w.Bytes());
}

Bytes FormatType10(UCHAR channels, UCHAR subframe, UCHAR bits, const std::vector<ULONG>& rates, UCHAR formatType)
{
    ByteWriter w;
    w.U8(formatType).U8(channels).U8(subframe).U8(bits).U8(ULONG(rates.size()));
    for (ULONG r : rates)
        w.U24(r);
    return Cs(uac::CS_INTERFACE, uac::AS_FORMAT_TYPE, w.Bytes());
}

Bytes ContinuousFormatType10(UCHAR channels, UCHAR subframe, UCHAR bits, ULONG lowest, ULONG highest)
{
    ByteWriter w;
    w.U8(uac::FORMAT_TYPE_I).U8(channels).U8(subframe).U8(bits).U8(0).U24(lowest).U24(highest);
    return Cs(uac::CS_INTERFACE, uac::AS_FORMAT_TYPE, w.Bytes());
}

Bytes EndpointGeneral10(UCHAR attributes)
{
    return Cs(uac::CS_ENDPOINT, uac::EP_GENERAL, {attributes, 0, 0, 0});
}

Bytes AudioControl20(const std::vector<Bytes>& units)
{
    size_t total = 9;
    for (const Bytes& u : units)
        total += u.size();
    ByteWriter header;
    header.U16(0x0200).U8(0x04).U16(ULONG(total)).U8(0);
    Bytes block = Cs(uac::CS_INTERFACE, uac::AC_HEADER, header.Bytes());
    for (const Bytes& u : units)
        block.insert(block.end(), u.begin(), u.end());
    return block;
}

Bytes ClockSource20(UCHAR id)
{
    ByteWriter w;
    w.U8(id).U8(0x03).U8(0x07).U8(0).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC2_CLOCK_SOURCE, w.Bytes());
}

Bytes InputTerminal20(UCHAR id, USHORT type, UCHAR clock, UCHAR channels, ULONG channelConfig)
{
    ByteWriter w;
    w.U8(id).U16(type).U8(0).U8(clock).U8(channels).U32(channelConfig).U8(0).U16(0).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_INPUT_TERMINAL, w.Bytes());
}

Bytes OutputTerminal20(UCHAR id, USHORT type, UCHAR source, UCHAR clock)
{
    ByteWriter w;
    w.U8(id).U16(type).U8(0).U8(source).U8(clock).U16(type == uac::TT_USB_STREAMING ? 0 : 0x0004).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_OUTPUT_TERMINAL, w.Bytes());
}

Bytes FeatureUnit20(UCHAR id, UCHAR source, const std::vector<ULONG>& words)
{
    ByteWriter w;
    w.U8(id).U8(source);
    for (ULONG c : words)
        w.U32(c);
    w.U8(0);
    return Cs(uac::CS_INTERFACE, uac::AC_FEATURE_UNIT, w.Bytes());
}

Bytes AsGeneral20(UCHAR terminal, UCHAR channels, ULONG channelConfig)
{
    ByteWriter w;
    w.U8(terminal).U8(0).U8(uac::FORMAT_TYPE_I).U32(1).U8(channels).U32(channelConfig).U8(0);
    return Cs(uac::CS_INTERFACE, uac::AS_GENERAL, w.Bytes());
}

Bytes FormatType20(UCHAR subslot, UCHAR bits)
{
    return Cs(uac::CS_INTERFACE, uac::AS_FORMAT_TYPE, {uac::FORMAT_TYPE_I, subslot, bits});
}

Bytes EndpointGeneral20() { return Cs(uac::CS_ENDPOINT, uac::EP_GENERAL, {0, 0, 0, 0, 0}); }

USHORT MaxPacket(ULONG rate, ULONG packetsPerSecond, ULONG blockAlign)
{
    return USHORT((rate / packetsPerSecond + 1) * blockAlign);
}

ULONG JackWord(ULONG colour, ULONG connection, ULONG geometric, ULONG general, bool detects)
{
    return colour << 12 | connection << 16 | geometric << 24 | general << 28 | (detects ? 0 : 0x100);
}

}  // namespace headset::build
