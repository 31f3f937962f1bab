#include "EffectValues.h"

#include "BassManagementProperty.h"
#include "DolbyHeadphoneProperty.h"
#include "EqProperty.h"
#include "GxProperty.h"
#include "SmartVolumeProperty.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace kx::sim {

namespace {

constexpr double kEqLimitDb = kEqGainLimit / 65536.0;
constexpr ULONG kBassBlock = 8;  // the bass-management record's channel of the bass block
constexpr ULONG kEq = kEqPropertyId, kSmart = kSmartVolumePropertyId, kBass = kBassManagementPropertyId,
                kRoom = kHeadphoneRoomPropertyId, kGx = kGxPropertyId;
constexpr ULONG kEqWords = 2, kBassWords = 5, kRoomWords = 2, kGxWords = 6;

#define KX_EQ_BAND(b, hz)                                                                                    \
    {"EqGain." #b, kEq, kEqWords, 1, {b, 0}, 1, ValueKind::Decibel1616, -kEqLimitDb, kEqLimitDb,             \
     "equaliser band " #b " (" hz "), dB, every channel"}
#define KX_SPEAKER_SIZE(c, speaker)                                                                          \
    {"SpeakerSize." #c, kBass, kBassWords, 2, {c, 0}, 2, ValueKind::Switch, 0, 1,                             \
     speaker " large (1) or small (0)"}

}  // namespace

const EffectValueRow g_EffectValueRows[] = {
    {"EqEnable", kEq, kEqWords, 1, {kEqEnableBand, 0}, 1, ValueKind::Switch, 0, 1, "equaliser on"},
    KX_EQ_BAND(0, "31 Hz"),
    KX_EQ_BAND(1, "62 Hz"),
    KX_EQ_BAND(2, "125 Hz"),
    KX_EQ_BAND(3, "250 Hz"),
    KX_EQ_BAND(4, "500 Hz"),
    KX_EQ_BAND(5, "1 kHz"),
    KX_EQ_BAND(6, "2 kHz"),
    KX_EQ_BAND(7, "4 kHz"),
    KX_EQ_BAND(8, "8 kHz"),
    KX_EQ_BAND(9, "16 kHz"),
    {"SmartVolumeParams", kSmart, 1, 0, {0, 0}, 0, ValueKind::Integer, 0, 1,
     "smart volume mode: 0 peak limiter, 1 leveller"},
    {"BassManagement", kBass, kBassWords, 2, {kBassBlock, 0}, 2, ValueKind::Switch, 0, 1, "bass management on"},
    {"BassCornerFrequency", kBass, kBassWords, 2, {kBassBlock, 0}, 3, ValueKind::Integer, kBassMinimumCornerHz,
     kBassMaximumCornerHz, "crossover frequency, Hz"},
    {"BassGain", kBass, kBassWords, 2, {kBassBlock, 0}, 4, ValueKind::Float, kBassMinimumGainDb, kBassMaximumGainDb,
     "bass level, dB"},
    KX_SPEAKER_SIZE(0, "front left"),
    KX_SPEAKER_SIZE(1, "front right"),
    KX_SPEAKER_SIZE(2, "centre"),
    KX_SPEAKER_SIZE(4, "side left"),
    KX_SPEAKER_SIZE(5, "side right"),
    KX_SPEAKER_SIZE(6, "back left"),
    KX_SPEAKER_SIZE(7, "back right"),
    {"SpeakerCompensation", kBass, kBassWords, 2, {kBassBlock, 1}, 2, ValueKind::Switch, 0, 1,
     "speaker delays on"},
    {"CenterDelay", kBass, kBassWords, 2, {2, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "centre delay, ms"},
    {"LsRsDelay", kBass, kBassWords, 2, {4, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "side delay, ms"},
    {"LbRbDelay", kBass, kBassWords, 2, {6, 1}, 2, ValueKind::Integer, 0, kBassMaximumDelayMs, "back delay, ms"},
    {"DHEnable", kRoom, kRoomWords, 0, {0, 0}, 0, ValueKind::Switch, 0, 1, "headphone room on"},
    {"DHRoom", kRoom, kRoomWords, 0, {0, 0}, 1, ValueKind::Integer, 0, 255, "headphone room"},
    {"GXParam.0", kGx, kGxWords, 0, {0, 0}, 0, ValueKind::Float, 0, 100, "3D rolloff scale"},
    {"GXParam.1", kGx, kGxWords, 0, {0, 0}, 1, ValueKind::Switch, 0, 1, "3D focus zone on"},
    {"GXParam.2", kGx, kGxWords, 0, {0, 0}, 2, ValueKind::Switch, 0, 1, "3D focus zone mirrored"},
    {"GXParam.3", kGx, kGxWords, 0, {0, 0}, 3, ValueKind::Integer, -10000, 10000, "3D focus level, mB"},
    {"GXParam.4", kGx, kGxWords, 0, {0, 0}, 4, ValueKind::Integer, 0, 360, "3D focus width, degrees"},
    {"GXParam.5", kGx, kGxWords, 0, {0, 0}, 5, ValueKind::Integer, -360, 360, "3D focus rotation, degrees"},
};
const size_t g_EffectValueRowCount = sizeof(g_EffectValueRows) / sizeof(g_EffectValueRows[0]);

#undef KX_EQ_BAND
#undef KX_SPEAKER_SIZE

const EffectValueRow* FindEffectValue(const std::string& name)
{
    for (size_t r = 0; r < g_EffectValueRowCount; ++r)
        if (strcasecmp(g_EffectValueRows[r].name, name.c_str()) == 0)
            return &g_EffectValueRows[r];
    return nullptr;
}

std::string EffectValueNames()
{
    // NAME.N rows of one value join as NAME.first..last (or NAME.{a,b,...}).
    std::string names;
    for (size_t r = 0; r < g_EffectValueRowCount;) {
        const std::string name = g_EffectValueRows[r].name;
        const size_t dot = name.find('.');
        std::string entry = name;
        size_t next = r + 1;
        if (dot != std::string::npos) {
            const std::string stem = name.substr(0, dot + 1);
            std::string list = name.substr(dot + 1);
            bool contiguous = true;
            int last = std::atoi(list.c_str());
            for (; next < g_EffectValueRowCount && std::string(g_EffectValueRows[next].name).rfind(stem, 0) == 0;
                 ++next) {
                const std::string index = std::string(g_EffectValueRows[next].name).substr(dot + 1);
                contiguous = contiguous && std::atoi(index.c_str()) == last + 1;
                last = std::atoi(index.c_str());
                list += "," + index;
            }
            entry = next == r + 1 ? name
                    : contiguous  ? stem + name.substr(dot + 1) + ".." + std::to_string(last)
                                  : stem + "{" + list + "}";
        }
        names += (names.empty() ? "" : ", ") + entry;
        r = next;
    }
    return names;
}

namespace {

constexpr ULONG kMaximumRecordWords = 8;

std::string StatusText(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(status));
    return text;
}

bool Refused(const EffectValueRow& row, const char* what, NTSTATUS status, std::string* error)
{
    *error = std::string(what) + " " + row.name + " failed (" + StatusText(status) + ")";
    if (status == STATUS_INVALID_PARAMETER)
        *error += ": the filter has no such effect, or refused the value";
    return false;
}

// The property's record as it stands, through the read selector when it has one.
NTSTATUS ReadRecord(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, ULONG* record)
{
    const ULONG bytes = row.recordWords * sizeof(ULONG);
    memset(record, 0, bytes);
    if (row.selectorWords) {
        ULONG selector[kMaximumRecordWords] = {};
        memcpy(selector, row.selector, row.selectorWords * sizeof(ULONG));
        selector[0] |= kReadSelectorBit;
        const NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_SET,
                                                nullptr, 0, selector, bytes);
        if (!NT_SUCCESS(status))
            return status;
    }
    return filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_GET, nullptr, 0, record, bytes);
}

}  // namespace

