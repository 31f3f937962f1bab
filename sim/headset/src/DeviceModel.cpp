/*
 * Turns the raw USB device and configuration descriptors of an audio device into a DeviceModel,
 * recording what it cannot accept as text in the model's issues instead of failing.
 * BuildDeviceModel runs the steps in a fixed order: Parser walks the configuration, one audio
 * function is chosen and copied to the top level, and the unit graph of that function is checked.
 * Parser keeps the most recent interface, alternate setting, audio function and class version as
 * state, because later endpoint and class-specific descriptors take their meaning from the
 * interface before them. The lookup methods then search the finished model and return pointers
 * into its vectors, so those pointers last only as long as the model is left unchanged.
 */
#include "headset/DeviceModel.h"

#include "usb/usbaudio.h"

#include <cstdio>
#include <cstring>

namespace headset {

namespace {

constexpr UCHAR kFormatTypeIII = 0x03;

ULONG Le16(const UCHAR* p) { return ULONG(p[0]) | ULONG(p[1]) << 8; }
// Sample rates are stored in this three-byte form: the bytes 80 BB 00 give 0x00BB80, which is
// 48000.
ULONG Le24(const UCHAR* p) { return Le16(p) | ULONG(p[2]) << 16; }
ULONG Le32(const UCHAR* p) { return Le16(p) | Le16(p + 2) << 16; }

// One row per class-specific AudioControl descriptor: the fixed minimum and
// the length its own counts imply (0 when the counts are impossible).
struct AcRule {
    USHORT version;
    UCHAR subtype;
    // Must be large enough to cover the count byte that implied reads, since this is checked
    // first. Header10 reads d[7], so its row needs at least 8.
    UCHAR minLength;
    // Gives a lower bound, not an exact size: a descriptor longer than the result is still
    // accepted.
    ULONG (*implied)(const UCHAR* d, ULONG length);
};

// Returns the actual length, so a row without counts passes the second check whenever it met its
// minimum.
ULONG Fixed(const UCHAR*, ULONG length) { return length; }
ULONG Header10(const UCHAR* d, ULONG) { return 8u + d[7]; }
ULONG Mixer10(const UCHAR* d, ULONG) { return 10u + d[4]; }
ULONG Selector10(const UCHAR* d, ULONG) { return 6u + d[4]; }
// A control size of 0 is refused because ControlDescriptor steps through the control fields by
// that size and would not advance. The result covers the master field alone; further channels add
// to the real length.
ULONG Feature10(const UCHAR* d, ULONG) { return d[5] == 0 ? 0 : 7u + d[5]; }
ULONG Processing10(const UCHAR* d, ULONG) { return 13u + d[6]; }
ULONG Mixer20(const UCHAR* d, ULONG) { return 13u + d[4]; }
ULONG Selector20(const UCHAR* d, ULONG) { return 7u + d[4]; }
// The six bytes besides the control fields leave a multiple of four: 18 bytes hold 12, which is
// three fields, master plus two channels. A length of 16 leaves 10 and is refused. The row's
// minimum of 10 keeps the subtraction from wrapping.
ULONG Feature20(const UCHAR*, ULONG length) { return (length - 6) % 4 == 0 ? 10 : 0; }
ULONG Extension20(const UCHAR* d, ULONG) { return 15u + d[6]; }
ULONG ClockSelector20(const UCHAR* d, ULONG) { return 7u + d[4]; }

// Rows are keyed by version and subtype together, since the two class versions lay out the same
// subtype differently. A new row needs a minimum that covers what its function reads and what
// ControlDescriptor reads at fixed offsets.
constexpr AcRule kAcRules[] = {
    {0x0100, uac::AC_HEADER, 8, Header10},
    {0x0100, uac::AC_INPUT_TERMINAL, 12, Fixed},
    {0x0100, uac::AC_OUTPUT_TERMINAL, 9, Fixed},
    {0x0100, uac::AC_MIXER_UNIT, 10, Mixer10},
    {0x0100, uac::AC_SELECTOR_UNIT, 6, Selector10},
    {0x0100, uac::AC_FEATURE_UNIT, 7, Feature10},
    {0x0100, uac::AC1_PROCESSING_UNIT, 13, Processing10},
    {0x0100, uac::AC1_EXTENSION_UNIT, 13, Processing10},
    {0x0200, uac::AC_HEADER, 9, Fixed},
    {0x0200, uac::AC_INPUT_TERMINAL, 17, Fixed},
    {0x0200, uac::AC_OUTPUT_TERMINAL, 12, Fixed},
    {0x0200, uac::AC_MIXER_UNIT, 13, Mixer20},
    {0x0200, uac::AC_SELECTOR_UNIT, 7, Selector20},
    {0x0200, uac::AC_FEATURE_UNIT, 10, Feature20},
    {0x0200, uac::AC2_EXTENSION_UNIT, 15, Extension20},
    {0x0200, uac::AC2_CLOCK_SOURCE, 8, Fixed},
    {0x0200, uac::AC2_CLOCK_SELECTOR, 7, ClockSelector20},
    {0x0200, uac::AC2_CLOCK_MULTIPLIER, 7, Fixed},
};

// A null result means the pair has no row, and ControlDescriptor reports it and skips the
// descriptor.
const AcRule* FindRule(USHORT version, UCHAR subtype)
{
    for (const AcRule& r : kAcRules)
        if (r.version == version && r.subtype == subtype)
            return &r;
    return nullptr;
}

// Holds a reference to the model it fills, so the model must outlive it. It is meant for one walk:
// the state is set up by the member initialisers and is not reset by Walk.
class Parser {
public:
    explicit Parser(DeviceModel& model) : m(model) {}

