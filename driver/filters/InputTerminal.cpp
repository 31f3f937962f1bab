#include "InputTerminal.h"

#include "AudioControlDescriptors.h"
#include "AudioHalInterface.h"
#include "TerminalNode.h"
#include "usb/usbaudio.h"

namespace {
constexpr ULONG kDirectionCapture = 1;
}

CUACInputTerminal::CUACInputTerminal(PUNKNOWN outerUnknown, ULONG index)
    : CUACInputTerminal(outerUnknown, index, kAudioClass10)
{
}

CUACInputTerminal::CUACInputTerminal(PUNKNOWN outerUnknown, ULONG index, USHORT classVersion)
    : CUACTerminalUnit(outerUnknown, uac::AC_INPUT_TERMINAL, index, classVersion)
{
}

CUAC2InputTerminal::CUAC2InputTerminal(PUNKNOWN outerUnknown, ULONG index)
    : CUACInputTerminal(outerUnknown, index, kAudioClass20)
{
}

CUACInputTerminal::~CUACInputTerminal() { FreeJacks(m_Jacks); }

NTSTATUS CUACInputTerminal::BuildUnitNodes()
{
    m_Type = uac::AC_INPUT_TERMINAL;
    m_Id = m_Descriptor[kAcEntityId];
    USHORT terminalType = TerminalType();
    NTSTATUS status = STATUS_SUCCESS;
    if (terminalType != uac::TT_USB_STREAMING)
        status = ReadJacks(&m_Jacks, &m_JackCount);
    if (!NT_SUCCESS(status))
        return status;
    CapabilityRecord record = {};
    m_Function->GetAudioHal()->GetCapabilityRecord(kDirectionCapture, InputCapabilityType(terminalType), &record);
    record.direction = kDirectionCapture;
    ULONG type = InputEndpointType(terminalType);
    auto* node = new (NonPagedPool, KX_POOL_TAG("Term")) CUACTerminalNode(nullptr, NextNodeId(), UacNodeInputTerminal);
    if (!node)
        return STATUS_INSUFFICIENT_RESOURCES;
    node->AddRef();
    status = node->InitTerminal(1, &type, this, record);
    if (NT_SUCCESS(status))
        status = PublishNode(node);
    node->Release();
    return status;
}

NTSTATUS CUACInputTerminal::CopyJacksOf(ULONG endpointType, ULONG bytes, PVOID buffer)
{
    if (!buffer || !bytes || !m_JackCount)
        return STATUS_INVALID_PARAMETER;
    MarkConnected(m_Jacks, m_JackCount, ReadJackPresence());
    return CopyRecords(m_Jacks, m_JackCount, bytes, buffer);
}

NTSTATUS CUACInputTerminal::SelectEndpointType(ULONG endpointType)
{
    return endpointType == InputEndpointType(TerminalType()) ? STATUS_SUCCESS : STATUS_INVALID_PARAMETER;
}
