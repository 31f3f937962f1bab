// CUACNode: the base of every unit and topology node of the unit graph:
// an id, a type (unit subtype or node kind) and the ids of its sources.
#pragma once

#include "UacInterfaces.h"

class CUACNode : public IUACNode, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CUACNode(PUNKNOWN outerUnknown, ULONG id, ULONG type);
    ~CUACNode() override;

    STDMETHODIMP_(ULONG) GetId() override { return m_Id; }
    STDMETHODIMP_(ULONG) GetType() override { return m_Type; }
    STDMETHODIMP_(ULONG) GetSourceCount() override { return m_SourceCount; }
    STDMETHODIMP GetSources(ULONG* count, ULONG* ids) override;
    STDMETHODIMP ApplySettings() override { return STATUS_SUCCESS; }
    STDMETHODIMP Refresh() override { return STATUS_SUCCESS; }
    STDMETHODIMP SetSources(ULONG count, const ULONG* ids) override;

    // Overwrites the first source (a node with none gets one).
    NTSTATUS SetFirstSource(ULONG id);
    // The unit that made the node is going: a node still held elsewhere
    // answers from its cache and refuses what needs the device.
    virtual VOID DetachOwner() {}

protected:
    ULONG m_Id;
    ULONG m_Type;
    ULONG m_SourceCount = 0;
    ULONG* m_Sources = nullptr;
};

// Node kinds whose first source is the previous node of their unit's chain.
BOOLEAN IsChainedNodeKind(ULONG kind);