    // The format may use at most two unsigned values. Text beyond 159 characters is cut off by
    // snprintf, not overrun.
    void Issue(const char* format, unsigned a = 0, unsigned b = 0)
    {
        char line[160];
        std::snprintf(line, sizeof line, format, a, b);
        m.issues.emplace_back(line);
    }

    // Steps from descriptor to descriptor by bLength. A bad length ends the walk, because the
    // start of the next descriptor can no longer be known, but everything read up to then stays in
    // the model.
    void Walk(const std::vector<UCHAR>& config)
    {
        if (config.size() < sizeof(USB_CONFIGURATION_DESCRIPTOR) || config[1] != USB_CONFIGURATION_DESCRIPTOR_TYPE) {
            Issue("no configuration descriptor");
            return;
        }
        m.configurationValue = config[5];
        ULONG total = Le16(&config[2]);
        // The walk is bounded by the smaller of the stated and the actual size, so a truncated
        // buffer is still read as far as it goes.
        if (total > config.size()) {
            Issue("wTotalLength %u exceeds the %u bytes present", total, unsigned(config.size()));
            total = ULONG(config.size());
        }
        // Starts after the configuration descriptor by its own bLength. The loop needs two bytes
        // left, for the length and the type.
        ULONG at = config[0];
        while (at + 2 <= total) {
            const UCHAR* d = &config[at];
            ULONG length = d[0];
            // A length below 2 cannot cover its own header, and 0 would keep the walk at the same
            // offset for ever.
            if (length < 2) {
                Issue("descriptor at offset %u has bLength %u; walk ends", at, length);
                return;
            }
            // Written as a subtraction from total, which the loop condition keeps at or above at.
            // With total 100, at 95 and length 9, five bytes remain and the message says 4 too
            // many.
            if (length > total - at) {
                Issue("descriptor at offset %u runs past wTotalLength by %u bytes", at, length - (total - at));
                return;
            }
            Descriptor(d, length);
            at += length;
        }
    }

private:
    void Descriptor(const UCHAR* d, ULONG length)
    {
        switch (d[1]) {
        case USB_INTERFACE_DESCRIPTOR_TYPE:
            InterfaceDescriptor(d, length);
            break;
        case USB_ENDPOINT_DESCRIPTOR_TYPE:
            EndpointDescriptor(d, length);
            break;
        case USB_INTERFACE_ASSOCIATION_DESCRIPTOR_TYPE:
            AssociationDescriptor(d, length);
            break;
        // The same descriptor type serves control and streaming interfaces, so the class and
        // subclass of the last interface decide how it is read. Under other classes it is ignored.
        case uac::CS_INTERFACE:
            if (m_class == USB_DEVICE_CLASS_AUDIO && m_subclass == uac::SUBCLASS_AUDIOCONTROL)
                ControlDescriptor(d, length);
            else if (m_class == USB_DEVICE_CLASS_AUDIO && m_subclass == uac::SUBCLASS_AUDIOSTREAMING)
                StreamingDescriptor(d, length);
            break;
        case USB_HID_DESCRIPTOR_TYPE:
            // Nine bytes are needed to read the 16-bit report length at offsets 7 and 8.
            if (m_class == USB_DEVICE_CLASS_HUMAN_INTERFACE && length >= 9)
                m.hidReportLength = USHORT(Le16(d + 7));
            break;
        default:
            break;
        }
    }

