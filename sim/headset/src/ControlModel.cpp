#include "headset/ControlModel.h"

#include "usb/usbaudio.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace headset {

namespace {

using kxusb::UsbSetupPacket;

struct FeatureControlShape {
    UCHAR selector;
    UCHAR size;
    bool isSigned;
    LONG min, max, res, def;
};

// Defaults where the settings name no range: volume in 1/256 dB, tone
// controls in 1/4 dB, switches 0/1.
constexpr FeatureControlShape kFeatureShapes[] = {
    {uac::FU_MUTE, 1, false, 0, 1, 1, 0},
    {uac::FU_VOLUME, 2, true, -12032, 0, 256, -2560},
    {uac::FU_BASS, 1, true, -48, 48, 4, 0},
    {uac::FU_MID, 1, true, -48, 48, 4, 0},
    {uac::FU_TREBLE, 1, true, -48, 48, 4, 0},
    {uac::FU_AUTOMATIC_GAIN, 1, false, 0, 1, 1, 0},
    {uac::FU_DELAY, 2, false, 0, 256, 1, 0},
    {uac::FU_BASS_BOOST, 1, false, 0, 1, 1, 0},
    {uac::FU_LOUDNESS, 1, false, 0, 1, 1, 0},
    {uac::FU_INPUT_GAIN, 2, true, 0, 5120, 256, 0},  // class 2.0 input gain, 1/256 dB
    {12, 2, true, -2048, 0, 256, 0},  // class 2.0 input gain pad, 1/256 dB
    {0x90, 1, false, 0, 1, 1, 0},
    {0x82, 2, true, -2048, 2048, 256, 0},
};

ULONG CountChannels(const DeviceModel& model, UCHAR id, int depth)
{
    const UnitInfo* u = model.FindUnit(id);
    if (u == nullptr || depth > 16)
        return 0;
    switch (u->subtype) {
    case uac::AC_INPUT_TERMINAL:
    case uac::AC_MIXER_UNIT:
        return u->channels;
    default:
        return u->sources.empty() || u->sources[0] == id ? 0 : CountChannels(model, u->sources[0], depth + 1);
    }
}

bool PresentInParameterBlock(const std::vector<UCHAR>& block, UCHAR selector, ULONG channel)
{
    if (block.size() < 18)
        return false;
    ULONG length = ULONG(block[16]) | ULONG(block[17]) << 8;
    if (length > block.size() || length < 18)
        return false;
    ULONG words = (length - 18) / 4;
    if (channel >= words)
        return false;
    ULONG at = 18 + 4 * channel;
    ULONG word = ULONG(block[at]) | ULONG(block[at + 1]) << 8 | ULONG(block[at + 2]) << 16 | ULONG(block[at + 3]) << 24;
    UCHAR k = selector & 0x7F;
    return k >= 1 && k <= 16 && (word & (3u << (2 * (k - 1)))) != 0;
}

}  // namespace

LONG ReadWire(const UCHAR* p, UCHAR size, bool isSigned)
{
    ULONG v = 0;
    for (UCHAR i = 0; i < size; ++i)
        v |= ULONG(p[i]) << (8 * i);
    if (isSigned && size < 4) {
        ULONG sign = 1u << (8 * size - 1);
        if (v & sign)
            v |= ~((sign << 1) - 1);
    }
    return LONG(v);
}

void WriteWire(UCHAR* p, UCHAR size, LONG value)
{
    for (UCHAR i = 0; i < size; ++i)
        p[i] = UCHAR(ULONG(value) >> (8 * i));
}

bool Control::AcceptsRate(ULONG rate) const
{
    if (std::find(discrete.begin(), discrete.end(), rate) != discrete.end())
        return true;
    for (const auto& [low, high] : continuous)
        if (rate >= low && rate <= high)
            return true;
    return false;
}

