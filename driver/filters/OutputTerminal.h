// CUACOutputTerminal: an OUTPUT_TERMINAL descriptor as one kind-1 terminal
// node per endpoint type the device can switch the terminal to (speakers,
// headphones ...), each with its own jacks, and with two or more types
// the kind-13 output-type node (CUACOutputTypeNode) that selects between
// them. The choice is persisted as "UACUnit<id>". CUAC2OutputTerminal is
// the class 2.0 form.
#pragma once

#include "TerminalNode.h"
#include "TerminalUnit.h"

class CUACOutputTerminal : public CUACTerminalUnit {
public:
    CUACOutputTerminal(PUNKNOWN outerUnknown, ULONG index);
    ~CUACOutputTerminal() override;

    ULONG JackCountOf(ULONG endpointType) override;
    NTSTATUS CopyJacksOf(ULONG endpointType, ULONG bytes, PVOID buffer) override;
    // Selects the type on the device, stores and persists it.
    NTSTATUS SelectEndpointType(ULONG endpointType) override;
    // Re-reads the device's output type (it may switch by itself, as on a
    // headphone insert) and answers the output-type node's id.
    STDMETHODIMP GetNodeId(ULONG a, ULONG b, ULONG* nodeId) override;

    ULONG CurrentEndpointType() const { return m_CurrentType; }
    ULONG EndpointTypeCount() const { return m_TypeCount; }
    ULONG EndpointTypeAt(ULONG index) const { return index < m_TypeCount ? m_Types[index] : 0; }

protected:
    CUACOutputTerminal(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion);
    NTSTATUS BuildUnitNodes() override;

private:
    NTSTATUS ReadOutputTypes();
    NTSTATUS SelectRawType(USHORT terminalType);
    BOOLEAN FindType(ULONG endpointType, ULONG* index) const;
    VOID PersistCurrentType();
    VOID RefreshTerminalNodes();
    NTSTATUS CreateNodes();

    ULONG m_CurrentType = 0;
    ULONG m_TypeCount = 0;
    ULONG m_Types[CUACTerminalNode::kMaxEndpointTypes] = {};
    USHORT m_RawTypes[CUACTerminalNode::kMaxEndpointTypes] = {};
    ULONG m_JackCounts[CUACTerminalNode::kMaxEndpointTypes] = {};
    JackRecord* m_Jacks[CUACTerminalNode::kMaxEndpointTypes] = {};
    ULONG m_OutputTypeNodeId = 0;
    BOOLEAN m_HasOutputTypeNode = FALSE;
};

class CUAC2OutputTerminal : public CUACOutputTerminal {
public:
    CUAC2OutputTerminal(PUNKNOWN outerUnknown, ULONG index);
};

// The output-type selector of an output terminal (kind 13).
class CUACOutputTypeNode : public CUACNode, public IUACOutputType {
public:
    DECLARE_STD_UNKNOWN();
    CUACOutputTypeNode(PUNKNOWN outerUnknown, ULONG id, CUACOutputTerminal* terminal);

    STDMETHODIMP GetOutputType(ULONG* endpointType) override;
    STDMETHODIMP SetOutputType(ULONG endpointType) override;
    STDMETHODIMP GetOutputTypeCount(ULONG* count) override;
    STDMETHODIMP GetOutputTypes(ULONG capacity, ULONG* types, ULONG* count) override;
    VOID DetachOwner() override { m_Terminal = nullptr; }

private:
    CUACOutputTerminal* m_Terminal;
};