    // Opens a new alternate setting and resets the context that the following descriptors depend
    // on. Alternates with the same interface number are gathered under one InterfaceInfo.
    void InterfaceDescriptor(const UCHAR* d, ULONG length)
    {
        // Cleared before any push_back can move the alternates it points into. If this descriptor
        // is then rejected, the endpoints after it are dropped instead of joining the previous
        // alternate.
        m_alt = nullptr;
        // Class 0 makes Descriptor skip class-specific data that follows an interface descriptor
        // too short to read.
        m_class = 0;
        if (length < 9) {
            Issue("interface descriptor of %u bytes", length);
            return;
        }
        m_class = d[5];
        m_subclass = d[6];
        InterfaceInfo* itf = nullptr;
        for (auto& i : m.interfaces)
            if (i.number == d[2])
                itf = &i;
        if (itf == nullptr) {
            m.interfaces.push_back({});
            itf = &m.interfaces.back();
            itf->number = d[2];
        }
        if (itf->Find(d[3]) != nullptr) {
            Issue("interface %u repeats alternate setting %u", d[2], d[3]);
            return;
        }
        AltSettingInfo alt;
        alt.alternate = d[3];
        alt.interfaceClass = d[5];
        alt.interfaceSubClass = d[6];
        alt.interfaceProtocol = d[7];
        itf->alternates.push_back(alt);
        m_alt = &itf->alternates.back();
        m_interface = d[2];
        m_function = -1;
        if (m_class == USB_DEVICE_CLASS_AUDIO && m_subclass == uac::SUBCLASS_AUDIOCONTROL) {
            // Another alternate setting of a known control interface reuses its function instead
            // of adding a second one.
            for (size_t f = 0; f < m.functions.size(); ++f)
                if (m.functions[f].controlInterface == d[2])
                    m_function = int(f);
            if (m_function < 0) {
                AudioFunctionInfo function;
                function.controlInterface = d[2];
                // The interface protocol picks the layout for all later parsing of this function;
                // the version in the class header is stored separately and does not change it.
                function.version = d[7] == uac::PROTOCOL_VERSION_2 ? 0x0200 : 0x0100;
                // The association has to come before the control interface and start at it. With
                // first 1 and count 3, the function claims interfaces 2 and 3.
                if (m_association.count != 0 && m_association.first == d[2])
                    for (ULONG i = 1; i < m_association.count; ++i)
                        function.interfaces.push_back(UCHAR(d[2] + i));
                m.functions.push_back(function);
                m_function = int(m.functions.size() - 1);
            }
            m_version = m.functions[size_t(m_function)].version;
        } else if (m_class == USB_DEVICE_CLASS_AUDIO) {
            // Streaming descriptors follow the layout of their function's class.
            for (const AudioFunctionInfo& f : m.functions)
                if (f.Claims(d[2]))
                    m_version = f.version;
        } else if (m_class == USB_DEVICE_CLASS_HUMAN_INTERFACE && m.hidInterface == 0xFF) {
            // The first HID interface wins; 0xFF marks that none has been taken yet.
            m.hidInterface = d[2];
        }
    }

    void AssociationDescriptor(const UCHAR* d, ULONG length)
    {
        if (length < 8) {
            Issue("interface association descriptor of %u bytes", length);
            return;
        }
        m_association.first = d[2];
        m_association.count = d[3];
    }