void ControlModel::Add(Control c, const HeadsetSettings& settings)
{
    UCHAR selector = UCHAR(c.wValue >> 8);
    // Declared by the descriptors, and yet the device does not answer it.
    for (const AbsentControl& a : settings.absent)
        if (a.entity == c.entity && a.selector == selector && !c.endpoint)
            return;
    for (const ControlRange& r : settings.ranges) {
        if (r.entity == c.entity && r.selector == selector && !c.endpoint) {
            c.min = r.min, c.max = r.max, c.res = r.res, c.cur = r.def;
        }
    }
    m_controls.push_back(std::move(c));
}

void ControlModel::AddFeatureControls(const UnitInfo& unit, const HeadsetSettings& settings)
{
    const std::vector<UCHAR>* block = nullptr;
    for (const auto& m : m_memory)
        if (m.entity == unit.id)
            block = &m.bytes;
    for (ULONG channel = 0; channel < unit.controls.size(); ++channel) {
        for (const FeatureControlShape& shape : kFeatureShapes) {
            ULONG bits = unit.controls[channel];
            bool present;
            if (shape.selector & 0x80)
                present = m_v2 && block != nullptr && PresentInParameterBlock(*block, shape.selector, channel);
            else if (m_v2)
                present = (bits & (3u << (2 * (shape.selector - 1)))) != 0;
            else
                present = (bits & (1u << (shape.selector - 1))) != 0;
            if (!present)
                continue;
            Control c;
            c.entity = unit.id;
            c.wValue = USHORT(shape.selector << 8 | channel);
            c.size = shape.size;
            c.isSigned = shape.isSigned;
            c.silenceValue = shape.selector == uac::FU_VOLUME;
            c.min = shape.min, c.max = shape.max, c.res = shape.res, c.cur = shape.def;
            Add(c, settings);
        }
    }
}

