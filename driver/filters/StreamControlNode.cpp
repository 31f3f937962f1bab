#include "StreamControlNode.h"

#include "Settings.h"
#include "SwitchControl.h"

CUACStreamControlNode::CUACStreamControlNode(PUNKNOWN outerUnknown, ULONG id, ULONG kind)
    : CUACNode(outerUnknown, id, kind)
{
}

CUACStreamControlNode::~CUACStreamControlNode() = default;

NTSTATUS CUACStreamControlNode::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (!object)
        return STATUS_INVALID_PARAMETER;
    if (IsEqualGUID(iid, IID_IUACStreamBinding)) {
        *object = static_cast<IUACStreamBinding*>(this);
    } else if (IsEqualGUID(iid, IID_IStreamProcessingNode)) {
        *object = static_cast<IStreamProcessingNode*>(this);
    } else {
        return CUACNode::NonDelegatingQueryInterface(iid, object);
    }
    AddRef();
    return STATUS_SUCCESS;
}

NTSTATUS CUACStreamControlNode::InitStreamNode(ULONG sourceId, ULONG channels, PDEVICE_OBJECT settingsDevice)
{
    if (!channels || channels > kStreamProcessingMaxChannels) {
        DbgPrint("CUACStreamControlNode::Init: node %u with %u channels\n", m_Id, channels);
        return STATUS_INVALID_PARAMETER;
    }
    m_ChannelCount = channels;
    m_SettingsDevice = settingsDevice;
    NTSTATUS status = SetSources(1, &sourceId);
    if (NT_SUCCESS(status))
        LoadValues();
    return status;
}

NTSTATUS CUACStreamControlNode::BindStream(ULONG streamId)
{
    m_StreamId = streamId;
    LoadValues();
    return STATUS_SUCCESS;
}

NTSTATUS CUACStreamControlNode::Persist(ULONG index, PVOID value, ULONG bytes, BOOLEAN read)
{
    if (!m_SettingsDevice || !value)
        return STATUS_UNSUCCESSFUL;
    WCHAR prefix[kControlPrefixChars];
    FormatControlPrefix(prefix, kControlPrefixChars, m_Id, m_StreamId);
    return AccessIndexedSetting(m_SettingsDevice, read ? SettingRead : SettingWrite, value, bytes, prefix,
                                static_cast<LONG>(index));
}
