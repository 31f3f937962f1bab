/*
 * Reads and writes device-specific topology nodes as decimal text. The property name picks a table
 * row, the row's kind and index are matched against the filter's nodes to get a node number, and
 * one ULONG is then exchanged with that node. The node is searched for on each call, so nothing is
 * remembered from one filter to the next.
 */
#include "StreamControlProperty.h"

#include "TopologyTables.h"

#include <cstdio>
#include <vector>

namespace kx::sim {

namespace {

struct StreamControlRow {
    const char* name;
    const GUID* kind;
    ULONG index;    // among the nodes of that kind, in node order
    ULONG maximum;
};

// Both swap rows have the same kind, so the index alone tells them apart: swap-side-back is the
// second DeviceSwitch in node order.
const StreamControlRow kStreamControls[] = {
    {"output-level", &NODEKIND_DeviceRange, 0, 2},
    {"swap-centre-lfe", &NODEKIND_DeviceSwitch, 0, 1},
    {"swap-side-back", &NODEKIND_DeviceSwitch, 1, 1},
};

struct ChannelInstance {
    ULONG channel;
    ULONG reserved;
};

const StreamControlRow* Find(const std::string& property)
{
    for (const StreamControlRow& row : kStreamControls)
        if (property == row.name)
            return &row;
    return nullptr;
}

bool NodeOf(const kx::ksclient::KsFilter& topology, const StreamControlRow& row, ULONG* node, std::string* error)
{
    std::vector<GUID> nodes;
    topology.Nodes(&nodes);
    ULONG seen = 0;
    for (ULONG n = 0; n < nodes.size(); ++n) {
        GUID kind = {};
        // The order of the tests matters: seen++ comes last, so it counts only nodes whose kind
        // matched. For index 1 the first match compares 0 with 1 and is passed over, the second
        // compares 1 with 1 and is taken.
        if (!IsEqualGUID(nodes[n], KSNODETYPE_DEV_SPECIFIC) ||
            !NT_SUCCESS(topology.Get(KSPROPSETID_NodeKind, KSPROPERTY_NODEKIND, &kind, n)) ||
            !IsEqualGUID(kind, *row.kind) || seen++ != row.index)
            continue;
        *node = n;
        return true;
    }
    *error = std::string("the device has no ") + row.name + " (use the topology filter of a render stream that has it)";
    return false;
}

std::string Hex(NTSTATUS status)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%08x", static_cast<unsigned>(status));
    return text;
}

}  // namespace

bool IsStreamControl(const std::string& property) { return Find(property) != nullptr; }

bool GetStreamControl(const kx::ksclient::KsFilter& topology, const std::string& property, std::string* value,
                      std::string* error)
{
    const StreamControlRow* row = Find(property);
    ULONG node = 0;
    if (!row || !NodeOf(topology, *row, &node, error))
        return false;
    const ChannelInstance instance = {0, 0};
    ULONG word = 0;
    const NTSTATUS status =
        topology.Get(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, &word, node, &instance, sizeof(instance));
    if (!NT_SUCCESS(status)) {
        *error = "reading " + property + " failed (" + Hex(status) + ")";
        return false;
    }
    *value = std::to_string(word);
    return true;
}

bool SetStreamControl(const kx::ksclient::KsFilter& topology, const std::string& property, const std::string& value,
                      std::string* error)
{
    const StreamControlRow* row = Find(property);
    unsigned word = 0;
    char tail = 0;
    // The %c catches anything behind the number: "2" converts one item and passes, "2x" converts
    // two and is refused, and an empty value converts none. The range is checked here, before the
    // filter is touched.
    if (!row || std::sscanf(value.c_str(), "%u%c", &word, &tail) != 1 || word > row->maximum) {
        *error = property + " '" + value + "' is not 0.." + std::to_string(row ? row->maximum : 0);
        return false;
    }
    ULONG node = 0;
    if (!NodeOf(topology, *row, &node, error))
        return false;
    const ChannelInstance instance = {0, 0};
    const NTSTATUS status = topology.Set(KSPROPSETID_Audio, KSPROPERTY_AUDIO_DEV_SPECIFIC, static_cast<ULONG>(word),
                                         node, &instance, sizeof(instance));
    if (!NT_SUCCESS(status)) {
        *error = "setting " + property + " failed (" + Hex(status) + ")";
        return false;
    }
    return true;
}

}  // namespace kx::sim