    void EndpointDescriptor(const UCHAR* d, ULONG length)
    {
        // Without an accepted alternate setting there is nothing to attach the endpoint to.
        if (m_alt == nullptr)
            return;
        if (length < 7) {
            Issue("endpoint descriptor of %u bytes", length);
            return;
        }
        EndpointInfo e;
        e.address = d[2];
        e.attributes = d[3];
        // Keeps bits 0 to 10. The extra transactions per microframe that high speed puts in bits
        // 11 and 12 are dropped, so 0x0C00 becomes 1024.
        e.maxPacket = USHORT(Le16(d + 4) & 0x7FF);
        e.interval = d[6];
        // The audio class 1.0 endpoint form has nine bytes; the standard seven-byte form lacks
        // these two fields.
        if (length >= 9) {
            e.refresh = d[7];
            e.synchAddress = d[8];
        }
        if ((e.address & 0x0F) == 0) {
            Issue("endpoint address 0x%02X names the control endpoint", e.address);
            return;
        }
        // Reported, yet the endpoint is still kept in the model.
        if (e.maxPacket == 0)
            Issue("endpoint 0x%02X has wMaxPacketSize 0; it carries nothing", e.address);
        m_alt->endpoints.push_back(e);
        // m_function is set while a control interface is being read, so an interrupt IN endpoint
        // found there is the function's status endpoint.
        if (m_function >= 0 && e.Type() == USB_ENDPOINT_TYPE_INTERRUPT && e.IsIn())
            m.functions[size_t(m_function)].statusEndpoint = e.address;
        if (m_interface == m.hidInterface && e.Type() == USB_ENDPOINT_TYPE_INTERRUPT && e.IsIn())
            m.hidEndpoint = e.address;
    }

    // Validates in three steps before reading any body field: a rule must exist, the fixed minimum
    // must fit, and the length implied by the counts must fit. The unchecked offsets further down
    // rely on this order.
    void ControlDescriptor(const UCHAR* d, ULONG length)
    {
        if (length < 3) {
            Issue("class-specific descriptor of %u bytes", length);
            return;
        }
        UCHAR subtype = d[2];
        const AcRule* rule = FindRule(m_version, subtype);
        if (rule == nullptr) {
            Issue("AudioControl subtype %u not modelled", subtype);
            return;
        }
        if (length < rule->minLength) {
            Issue("AudioControl subtype %u: %u bytes, too short", subtype, length);
            return;
        }
        ULONG implied = rule->implied(d, length);
        // A 1.0 header of 9 bytes that counts three interfaces implies 8 + 3 = 11 and is refused
        // here, before the loop that reads the list.
        if (implied == 0 || implied > length) {
            Issue("AudioControl subtype %u: its counts need %u bytes", subtype, implied);
            return;
        }
        if (m_function < 0)
            return;
        AudioFunctionInfo& function = m.functions[size_t(m_function)];
        if (subtype == uac::AC_HEADER) {
            function.headerVersion = USHORT(Le16(d + 3));
            // A class 1.0 header lists the function's streaming and MIDI interfaces.
            if (m_version == 0x0100)
                for (ULONG i = 0; i < d[7]; ++i)
                    if (!function.Claims(d[8 + i]))
                        function.interfaces.push_back(d[8 + i]);
            return;
        }
        UnitInfo u;
        u.subtype = subtype;
        u.id = d[3];
        // Units with id 0 are not stored, so a source id of 0 is later reported as missing.
        if (u.id == 0) {
            Issue("AudioControl subtype %u uses id 0", subtype);
            return;
        }
        bool v2 = m_version == 0x0200;
        switch (subtype) {
        case uac::AC_INPUT_TERMINAL:
            u.terminalType = USHORT(Le16(d + 4));
            if (v2) {
                u.clock = d[7];
                u.channels = d[8];
                u.controls = {Le16(d + 14)};
            } else {
                u.channels = d[7];
            }
            break;
        case uac::AC_OUTPUT_TERMINAL:
            u.terminalType = USHORT(Le16(d + 4));
            u.sources = {d[7]};
            if (v2) {
                u.clock = d[8];
                u.controls = {Le16(d + 9)};
            }
            break;
        case uac::AC_MIXER_UNIT: {
            UCHAR pins = d[4];
            u.sources.assign(d + 5, d + 5 + pins);
            u.channels = d[5 + pins];
            // For 1.0 with two pins and 13 bytes, first is 11 and last is 12, so one control byte
            // is copied. At 12 bytes both are 11 and nothing is copied.
            size_t first = v2 ? 5u + pins + 6 : 5u + pins + 4;
            size_t last = length - 1;  // iMixer
            if (first < last)
                u.mixerControls.assign(d + first, d + last);
            break;
        }
        case uac::AC_SELECTOR_UNIT:
            u.sources.assign(d + 5, d + 5 + d[4]);
            break;
        case uac::AC_FEATURE_UNIT:
            u.sources = {d[4]};
            if (v2) {
                // The bound length - 1 leaves out the string index in the final byte.
                for (ULONG at = 5; at + 4 <= length - 1; at += 4)
                    u.controls.push_back(Le32(d + at));
            } else {
                UCHAR size = d[5];
                // With size 1 and 10 bytes, offsets 6, 7 and 8 give three entries. The rule for
                // this unit has already ruled out size 0.
                for (ULONG at = 6; at + size <= length - 1; at += size) {
                    ULONG bits = 0;
                    // Assembles the field low byte first and keeps at most four bytes; at still
                    // advances by the full size, so wider fields stay aligned.
                    for (UCHAR b = 0; b < size && b < 4; ++b)
                        bits |= ULONG(d[at + b]) << (8 * b);
                    u.controls.push_back(bits);
                }
            }
            // Entry 0 is the master control, so three entries mean two channels.
            u.channels = UCHAR(u.controls.empty() ? 0 : u.controls.size() - 1);
            break;
        case uac::AC1_PROCESSING_UNIT:  // also 2.0 effect / processing / extension: sources only
        case uac::AC2_PROCESSING_UNIT:
        case uac::AC2_EXTENSION_UNIT:
            u.sources.assign(d + 7, d + 7 + d[6]);
            break;
        case uac::AC2_CLOCK_SOURCE:
            u.controls = {d[5]};
            break;
        case uac::AC2_CLOCK_SELECTOR:
            u.sources.assign(d + 5, d + 5 + d[4]);
            break;
        default:
            break;
        }
        // Keeps ids unique within a function, which FindUnit needs to give one answer and
        // CheckGraph needs to colour units by id.
        for (const UnitInfo& other : function.units)
            if (other.id == u.id) {
                Issue("unit id %u declared twice; the first stays", u.id);
                return;
            }
        function.units.push_back(std::move(u));
    }

