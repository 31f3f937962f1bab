// Constant tables shared by the profile documents, the device defaults and
// the volume pages: the endpoint kinds with their names and data flow, the
// attribute names of profile elements, and the paired channel controls of
// the volume page. Rows are read by index in table order or found by an
// exact, case-sensitive match of a column.
#pragma once

#include "base/wintypes.h"

#include <iterator>
#include <string_view>

struct EndpointKind {
    LONG type;  // the endpoint type of a DeviceKey
    const WCHAR* name;
    const WCHAR* dataFlow;  // "In" or "Out"
};

// "SPDIF" stands twice: only {name, data flow}, or the type, tells a row.
inline constexpr EndpointKind EndpointKindTable[] = {
    {12, u"SpeakersQuarter", u"Out"}, {1, u"Speakers", u"Out"},  {4, u"SPDIF", u"Out"},
    {2, u"Mic", u"In"},               {10, u"DesktopMic", u"In"}, {3, u"Line", u"In"},
    {104, u"SPDIF", u"In"},           {7, u"Headphone", u"Out"}, {8, u"StereoMix", u"In"},
    {5, u"Aux", u"Out"},              {6, u"CDPlayer", u"Out"},  {9, u"HDMI", u"Out"},
};
static_assert(std::size(EndpointKindTable) == 12);

// Attribute names of an Endpoint and a Property element, in the order
// profile documents write them.
inline constexpr const WCHAR* EndpointAttributeNames[] = {u"Name", u"DataFlow"};
inline constexpr const WCHAR* PropertyAttributeNames[] = {u"Name", u"Value", u"UIName", u"ValueType", u"Args",
                                                          u"ArgsType"};

// A channel slider with its level label, its partner and the balance control
// of the pair; each pair stands twice, once from either side.
struct ChannelBalanceRow {
    const WCHAR* slider;
    const WCHAR* label;
    const WCHAR* partnerSlider;
    const WCHAR* partnerLabel;
    const WCHAR* balance;
};
inline constexpr ChannelBalanceRow ChannelBalanceTable[] = {
    {u"LeftChannel", u"LdB", u"RightChannel", u"RdB", u"Balance"},
    {u"RightChannel", u"RdB", u"LeftChannel", u"LdB", u"Balance"},
    {u"AALeft", u"AALdB", u"AARight", u"AARdB", u"AABalance"},
    {u"AARight", u"AARdB", u"AALeft", u"AALdB", u"AABalance"},
    {u"FrontLeft", u"LFdB", u"FrontRight", u"RFdB", u"FrontBalance"},
    {u"FrontRight", u"RFdB", u"FrontLeft", u"LFdB", u"FrontBalance"},
    {u"RearLeft", u"LBdB", u"RearRight", u"RBdB", u"RearBalance"},
    {u"RearRight", u"RBdB", u"RearLeft", u"LBdB", u"RearBalance"},
    {u"CWLeft", u"CdB", u"CWRight", u"WdB", u"CWBalance"},
    {u"CWRight", u"WdB", u"CWLeft", u"CdB", u"CWBalance"},
    {u"SideLeft", u"LSdB", u"SideRight", u"RSdB", u"SideBalance"},
    {u"SideRight", u"RSdB", u"SideLeft", u"LSdB", u"SideBalance"},
};
static_assert(std::size(ChannelBalanceTable) == 12);

// From a level label (a dB box) back to its slider. The pages also call it
// the dB label table.
struct LevelLabelRow {
    const WCHAR* label;
    const WCHAR* slider;
};
using DbLabelRow = LevelLabelRow;
inline constexpr LevelLabelRow LevelLabelTable[] = {
    {u"LdB", u"LeftChannel"}, {u"RdB", u"RightChannel"}, {u"AALdB", u"AALeft"}, {u"AARdB", u"AARight"},
    {u"LFdB", u"FrontLeft"},  {u"RFdB", u"FrontRight"},  {u"LBdB", u"RearLeft"}, {u"RBdB", u"RearRight"},
    {u"CdB", u"CWLeft"},      {u"WdB", u"CWRight"},      {u"LSdB", u"SideLeft"}, {u"RSdB", u"SideRight"},
};
inline constexpr const auto& DbLabelTable = LevelLabelTable;
static_assert(std::size(LevelLabelTable) == 12);

namespace endpoint_tables_detail {

template <typename Row, size_t N, typename Match>
constexpr const Row* FindRow(const Row (&table)[N], Match match)
{
    for (const Row& row : table) {
        if (match(row))
            return &row;
    }
    return nullptr;
}

constexpr bool Same(const WCHAR* a, std::u16string_view b) { return a && std::u16string_view(a) == b; }

}  // namespace endpoint_tables_detail

// Null when no row matches.
constexpr const EndpointKind* FindEndpointKindByType(LONG type)
{
    return endpoint_tables_detail::FindRow(EndpointKindTable, [type](const EndpointKind& k) { return k.type == type; });
}

constexpr const EndpointKind* FindEndpointKind(std::u16string_view name, std::u16string_view dataFlow)
{
    using endpoint_tables_detail::Same;
    return endpoint_tables_detail::FindRow(EndpointKindTable, [&](const EndpointKind& k) {
        return Same(k.name, name) && Same(k.dataFlow, dataFlow);
    });
}

constexpr const ChannelBalanceRow* FindChannelBalanceBySlider(std::u16string_view slider)
{
    return endpoint_tables_detail::FindRow(
        ChannelBalanceTable, [&](const ChannelBalanceRow& r) { return endpoint_tables_detail::Same(r.slider, slider); });
}

constexpr const LevelLabelRow* FindLevelLabel(std::u16string_view label)
{
    return endpoint_tables_detail::FindRow(
        LevelLabelTable, [&](const LevelLabelRow& r) { return endpoint_tables_detail::Same(r.label, label); });
}
