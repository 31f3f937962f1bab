/*
 * Describes a headset's two vendor buttons, decodes button reports and keeps the last notified
 * state for each pair of port and button code. The state map is shared under one lock, taken anew
 * for each lookup, so the two buttons of one answer are not a single snapshot.
 */
#include "HidRelay.h"

namespace kx::sim {

namespace {

constexpr UCHAR kVendor1Bit = 0x08;
constexpr UCHAR kVendor2Bit = 0x10;
constexpr int32_t kMicrophoneType = 2;

}  // namespace

std::vector<simlink::HidButton> HidRelay::Buttons(size_t port, const std::vector<ServedEndpoint>& endpoints) const
{
    // Stays 0 when the port has no render endpoint; otherwise the first match in list order
    // decides.
    int32_t renderType = 0;
    for (const ServedEndpoint& e : endpoints)
        if (e.port == port && e.record.key.flow == 0) {
            renderType = e.record.key.type;
            break;
        }
    std::vector<simlink::HidButton> buttons(2);
    buttons[0].code = kVendorButton1Code;
    buttons[0].endpointType = renderType;
    buttons[0].flow = 0;
    buttons[1].code = kVendorButton2Code;
    buttons[1].endpointType = kMicrophoneType;
    buttons[1].flow = 1;
    for (simlink::HidButton& b : buttons) {
        b.report = 1;
        const uint32_t state = State(port, b.code);
        // The never-notified mark is 2 and must not leave as a state, so it becomes 0.
        b.state = state == kNeverNotified ? 0 : static_cast<int32_t>(state);
    }
    return buttons;
}

bool HidRelay::ButtonOfReport(UCHAR report, int32_t* code)
{
    // Vendor 1 is tested first: a report of 0x18, with both bits set, yields vendor 1 alone.
    if (report & kVendor1Bit) {
        *code = kVendorButton1Code;
        return true;
    }
    if (report & kVendor2Bit) {
        *code = kVendorButton2Code;
        return true;
    }
    return false;
}

void HidRelay::SetState(size_t port, int32_t code, uint32_t state)
{
    std::lock_guard guard(m_lock);
    // Any nonzero state is stored as 1, so a caller passing 2 cannot be mistaken for never
    // notified.
    m_states[{port, code}] = state ? 1 : 0;
}

uint32_t HidRelay::State(size_t port, int32_t code) const
{
    std::lock_guard guard(m_lock);
    auto s = m_states.find({port, code});
    return s == m_states.end() ? kNeverNotified : s->second;
}

bool ParseHidId(const std::u16string& text, USHORT* value)
{
    // Three to six characters leave one to four digits after "0x", so the result fits 16 bits.
    if (text.size() < 3 || text.size() > 6 || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X'))
        return false;
    ULONG v = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char16_t c = text[i];
        int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10 : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (d < 0)
            return false;
        // "0X3A11" builds up 3, 58, 929, 14865. The output is written after the last digit, so a
        // bad one leaves it untouched.
        v = v * 16 + static_cast<ULONG>(d);
    }
    *value = static_cast<USHORT>(v);
    return true;
}

}  // namespace kx::sim
