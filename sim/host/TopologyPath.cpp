/*
 * Works out which topology nodes lie on a stream's signal path and what role a node plays. The
 * path search turns the filter's connection table into a directed graph and intersects
 * breadth-first walks from both ends; nodes and filter pins share one vertex numbering and are
 * told apart by range. The role comes from a node's type and name GUIDs, and the name is read from
 * the filter as text and parsed here.
 */
#include "TopologyPath.h"

#include "ks/ksmedia.h"
#include "ks/private_sets.h"

#include <algorithm>
#include <deque>

namespace kx::sim {

namespace {

// Vertices: nodes 0..nodeCount-1, then filter pins at nodeCount + pin.
class ConnectionGraph {
public:
    // A connection with an end out of range is dropped whole. A pin with several connections is
    // listed once for each, which is harmless because Reach visits a vertex once.
    ConnectionGraph(const std::vector<KSTOPOLOGY_CONNECTION>& connections, ULONG nodeCount) : m_nodes(nodeCount)
    {
        for (const KSTOPOLOGY_CONNECTION& c : connections) {
            const size_t from = Vertex(c.FromNode, c.FromNodePin);
            const size_t to = Vertex(c.ToNode, c.ToNodePin);
            if (from == kNone || to == kNone)
                continue;
            // Must come before the indexing below. Both edge lists grow together, so one size
            // check covers them.
            Grow(std::max(from, to) + 1);
            m_out[from].push_back(to);
            m_in[to].push_back(from);
            if (c.FromNode == KSFILTER_NODE)
                m_inputPins.push_back(c.FromNodePin);
            if (c.ToNode == KSFILTER_NODE)
                m_outputPins.push_back(c.ToNodePin);
        }
    }

    static constexpr size_t kNone = ~size_t(0);
    // Pin numbers are bounded so that a broken table cannot make a huge graph.
    static constexpr ULONG kMaxPins = 256;

    size_t Vertex(ULONG node, ULONG pin) const
    {
        // With 5 nodes, filter pin 2 is vertex 7. A node number of 5 or more is refused, as it
        // would be taken for a pin.
        if (node == KSFILTER_NODE)
            return pin < kMaxPins ? m_nodes + pin : kNone;
        return node < m_nodes ? node : kNone;
    }
    size_t PinVertex(ULONG pin) const { return Vertex(KSFILTER_NODE, pin); }
    bool IsNode(size_t v) const { return v < m_nodes; }

    // Vertices reachable from the sources, in breadth-first order.
    std::vector<size_t> Reach(const std::vector<size_t>& sources, bool forward) const
    {
        std::vector<bool> seen(m_out.size(), false);
        std::vector<size_t> order;
        std::deque<size_t> queue;
        // A pin that no connection mentions can have a vertex beyond the end of the edge lists;
        // the size test skips it.
        for (size_t s : sources)
            if (s < seen.size() && !seen[s]) {
                seen[s] = true;
                queue.push_back(s);
            }
        while (!queue.empty()) {
            const size_t v = queue.front();
            queue.pop_front();
            order.push_back(v);
            for (size_t w : forward ? m_out[v] : m_in[v])
                if (!seen[w]) {
                    seen[w] = true;
                    queue.push_back(w);
                }
        }
        return order;
    }

    std::vector<size_t> PinVertices(const std::vector<ULONG>& pins) const
    {
        std::vector<size_t> out;
        for (ULONG p : pins)
            if (PinVertex(p) != kNone)
                out.push_back(PinVertex(p));
        return out;
    }

    const std::vector<ULONG>& InputPins() const { return m_inputPins; }
    const std::vector<ULONG>& OutputPins() const { return m_outputPins; }
    // Valid only for a vertex that is not a node; a smaller number would wrap around.
    ULONG PinOf(size_t v) const { return static_cast<ULONG>(v - m_nodes); }

private:
    void Grow(size_t size)
    {
        if (m_out.size() < size) {
            m_out.resize(size);
            m_in.resize(size);
        }
    }

