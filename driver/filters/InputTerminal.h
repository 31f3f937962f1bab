// CUACInputTerminal: an INPUT_TERMINAL descriptor as one kind-0 terminal
// node with its endpoint type and the jacks of the device's jack block.
// CUAC2InputTerminal is the class 2.0 form (same layout up to the type).
#pragma once

#include "TerminalUnit.h"

class CUACInputTerminal : public CUACTerminalUnit {
public:
    CUACInputTerminal(PUNKNOWN outerUnknown, ULONG index);
    ~CUACInputTerminal() override;

    ULONG JackCountOf(ULONG endpointType) override { return m_JackCount; }
    NTSTATUS CopyJacksOf(ULONG endpointType, ULONG bytes, PVOID buffer) override;
    NTSTATUS SelectEndpointType(ULONG endpointType) override;

protected:
    CUACInputTerminal(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion);
    NTSTATUS BuildUnitNodes() override;

private:
    ULONG m_JackCount = 0;
    JackRecord* m_Jacks = nullptr;
};

class CUAC2InputTerminal : public CUACInputTerminal {
public:
    CUAC2InputTerminal(PUNKNOWN outerUnknown, ULONG index);
};