void ControlModel::Build(const DeviceModel& model, const HeadsetSettings& settings)
{
    m_controls.clear();
    m_memory = settings.memory;
    m_interface = model.controlInterface;
    m_v2 = model.audioVersion == 0x0200;
    m_clamp = settings.clampOutOfRange;
    auto ratesFor = [&](UCHAR entity, const std::vector<ULONG>& fallback) {
        for (const RateList& r : settings.rates)
            if (r.entity == entity && !r.rates.empty())
                return r.rates;
        return fallback;
    };
    for (const UnitInfo& u : model.units) {
        switch (u.subtype) {
        case uac::AC_FEATURE_UNIT:
            AddFeatureControls(u, settings);
            break;
        case uac::AC_SELECTOR_UNIT: {
            Control c;
            c.entity = u.id;
            c.wValue = m_v2 ? USHORT(uac::SU_SELECTOR << 8) : 0;
            c.min = 1, c.max = LONG(u.sources.size()), c.res = 1, c.cur = 1;
            if (!u.sources.empty())
                Add(c, settings);
            break;
        }
        case uac::AC_MIXER_UNIT: {
            ULONG inputs = 0;
            for (UCHAR s : u.sources)
                inputs += s == u.id ? 0 : CountChannels(model, s, 0);
            ULONG outputs = u.channels;
            for (ULONG idx = 0; outputs != 0 && idx < inputs * outputs && idx / 8 < u.mixerControls.size(); ++idx) {
                if ((u.mixerControls[idx / 8] & (0x80 >> (idx % 8))) == 0)
                    continue;
                Control c;
                c.entity = u.id;
                ULONG in = idx / outputs, out = idx % outputs;
                c.wValue = m_v2 ? USHORT(uac::MU_MIXER << 8 | (idx + 1)) : USHORT((in + 1) << 8 | (out + 1));
                c.size = 2;
                c.isSigned = true;
                c.silenceValue = true;
                c.min = -12032, c.max = 0, c.res = 256;
                c.cur = in % outputs == out ? 0 : -32768;
                Add(c, settings);
            }
            break;
        }
        case uac::AC2_CLOCK_SOURCE: {
            Control c;
            c.entity = u.id;
            c.wValue = USHORT(uac::CS_SAM_FREQ << 8);
            c.size = 4;
            c.discrete = ratesFor(u.id, {48000});
            c.readOnly = (u.controls.empty() ? 0 : u.controls[0] & 0x3) != 0x3;
            c.min = LONG(*std::min_element(c.discrete.begin(), c.discrete.end()));
            c.max = LONG(*std::max_element(c.discrete.begin(), c.discrete.end()));
            c.cur = std::find(c.discrete.begin(), c.discrete.end(), 48000u) != c.discrete.end() ? 48000
                                                                                            : LONG(c.discrete[0]);
            m_controls.push_back(c);
            Control valid;
            valid.entity = u.id;
            valid.wValue = USHORT(uac::CS_CLOCK_VALID << 8);
            valid.readOnly = true;
            valid.min = 0, valid.max = 1, valid.cur = 1;
            m_controls.push_back(valid);
            break;
        }
        default:
            break;
        }
    }
    // Class 1.0 streaming endpoints carry their own sampling-frequency
    // control; it takes every rate of every alternate setting that uses the
    // endpoint (devices that offer one rate per setting have one endpoint).
    if (!m_v2) {
        for (const InterfaceInfo& itf : model.interfaces) {
            for (const AltSettingInfo& alt : itf.alternates) {
                const EndpointInfo* e = alt.DataEndpoint();
                if (e == nullptr || !alt.hasFormat || alt.format.rates.empty())
                    continue;
                Control* c = Find(e->address, 0x0100, true);
                if (c == nullptr) {
                    Control made;
                    made.entity = e->address;
                    made.endpoint = true;
                    made.wValue = USHORT(uac::EP_SAMPLING_FREQ << 8);
                    made.size = 3;
                    m_controls.push_back(made);
                    c = &m_controls.back();
                }
                if (alt.format.continuousRates)
                    c->continuous.emplace_back(alt.format.rates[0], alt.format.rates[1]);
                else
                    for (ULONG r : alt.format.rates)
                        if (std::find(c->discrete.begin(), c->discrete.end(), r) == c->discrete.end())
                            c->discrete.push_back(r);
            }
        }
        for (Control& c : m_controls) {
            if (!c.endpoint)
                continue;
            for (const RateList& r : settings.rates)
                if (r.entity == c.entity && !r.rates.empty())
                    c.discrete = r.rates, c.continuous.clear();
            ULONG low = 0xFFFFFFFF, high = 0;
            for (ULONG r : c.discrete)
                low = std::min(low, r), high = std::max(high, r);
            for (const auto& [l, h] : c.continuous)
                low = std::min(low, l), high = std::max(high, h);
            c.min = LONG(low), c.max = LONG(high);
            c.cur = c.AcceptsRate(48000) ? 48000 : c.discrete.empty() ? LONG(low) : LONG(c.discrete[0]);
        }
    }
}

Control* ControlModel::Find(UCHAR entity, USHORT wValue, bool endpoint)
{
    for (Control& c : m_controls)
        if (c.entity == entity && c.wValue == wValue && c.endpoint == endpoint)
            return &c;
    return nullptr;
}

const Control* ControlModel::Find(UCHAR entity, USHORT wValue, bool endpoint) const
{
    return const_cast<ControlModel*>(this)->Find(entity, wValue, endpoint);
}

bool ControlModel::Set(Control& c, const UCHAR* data, ULONG length)
{
    if (c.readOnly || length < c.size)
        return false;
    LONG v = ReadWire(data, c.size, c.isSigned);
    if (c.IsRate()) {
        if (!c.AcceptsRate(ULONG(v)))
            return false;  // a rate the clock cannot run at: stall
    } else if (!(c.silenceValue && v == -32768)) {
        if (v < c.min || v > c.max) {
            if (!m_clamp)
                return false;
            v = std::clamp(v, c.min, c.max);
        }
        v = c.min + (v - c.min) / c.res * c.res;
    }
    c.cur = v;
    ++m_generation;
    return true;
}