    // Fills the format of the current alternate setting. Fields may be written before a later
    // check fails, so hasFormat, set last, is what tells a usable format from a partial one.
    void StreamingDescriptor(const UCHAR* d, ULONG length)
    {
        if (m_alt == nullptr || length < 3)
            return;
        bool v2 = m_version == 0x0200;
        if (d[2] == uac::AS_GENERAL) {
            if (length < (v2 ? 16u : 7u)) {
                Issue("AS_GENERAL of interface %u: %u bytes, too short", m_interface, length);
                return;
            }
            m_alt->terminalLink = d[3];
            // In 2.0 the format descriptor carries no channel count, so this one must come first
            // for the channel check further down to pass.
            if (v2)
                m_alt->format.channels = d[10];
        } else if (d[2] == uac::AS_FORMAT_TYPE) {
            // Class 1.0 type III (IEC 61937 bursts) lays its frames out as type I does.
            const bool typeIII = !v2 && d[3] == kFormatTypeIII;
            if (length < (v2 ? 6u : 8u) || (d[3] != uac::FORMAT_TYPE_I && !typeIII)) {
                Issue("format descriptor of interface %u not a usable type I", m_interface);
                return;
            }
            StreamFormat& f = m_alt->format;
            if (v2) {
                f.subslot = d[4];
                f.bits = d[5];
            } else {
                f.channels = d[4];
                f.subslot = d[5];
                f.bits = d[6];
                ULONG count = d[7];
                // A count of 0 means a continuous range, stored as two rates, lowest and highest,
                // needing 14 bytes. A count of 3 needs 17.
                ULONG needed = 8 + 3 * (count == 0 ? 2 : count);
                if (length < needed) {
                    Issue("format descriptor of interface %u lists more rates than it holds", m_interface);
                    return;
                }
                for (ULONG i = 0; i < (count == 0 ? 2 : count); ++i)
                    f.rates.push_back(Le24(d + 8 + 3 * i));
                f.continuousRates = count == 0;
                if (f.continuousRates && f.rates[0] > f.rates[1]) {
                    Issue("continuous rates of interface %u run from %u down", m_interface, f.rates[0]);
                    return;
                }
            }
            // The sample must fit its container: 24 bits in 3 or 4 bytes pass, while 24 bits in 2
            // bytes fail because only 16 are there.
            if (f.subslot < 1 || f.subslot > 4 || f.bits == 0 || f.bits > 8u * f.subslot || f.channels == 0 ||
                f.channels > 8) {
                Issue("format of interface %u alternate %u is not 1-8 channels of 8-32 bits", m_interface,
                      m_alt->alternate);
                return;
            }
            m_alt->hasFormat = true;
        }
    }

