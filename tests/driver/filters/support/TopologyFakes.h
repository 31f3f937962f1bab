// A small unit graph for the topology miniport's tests: fake nodes that
// answer the control interfaces of their kind and remember what was set,
// and a function object (a CAudioHal) that lists them.
#pragma once

#include "AudioHal.h"
#include "TopologyPendingInterfaces.h"
#include "UacInterfaces.h"

#include <array>
#include <vector>

namespace kx::topo::test {

inline constexpr ULONG kFakeMaxChannels = 8;

using JackRecord = std::array<ULONG, 9>;

struct FakeNodeShape {
    ULONG id = 0;
    ULONG kind = 0;
    std::vector<ULONG> sources;
    ULONG endpointType = 0;  // terminals
    bool terminal = true;    // terminals: answers IUACTerminal
    ULONG channels = 2;      // switch and level controls
    LONG maximum = 0;        // level range, 1/65536 dB
    LONG minimum = -96 * 65536;
    LONG step = 65536 / 2;
    std::vector<JackRecord> jacks;
    std::vector<ULONG> outputTypes;  // output-type nodes: the allowed endpoint types
    ULONG rangeMinimum = 0;          // device range controls
    ULONG rangeMaximum = 100;
};

// A unit-graph node of any kind; the interfaces it answers follow its kind.
class CFakeNode : public IUACNode,
                  public IUACTerminal,
                  public IUACSwitchControl,
                  public IUACLevelControl,
                  public IUACSelector,
                  public IUACOutputType,
                  public IUACRangeControl,
                  public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CFakeNode(const FakeNodeShape& shape);
    ~CFakeNode() override;

    // IUACNode
    STDMETHODIMP_(ULONG) GetId() override { return m_Shape.id; }
    STDMETHODIMP_(ULONG) GetType() override { return m_Shape.kind; }
    STDMETHODIMP_(ULONG) GetSourceCount() override { return static_cast<ULONG>(m_Shape.sources.size()); }
    STDMETHODIMP GetSources(ULONG* count, ULONG* ids) override;
    STDMETHODIMP ApplySettings() override { return STATUS_SUCCESS; }
    STDMETHODIMP Refresh() override { return STATUS_SUCCESS; }
    STDMETHODIMP SetSources(ULONG count, const ULONG* ids) override;

    // IUACTerminal
    STDMETHODIMP GetEndpointType(ULONG* type) override;
    STDMETHODIMP GetEndpointTypeCount(ULONG* count) override;
    STDMETHODIMP GetEndpointTypes(ULONG* types) override;
    STDMETHODIMP SetEndpointType(ULONG type) override;
    STDMETHODIMP GetJackCount(ULONG* count) override;
    STDMETHODIMP GetJacks(ULONG bytes, PVOID buffer) override;
    STDMETHODIMP GetPinInfo(CapabilityRecord* record) override;

    // IUACSwitchControl, IUACLevelControl
    STDMETHODIMP GetValue(ULONG channel, BOOLEAN* value) override;
    STDMETHODIMP SetValue(ULONG channel, BOOLEAN value) override;
    STDMETHODIMP GetChannelCount(ULONG* count) override;
    STDMETHODIMP InitChannels(ULONG, ULONG) override { return STATUS_SUCCESS; }
    STDMETHODIMP GetLevel(ULONG channel, LONG* level) override;
    STDMETHODIMP SetLevel(ULONG channel, LONG level) override;
    STDMETHODIMP GetRange(LONG* maximum, LONG* minimum, LONG* step) override;
    STDMETHODIMP InitChannels(ULONG, ULONG, LONG, LONG, LONG) override { return STATUS_SUCCESS; }

    // IUACSelector
    STDMETHODIMP_(ULONG) GetSelected() override { return m_Selected; }
    STDMETHODIMP Select(ULONG input) override;
    STDMETHODIMP GetInputCount(ULONG* count) override;
    STDMETHODIMP AddListener(IUACSelectorListener*) override { return STATUS_SUCCESS; }

    // IUACOutputType
    STDMETHODIMP GetOutputType(ULONG* endpointType) override;
    STDMETHODIMP SetOutputType(ULONG endpointType) override;
    STDMETHODIMP GetOutputTypeCount(ULONG* count) override;
    STDMETHODIMP GetOutputTypes(ULONG capacity, ULONG* types, ULONG* count) override;

    // IUACRangeControl
    STDMETHODIMP GetValue(ULONG* value) override;
    STDMETHODIMP SetValue(ULONG value) override;
    STDMETHODIMP GetRange(ULONG* minimum, ULONG* maximum) override;

    // What the handlers did.
    BOOLEAN m_Switch[kFakeMaxChannels] = {};
    LONG m_Level[kFakeMaxChannels] = {};
    ULONG m_Selected = 1;
    ULONG m_OutputType = 0;
    ULONG m_RangeValue = 0;
    ULONG m_Sets = 0;

private:
    FakeNodeShape m_Shape;
};

// A function object whose unit list is the fake graph.
class CFakeAudioHal : public CAudioHal {
public:
    explicit CFakeAudioHal(PUNKNOWN outerUnknown) : CAudioHal(outerUnknown) {}
    STDMETHODIMP StartHardware() override { return STATUS_SUCCESS; }

    // Broadcasts a node change on the callback object, as the status
    // interrupt does.
    VOID NotifyNodeChanged(ULONG nodeId, ULONG kind = 1, ULONG subKind = 1);
};

}  // namespace kx::topo::test