    size_t m_nodes;
    std::vector<std::vector<size_t>> m_out, m_in;
    std::vector<ULONG> m_inputPins, m_outputPins;
};

bool Contains(const std::vector<size_t>& set, size_t v) { return std::find(set.begin(), set.end(), v) != set.end(); }

}  // namespace

TopologyPath FindTopologyPath(const std::vector<KSTOPOLOGY_CONNECTION>& connections, ULONG nodeCount, ULONG streamPin,
                              bool capture, const std::vector<ULONG>& streamPins)
{
    TopologyPath path;
    ConnectionGraph graph(connections, nodeCount);
    const size_t start = graph.PinVertex(streamPin);
    if (start == ConnectionGraph::kNone)
        return path;
    // Main path: from the stream pin towards the connectors, and back from
    // those connectors; a vertex on both sides lies on a way between them.
    const std::vector<size_t> near = graph.Reach({start}, !capture);
    // Render walks with the signal and capture against it, so the pins found are the ones at the
    // other end in both cases.
    std::vector<ULONG> connectors;
    for (size_t v : near)
        if (!graph.IsNode(v) && v != start)
            connectors.push_back(graph.PinOf(v));
    // Walking back removes dead ends. With pin 0 -> node 0 -> node 1 -> pin 1 and a branch node 0
    // -> node 2, the first walk finds nodes 0, 1 and 2, the way back from pin 1 finds 1 and 0, and
    // main becomes 0, 1.
    const std::vector<size_t> far = graph.Reach(graph.PinVertices(connectors), capture);
    // Looping over near keeps main ordered by distance from the stream pin, which for capture is
    // against the signal flow.
    for (size_t v : near)
        if (graph.IsNode(v) && Contains(far, v))
            path.main.push_back(static_cast<ULONG>(v));
    path.connectorPins = connectors;
    if (capture)
        return path;
    // Monitor path: from the connector inputs that no wave filter feeds,
    // the nodes that lead into the main path without being on it.
    std::vector<ULONG> inputs;
    for (ULONG p : graph.InputPins())
        if (std::find(streamPins.begin(), streamPins.end(), p) == streamPins.end() && p != streamPin)
            inputs.push_back(p);
    // Node numbers are also their vertex numbers, so main can be used as sources directly. Reach
    // returns its sources too, hence the last test below that keeps main nodes out of the monitor
    // path. If pin 2 feeds node 3 and node 3 feeds main node 1, monitor becomes 3.
    std::vector<size_t> mainVertices(path.main.begin(), path.main.end());
    const std::vector<size_t> fromInputs = graph.Reach(graph.PinVertices(inputs), true);
    const std::vector<size_t> intoMain = graph.Reach(mainVertices, false);
    for (size_t v : fromInputs)
        if (graph.IsNode(v) && Contains(intoMain, v) && !Contains(mainVertices, v))
            path.monitor.push_back(static_cast<ULONG>(v));
    return path;
}

simlink::NodeRole ClassifyTopologyNode(const GUID& type, const GUID& name)
{
    using simlink::NodeRole;
    // The type decides first and the name only refines it: a volume node with any other name is
    // still Volume, while a tone node with an unlisted name is Other.
    if (type == KSNODETYPE_VOLUME)
        return name == KSAUDFNAME_MICROPHONE_BOOST ? NodeRole::MicBoost : NodeRole::Volume;
    if (type == KSNODETYPE_MUTE)
        return NodeRole::Mute;
    if (type == KSNODETYPE_AGC)
        return NodeRole::Agc;
    if (type == KSNODETYPE_LOUDNESS)
        return NodeRole::Loudness;
    if (type == KSNODETYPE_TONE) {
        if (name == KSAUDFNAME_BASS)
            return NodeRole::Bass;
        if (name == KSAUDFNAME_TREBLE)
            return NodeRole::Treble;
        if (name == KSAUDFNAME_MIDRANGE)
            return NodeRole::Mid;
        return NodeRole::Other;
    }
    if (type == KSNODETYPE_DEV_SPECIFIC) {
        if (name == NODEKIND_DeviceLevel)
            return NodeRole::DeviceLevel;
        if (name == NODEKIND_OutputType)
            return NodeRole::OutputType;
        if (name == NODEKIND_DeviceSwitch || name == NODEKIND_DeviceSwitch2)
            return NodeRole::DeviceSwitch;
        if (name == NODEKIND_DeviceRange)
            return NodeRole::DeviceRange;
    }
    return NodeRole::Other;
}

// Writes the GUID only on success; on malformed text the caller's value stays as it was.
bool ParseGuidText(const std::u16string& text, GUID* guid)
{
    // {8-4-4-4-12}
    if (text.size() != 38 || text[0] != u'{' || text[37] != u'}')
        return false;
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    };
    unsigned char bytes[16];
    size_t b = 0;
    for (size_t i = 1; i < 37;) {
        // The dashes stand at fixed places and every group has an even number of digits, so the
        // pair read below never straddles a dash or the closing brace.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != u'-')
                return false;
            ++i;
            continue;
        }
        const int hi = hex(text[i]), lo = hex(text[i + 1]);
        if (hi < 0 || lo < 0 || b >= 16)
            return false;
        bytes[b++] = static_cast<unsigned char>(hi << 4 | lo);
        i += 2;
    }
    if (b != 16)
        return false;
    // The bytes are in text order, most significant first, so the first three fields are put
    // together by shifts and do not depend on the host's byte order: "{0000000A-" gives Data1 =
    // 10.
    guid->Data1 = ULONG(bytes[0]) << 24 | ULONG(bytes[1]) << 16 | ULONG(bytes[2]) << 8 | bytes[3];
    guid->Data2 = static_cast<USHORT>(bytes[4] << 8 | bytes[5]);
    guid->Data3 = static_cast<USHORT>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
    return true;
}

// Returns the all-zero GUID when the filter gives no name or the name is not GUID text.
GUID TopologyNodeName(const kx::ksclient::KsFilter& filter, ULONG node)
{
    GUID name = {};
    // Zeroed, and offered to the filter one character short, so the text is terminated even if the
    // reply fills the buffer.
    WCHAR text[64] = {};
    if (NT_SUCCESS(filter.Property(KSPROPSETID_Topology, KSPROPERTY_TOPOLOGY_NAME, KSPROPERTY_TYPE_GET, &node,
                                   sizeof(node), text, sizeof(text) - sizeof(WCHAR))))
        ParseGuidText(text, &name);
    return name;
}

}  // namespace kx::sim