bool ControlModel::Request(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    *transferred = 0;
    UCHAR recipient = setup.bmRequestType & kxusb::USB_REQUEST_RECIPIENT_MASK;
    if (recipient == kxusb::USB_REQUEST_RECIPIENT_INTERFACE && (setup.wIndex & 0xFF) != m_interface)
        return false;
    if (recipient != kxusb::USB_REQUEST_RECIPIENT_INTERFACE && recipient != kxusb::USB_REQUEST_RECIPIENT_ENDPOINT)
        return false;
    return m_v2 ? Request20(setup, data, transferred) : Request10(setup, data, transferred);
}

bool ControlModel::Request10(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    bool endpoint = (setup.bmRequestType & kxusb::USB_REQUEST_RECIPIENT_MASK) == kxusb::USB_REQUEST_RECIPIENT_ENDPOINT;
    UCHAR entity = endpoint ? UCHAR(setup.wIndex & 0xFF) : UCHAR(setup.wIndex >> 8);
    Control* c = Find(entity, setup.wValue, endpoint);
    if (c == nullptr)
        return false;
    bool in = (setup.bmRequestType & kxusb::USB_REQUEST_DIRECTION_IN) != 0;
    if (!in)
        return setup.bRequest == uac::SET_CUR && Set(*c, data, setup.wLength);
    LONG value;
    switch (setup.bRequest) {
    case uac::GET_CUR:
        value = c->cur;
        break;
    case uac::GET_MIN:
        value = c->min;
        break;
    case uac::GET_MAX:
        value = c->max;
        break;
    case uac::GET_RES:
        value = c->IsRate() ? 1 : c->res;
        break;
    default:
        return false;
    }
    UCHAR wire[4];
    WriteWire(wire, c->size, value);
    ULONG n = std::min<ULONG>(setup.wLength, c->size);
    std::memcpy(data, wire, n);
    *transferred = n;
    return true;
}

bool ControlModel::Request20(const UsbSetupPacket& setup, UCHAR* data, ULONG* transferred)
{
    UCHAR entity = UCHAR(setup.wIndex >> 8);
    bool in = (setup.bmRequestType & kxusb::USB_REQUEST_DIRECTION_IN) != 0;
    if (setup.bRequest == uac::MEM) {
        for (const auto& m : m_memory) {
            if (m.entity != entity || !in || setup.wValue >= m.bytes.size())
                continue;
            ULONG n = std::min<ULONG>(setup.wLength, ULONG(m.bytes.size()) - setup.wValue);
            std::memcpy(data, m.bytes.data() + setup.wValue, n);
            *transferred = n;
            return true;
        }
        return false;
    }
    Control* c = Find(entity, setup.wValue);
    if (c == nullptr)
        return false;
    if (!in)
        return setup.bRequest == uac::CUR && Set(*c, data, setup.wLength);
    std::vector<UCHAR> answer;
    if (setup.bRequest == uac::CUR) {
        answer.resize(c->size);
        WriteWire(answer.data(), c->size, c->cur);
    } else if (setup.bRequest == uac::RANGE) {
        if (c->size == 1 && c->max <= 1 && c->discrete.empty())
            return false;  // switches have no range
        std::vector<std::array<LONG, 3>> ranges;
        if (!c->discrete.empty())
            for (ULONG r : c->discrete)
                ranges.push_back({LONG(r), LONG(r), 0});
        else
            ranges.push_back({c->min, c->max, c->res});
        answer.resize(2 + ranges.size() * 3 * c->size);
        WriteWire(answer.data(), 2, LONG(ranges.size()));
        size_t at = 2;
        for (const auto& r : ranges)
            for (LONG v : r) {
                WriteWire(answer.data() + at, c->size, v);
                at += c->size;
            }
    } else {
        return false;
    }
    ULONG n = std::min<ULONG>(setup.wLength, ULONG(answer.size()));
    std::memcpy(data, answer.data(), n);
    *transferred = n;
    return true;
}

}  // namespace headset
