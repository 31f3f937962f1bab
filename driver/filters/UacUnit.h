// CUACUnit: the base of every unit object made from an AudioControl
// descriptor. It keeps a copy of its descriptor, the function that made
// it (no reference: the function owns its units) and its nodes, newest
// first; it links the nodes into a chain and sends the unit's requests.
#pragma once

#include "ObjectList.h"
#include "UacNode.h"
#include "UsbDeviceIoInterface.h"

class CUACUnit : public CUACNode, public IUACUnit {
public:
    DECLARE_STD_UNKNOWN();
    // `subtype` is the descriptor subtype the unit is made from; `index`
    // the number of units the function held when this one was created.
    CUACUnit(PUNKNOWN outerUnknown, UCHAR subtype, ULONG index);
    ~CUACUnit() override;

    // IUACUnit: checks the descriptor's type and subtype, copies it, then
    // BuildUnitNodes and LinkNodes.
    STDMETHODIMP Init(const UCHAR* descriptor, IUSBAudioFunction* function) override;
    STDMETHODIMP GetNodeId(ULONG a, ULONG b, ULONG* nodeId) override;
    STDMETHODIMP GetOutputNodeId(ULONG* nodeId) override;
    STDMETHODIMP SetInputSources(ULONG count, const ULONG* ids) override;

    ULONG GetIndex() const { return m_Index; }
    ULONG GetNodeCount() const { return m_Nodes ? static_cast<ULONG>(m_Nodes->GetCount()) : 0; }
    // Node at `index` of the unit's list (0: the newest), no reference.
    IUACNode* GetNode(ULONG index) const;
    const UCHAR* Descriptor() const { return m_Descriptor; }
    IUSBAudioFunction* Function() const { return m_Function; }

protected:
    // Sets id, type and sources and creates the nodes.
    virtual NTSTATUS BuildUnitNodes() = 0;
    // Copies the descriptor, creates the node list, keeps the function.
    NTSTATUS InitBase(const UCHAR* descriptor, IUSBAudioFunction* function);
    // Adds a node to the function's unit list and to the unit's nodes.
    NTSTATUS PublishNode(IUACNode* node);
    NTSTATUS AddNode(IUACNode* node);
    VOID LinkNodes();
    // The next free node id of the function.
    ULONG NextNodeId() const;

    // A control request on the AudioControl interface addressed to this
    // unit: wIndex = id << 8 | interface. IN buffers are zeroed first; the
    // byte count the device moved goes to *transferred when asked for.
    NTSTATUS SendRequest(USHORT urbFunction, BOOLEAN in, UCHAR request, USHORT value, PVOID buffer, ULONG length,
                         ULONG* transferred = nullptr);
    // An IN request that must return all `length` bytes.
    NTSTATUS GetExact(USHORT urbFunction, UCHAR request, USHORT value, PVOID buffer, ULONG length);
    // The device's settings key owner (null without a device object).
    PDEVICE_OBJECT SettingsDevice() const;

    UCHAR m_Subtype;
    ULONG m_Index;
    IUSBAudioFunction* m_Function = nullptr;
    UCHAR* m_Descriptor = nullptr;
    CObjectList* m_Nodes = nullptr;
};