bool GetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, std::string* text,
                    std::string* error)
{
    ULONG record[kMaximumRecordWords];
    const NTSTATUS status = ReadRecord(filter, row, record);
    if (!NT_SUCCESS(status))
        return Refused(row, "reading", status, error);
    *text = FormatValueWord(record[row.valueWord], row.kind);
    return true;
}

bool SetEffectValue(const kx::ksclient::KsFilter& filter, const EffectValueRow& row, const std::string& text,
                    std::string* error)
{
    ULONG word = 0;
    std::string why;
    if (!ParseValueWord(text, row.kind, row.low, row.high, &word, &why)) {
        *error = std::string(row.name) + ": " + why;
        return false;
    }
    ULONG record[kMaximumRecordWords] = {};
    // A record with further values keeps them: read it first.
    if (row.recordWords > row.selectorWords + 1) {
        const NTSTATUS status = ReadRecord(filter, row, record);
        if (!NT_SUCCESS(status))
            return Refused(row, "reading", status, error);
    }
    memcpy(record, row.selector, row.selectorWords * sizeof(ULONG));
    record[row.valueWord] = word;
    const NTSTATUS status = filter.Property(KSPROPSETID_EffectControl, row.propertyId, KSPROPERTY_TYPE_SET, nullptr,
                                            0, record, row.recordWords * sizeof(ULONG));
    if (!NT_SUCCESS(status))
        return Refused(row, "setting", status, error);
    return true;
}

}  // namespace kx::sim
