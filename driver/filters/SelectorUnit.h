// Selector units as one selector node (kind 4) with one input per source
// pin: CUACSelectorUnit (class 1.0, wValue 0) and CUAC2SelectorUnit
// (class 2.0, CUR of the selector control). The node tells the listeners
// registered on it (units above its inputs) when the selection changes.
#pragma once

#include "UacUnit.h"

class CUACSelectorUnit;

class CUACSelectorNode : public CUACNode, public IUACSelector {
public:
    static constexpr ULONG kMaxListeners = 16;

    DECLARE_STD_UNKNOWN();
    CUACSelectorNode(PUNKNOWN outerUnknown, ULONG id, CUACSelectorUnit* unit);
    ~CUACSelectorNode() override;

    // Inputs from the unit's sources, the current input from the device.
    NTSTATUS Init();

    // 1-based input number.
    STDMETHODIMP_(ULONG) GetSelected() override { return m_Selected; }
    // A selection the device refuses is reported and not kept.
    STDMETHODIMP Select(ULONG input) override;
    STDMETHODIMP GetInputCount(ULONG* count) override;
    STDMETHODIMP AddListener(IUACSelectorListener* listener) override;
    STDMETHODIMP ApplySettings() override;
    VOID DetachOwner() override { m_Unit = nullptr; }

private:
    CUACSelectorUnit* m_Unit;
    ULONG m_Selected = 1;
    ULONG m_ListenerCount = 0;
    IUACSelectorListener* m_Listeners[kMaxListeners] = {};
};

class CUACSelectorUnit : public CUACUnit {
public:
    CUACSelectorUnit(PUNKNOWN outerUnknown, ULONG index);

    NTSTATUS ReadSelection(ULONG* input);
    NTSTATUS WriteSelection(ULONG input);

protected:
    CUACSelectorUnit(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion);
    NTSTATUS BuildUnitNodes() override;

    USHORT m_ClassVersion;
};

class CUAC2SelectorUnit : public CUACSelectorUnit {
public:
    CUAC2SelectorUnit(PUNKNOWN outerUnknown, ULONG index);
};
