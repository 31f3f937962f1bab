#include "headset/StreamLevel.h"

#include "usb/usbaudio.h"

#include <cmath>

namespace headset {

namespace {

constexpr LONG kVolumeSilence = -32768;  // 0x8000 as the device reads it
constexpr UCHAR kInputGainPad = 0x0C;    // class 2.0 input gain pad

UCHAR TerminalLink(const DeviceModel& model, UCHAR interfaceNumber)
{
    UCHAR at = 0;
    if (const InterfaceInfo* info = model.FindInterface(interfaceNumber))
        for (const AltSettingInfo& alternate : info->alternates)
            if (alternate.hasFormat)
                at = alternate.terminalLink;
    return at;
}

// The unit a capture path comes from: a selector's current input, else
// the first source.
UCHAR UpstreamOf(const UnitInfo& unit, const ControlModel& controls, bool v2)
{
    if (unit.sources.empty())
        return 0;
    if (unit.subtype == uac::AC_SELECTOR_UNIT) {
        const Control* c = controls.Find(unit.id, v2 ? USHORT(uac::SU_SELECTOR << 8) : USHORT(0));
        if (c != nullptr && c->cur >= 1 && ULONG(c->cur) <= unit.sources.size())
            return unit.sources[size_t(c->cur) - 1];
    }
    return unit.sources[0];
}

const UnitInfo* DownstreamOf(const DeviceModel& model, UCHAR id)
{
    for (const UnitInfo& u : model.units)
        for (UCHAR source : u.sources)
            if (source == id)
                return &u;
    return nullptr;
}

}  // namespace

double StreamLevel::LinearGain(size_t c) const
{
    const double volume = c < gainDb.size() ? gainDb[c] : 0.0;
    const double input = c < inputGainDb.size() ? inputGainDb[c] : 0.0;
    if ((c < muted.size() && muted[c]) || std::isinf(volume))
        return 0.0;
    return volume + input == 0.0 ? 1.0 : std::pow(10.0, (volume + input) / 20.0);
}

std::vector<const UnitInfo*> PathFeatureUnits(const DeviceModel& model, const ControlModel& controls,
                                              UCHAR interfaceNumber, bool capture)
{
    std::vector<const UnitInfo*> units;
    const bool v2 = model.audioVersion >= 0x0200;
    UCHAR at = TerminalLink(model, interfaceNumber);
    // One unit at a time; bounded by the unit count, so a loop ends.
    for (size_t step = 0; at != 0 && step <= model.units.size(); ++step) {
        const UnitInfo* unit = capture ? model.FindUnit(at) : DownstreamOf(model, at);
        if (unit == nullptr)
            break;
        if (unit->subtype == uac::AC_FEATURE_UNIT)
            units.push_back(unit);
        if (capture)
            at = unit->subtype == uac::AC_INPUT_TERMINAL ? 0 : UpstreamOf(*unit, controls, v2);
        else
            at = unit->subtype == uac::AC_OUTPUT_TERMINAL ? 0 : unit->id;
    }
    return units;
}

StreamLevel ReadStreamLevel(const DeviceModel& model, const ControlModel& controls, UCHAR interfaceNumber,
                            bool capture, ULONG channels)
{
    StreamLevel level;
    level.gainDb.assign(channels, 0.0);
    level.inputGainDb.assign(channels, 0.0);
    level.muted.assign(channels, false);
    for (const UnitInfo* unit : PathFeatureUnits(model, controls, interfaceNumber, capture)) {
        for (ULONG c = 0; c < channels; ++c) {
            for (USHORT channel : {USHORT(0), USHORT(c + 1)}) {
                if (const Control* v = controls.Find(unit->id, USHORT(uac::FU_VOLUME << 8 | channel))) {
                    level.hasVolume = true;
                    level.gainDb[c] += v->cur == kVolumeSilence ? -INFINITY : v->cur / 256.0;
                }
                for (UCHAR selector : {uac::FU_INPUT_GAIN, kInputGainPad})
                    if (const Control* g = controls.Find(unit->id, USHORT(selector << 8 | channel))) {
                        level.hasInputGain = true;
                        level.inputGainDb[c] += g->cur / 256.0;
                    }
                if (const Control* m = controls.Find(unit->id, USHORT(uac::FU_MUTE << 8 | channel))) {
                    level.hasMute = true;
                    level.muted[c] = level.muted[c] || m->cur != 0;
                }
            }
        }
    }
    return level;
}

}  // namespace headset