    struct Association {
        UCHAR first = 0;
        // Zero means that no association has been seen, or that it was empty; no interfaces are
        // claimed from it then.
        ULONG count = 0;
    };

    DeviceModel& m;
    // Points into the alternates vector of one interface. It stays valid because those vectors
    // grow only in InterfaceDescriptor, which clears it first and sets it again after the push.
    AltSettingInfo* m_alt = nullptr;
    Association m_association;
    // An index, not a pointer, so it survives growth of the functions vector; -1 stands for none.
    int m_function = -1;  // the AudioControl interface being read
    UCHAR m_interface = 0;
    UCHAR m_class = 0;
    UCHAR m_subclass = 0;
    // Keeps its last value when a streaming interface is claimed by no known function.
    USHORT m_version = 0x0100;
};

// Source ids that name nothing, a unit that feeds itself, and cycles.
void CheckGraph(DeviceModel& m)
{
    auto issue = [&](const char* format, unsigned a, unsigned b = 0) {
        char line[120];
        std::snprintf(line, sizeof line, format, a, b);
        m.issues.emplace_back(line);
    };
    for (const UnitInfo& u : m.units) {
        for (UCHAR s : u.sources) {
            if (s == u.id)
                issue("unit %u names itself as its source", u.id);
            else if (m.FindUnit(s) == nullptr)
                issue("unit %u names missing source %u", u.id, s);
        }
    }
    // Depth-first search with colours over source edges.
    std::vector<UCHAR> colour(256, 0);
    bool reported = false;
    // A lambda cannot name itself, so it is passed in as self. Depth is bounded by the 256 ids, as
    // an id is entered only while its colour is 0.
    auto visit = [&](auto&& self, UCHAR id) -> void {
        colour[id] = 1;
        if (const UnitInfo* u = m.FindUnit(id)) {
            for (UCHAR s : u->sources) {
                // A unit that feeds itself was reported in the first loop and would otherwise show
                // up again as a cycle.
                if (s == id)
                    continue;
                // Reaching an id still on the path closes a loop. If 2 reads from 5 and 5 from 2,
                // the visit goes 2, 5, then finds 2 with colour 1 and reports units 5 and 2. Only
                // the first cycle is reported.
                if (colour[s] == 1 && !reported) {
                    issue("units %u and %u lie on a cycle", id, s);
                    reported = true;
                } else if (colour[s] == 0) {
                    self(self, s);
                }
            }
        }
        colour[id] = 2;
    };
    for (const UnitInfo& u : m.units)
        if (colour[u.id] == 0)
            visit(visit, u.id);
}

}  // namespace

namespace {

// A class 1.0 synch endpoint is named by a data endpoint's bSynchAddress
// (its own usage bits are reserved and read as data).
bool IsNamedSynch(const std::vector<EndpointInfo>& endpoints, const EndpointInfo& e)
{
    for (const auto& other : endpoints)
        if (&other != &e && other.synchAddress != 0 && other.synchAddress == e.address)
            return true;
    return false;
}

}  // namespace

// Takes the first isochronous endpoint that serves neither as feedback nor as the named synch
// endpoint of another; null when there is none, as in an alternate setting without endpoints.
const EndpointInfo* AltSettingInfo::DataEndpoint() const
{
    for (const auto& e : endpoints)
        if (e.IsIsochronous() && !e.IsFeedback() && !IsNamedSynch(endpoints, e))
            return &e;
    return nullptr;
}

// Accepts either an endpoint marked as feedback or an isochronous IN endpoint that another one
// names. If OUT endpoint 0x01 has synch address 0x81, then 0x81 is returned although its own usage
// bits say data.
const EndpointInfo* AltSettingInfo::FeedbackEndpoint() const
{
    for (const auto& e : endpoints)
        if (e.IsFeedback() || (e.IsIsochronous() && e.IsIn() && IsNamedSynch(endpoints, e)))
            return &e;
    return nullptr;
}

bool AudioFunctionInfo::Claims(UCHAR interfaceNumber) const
{
    for (UCHAR i : interfaces)
        if (i == interfaceNumber)
            return true;
    return false;
}

const AltSettingInfo* InterfaceInfo::Find(UCHAR alternate) const
{
    for (const auto& a : alternates)
        if (a.alternate == alternate)
            return &a;
    return nullptr;
}

const UnitInfo* DeviceModel::FindUnit(UCHAR id) const
{
    for (const auto& u : units)
        if (u.id == id)
            return &u;
    return nullptr;
}

const InterfaceInfo* DeviceModel::FindInterface(UCHAR number) const
{
    for (const auto& i : interfaces)
        if (i.number == number)
            return &i;
    return nullptr;
}

// An address may recur in several alternate settings; the first in descriptor order is returned.
// The interface number is optional and is left untouched when nothing matches.
const AltSettingInfo* DeviceModel::FindEndpointOwner(UCHAR address, UCHAR* interfaceNumber) const
{
    for (const auto& i : interfaces)
        for (const auto& a : i.alternates)
            for (const auto& e : a.endpoints)
                if (e.address == address) {
                    if (interfaceNumber)
                        *interfaceNumber = i.number;
                    return &a;
                }
    return nullptr;
}

// Looks up the chosen function by controlInterface, so it gives meaningful answers only after
// ChooseAudioFunction has run. Interfaces of other audio functions give false.
bool DeviceModel::InAudioFunction(UCHAR interfaceNumber) const
{
    for (const AudioFunctionInfo& f : functions)
        if (f.controlInterface == controlInterface)
            return interfaceNumber == controlInterface || f.Claims(interfaceNumber);
    return false;
}

// Returns the first streaming interface of the chosen function with a data endpoint in the wanted
// direction, IN for capture and OUT for playback, or 0xFF if there is none. Every alternate is
// tried, since one without endpoints yields null and is passed over.
UCHAR DeviceModel::StreamingInterface(bool capture) const
{
    for (const auto& i : interfaces) {
        if (!InAudioFunction(i.number))
            continue;
        for (const auto& a : i.alternates) {
            const EndpointInfo* e = a.DataEndpoint();
            if (a.interfaceClass == USB_DEVICE_CLASS_AUDIO && a.interfaceSubClass == uac::SUBCLASS_AUDIOSTREAMING &&
                e != nullptr && e->IsIn() == capture)
                return i.number;
        }
    }
    return 0xFF;
}

namespace {

// The first function with an AudioStreaming interface among its own, else
// the first function.
void ChooseAudioFunction(DeviceModel& m)
{
    const AudioFunctionInfo* chosen = nullptr;
    for (const AudioFunctionInfo& f : m.functions) {
        for (const InterfaceInfo& i : m.interfaces)
            for (const AltSettingInfo& a : i.alternates)
                if (!chosen && f.Claims(i.number) && a.interfaceClass == USB_DEVICE_CLASS_AUDIO &&
                    a.interfaceSubClass == uac::SUBCLASS_AUDIOSTREAMING)
                    chosen = &f;
    }
    if (!chosen && !m.functions.empty())
        chosen = &m.functions.front();
    // Without any audio function the top-level fields keep their defaults and the unit list stays
    // empty.
    if (!chosen)
        return;
    m.controlInterface = chosen->controlInterface;
    m.audioVersion = chosen->version;
    m.statusEndpoint = chosen->statusEndpoint;
    m.units = chosen->units;
}

}  // namespace

// Always returns a model, however damaged the input; callers learn of problems from its issues.
DeviceModel BuildDeviceModel(const DescriptorSet& set)
{
    DeviceModel m;
    // The size must match exactly before the bytes are copied over the structure. On a mismatch
    // the device field keeps its initial value and the configuration is still parsed.
    if (set.device.size() == sizeof(USB_DEVICE_DESCRIPTOR) && set.device[0] == sizeof(USB_DEVICE_DESCRIPTOR) &&
        set.device[1] == USB_DEVICE_DESCRIPTOR_TYPE)
        std::memcpy(&m.device, set.device.data(), sizeof m.device);
    else
        m.issues.emplace_back("device descriptor malformed");
    Parser parser(m);
    parser.Walk(set.configuration);
    ChooseAudioFunction(m);
    // Comes after the choice because it checks the model's top-level units, which are filled
    // there.
    CheckGraph(m);
    return m;
}

}  // namespace headset
