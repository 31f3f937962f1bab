// CUACTerminalNode: a terminal as the topology sees it (kind 0, input
// terminal; kind 1, output terminal, one per selectable endpoint type).
// It knows its endpoint types and capability record and asks its unit for
// the jacks.
#pragma once

#include "UacNode.h"

class CUACTerminalUnit;

class CUACTerminalNode : public CUACNode, public IUACTerminal {
public:
    static constexpr ULONG kMaxEndpointTypes = 5;

    DECLARE_STD_UNKNOWN();
    CUACTerminalNode(PUNKNOWN outerUnknown, ULONG id, ULONG kind);

    // 1 to kMaxEndpointTypes types; the first is the node's own.
    NTSTATUS InitTerminal(ULONG count, const ULONG* types, CUACTerminalUnit* unit, const CapabilityRecord& record);

    STDMETHODIMP GetEndpointType(ULONG* type) override;
    STDMETHODIMP GetEndpointTypeCount(ULONG* count) override;
    STDMETHODIMP GetEndpointTypes(ULONG* types) override;
    STDMETHODIMP SetEndpointType(ULONG type) override;
    STDMETHODIMP GetJackCount(ULONG* count) override;
    STDMETHODIMP GetJacks(ULONG bytes, PVOID buffer) override;
    STDMETHODIMP GetPinInfo(CapabilityRecord* record) override;
    VOID DetachOwner() override { m_Unit = nullptr; }

private:
    ULONG m_TypeCount = 0;
    ULONG m_Types[kMaxEndpointTypes] = {};
    CUACTerminalUnit* m_Unit = nullptr;
    CapabilityRecord m_Record = {};
};
