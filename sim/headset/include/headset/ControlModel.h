// The class-specific controls a headset declares (feature units, selectors,
// mixers, clock sources, class 1.0 endpoint rates), each with its range and
// current value, and the answers to class requests on them: class 1.0
// GET_CUR/MIN/MAX/RES and SET_CUR, class 2.0 CUR, RANGE and MEM.
#pragma once

#include "headset/DeviceModel.h"
#include "headset/HeadsetSettings.h"
#include "usb/VirtualDevice.h"

#include <utility>
#include <vector>

namespace headset {

struct Control {
    UCHAR entity = 0;    // unit id, or the endpoint address when endpoint is set
    bool endpoint = false;
    USHORT wValue = 0;   // control selector << 8 | channel (mixers: their own numbering)
    UCHAR size = 1;      // bytes on the wire: 1, 2, 3 or 4
    bool isSigned = false;
    bool readOnly = false;
    bool silenceValue = false;  // 0x8000 (minus infinity) is accepted beside the range
    LONG min = 0;
    LONG max = 0;
    LONG res = 1;
    LONG cur = 0;
    // Rates: the values SET accepts are these, and those inside a
    // continuous range (class 1.0 endpoints of bSamFreqType 0).
    std::vector<ULONG> discrete;
    std::vector<std::pair<ULONG, ULONG>> continuous;
    bool IsRate() const { return !discrete.empty() || !continuous.empty(); }
    bool AcceptsRate(ULONG rate) const;
};

class ControlModel {
public:
    void Build(const DeviceModel& model, const HeadsetSettings& settings);

    // Handles a class request addressed to an interface or an endpoint.
    // false: stall.
    bool Request(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);

    Control* Find(UCHAR entity, USHORT wValue, bool endpoint = false);
    const Control* Find(UCHAR entity, USHORT wValue, bool endpoint = false) const;
    const std::vector<Control>& Controls() const { return m_controls; }
    // Bumped by every accepted SET; lets the owner react to rate changes.
    ULONG Generation() const { return m_generation; }

private:
    bool Request10(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);
    bool Request20(const kxusb::UsbSetupPacket& setup, UCHAR* data, ULONG* transferred);
    bool Set(Control& c, const UCHAR* data, ULONG length);
    void AddFeatureControls(const UnitInfo& unit, const HeadsetSettings& settings);
    void Add(Control c, const HeadsetSettings& settings);

    std::vector<Control> m_controls;
    std::vector<ParameterMemory> m_memory;
    UCHAR m_interface = 0;
    bool m_v2 = false;
    bool m_clamp = true;
    ULONG m_generation = 0;
};

LONG ReadWire(const UCHAR* p, UCHAR size, bool isSigned);
void WriteWire(UCHAR* p, UCHAR size, LONG value);

}  // namespace headset
