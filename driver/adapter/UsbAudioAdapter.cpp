#include "UsbAudioAdapter.h"

#include "IniImport.h"

namespace {

constexpr ULONG kAdapterTag = KX_POOL_TAG("PcCr");
constexpr ULONG kOneMillisecond = 10000;  // 100 ns units

}  // namespace

CUSBAudioAdapter::CUSBAudioAdapter(PUSB_AUDIO_FUNCTION_FACTORY factory) : CAudioHal(nullptr), m_Factory(factory)
{
    ExSetTimerResolution(kOneMillisecond, TRUE);
    m_TimerResolutionSet = TRUE;
}

CUSBAudioAdapter::~CUSBAudioAdapter()
{
    if (m_Asio) {
        m_Asio->GetNonDelegatingUnknown()->Release();
        m_Asio = nullptr;
    }
    ReleaseFunction();
    if (m_UsbIo) {
        m_UsbIo->Stop();
        m_UsbIo->GetNonDelegatingUnknown()->Release();
        m_UsbIo = nullptr;
    }
    if (m_TimerResolutionSet)
        ExSetTimerResolution(kOneMillisecond, FALSE);
}

NTSTATUS CUSBAudioAdapter::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (object && m_UsbIo && IsEqualGUID(iid, IID_IUSBDeviceIo))
        return m_UsbIo->GetNonDelegatingUnknown()->QueryInterface(iid, object);
    if (object && m_Asio && IsEqualGUID(iid, IID_IASIOPrivate))
        return m_Asio->GetNonDelegatingUnknown()->QueryInterface(iid, object);
    return CAudioHal::NonDelegatingQueryInterface(iid, object);
}

NTSTATUS CUSBAudioAdapter::Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                                PDEVICE_OBJECT physicalDevice)
{
    PAGED_CODE();
    CKernelMutexLock lock(m_StartMutex);
    // The settings are seeded before any unit reads its persisted values.
    NTSTATUS status = ImportIniSettings(deviceObject);
    if (!NT_SUCCESS(status))
        return status;
    m_Resources = resources;
    return CAudioHal::Init(resources, deviceObject, lowerDevice, physicalDevice);
}

NTSTATUS CUSBAudioAdapter::StartHardware()
{
    m_UsbIo = new (NonPagedPool, kAdapterTag) CUsbDeviceIo(GetOuterUnknown());
    if (!m_UsbIo)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_UsbIo->GetNonDelegatingUnknown()->AddRef();
    m_UsbIo->Device().SetActivityCallback(WakeForRequest, this);
    NTSTATUS status = m_UsbIo->Start(m_LowerDevice);
    if (!NT_SUCCESS(status)) {
        DbgPrint("CUSBAudioAdapter::StartHardware USB start failed ntStatus = %x\n", status);
        return status;
    }
    CUsbDevice& device = m_UsbIo->Device();
    device.GetString(device.DeviceDescriptor()->iProduct, m_ProductName, kProductNameChars);
    return CreateFunction();
}

NTSTATUS CUSBAudioAdapter::CreateFunction()
{
    if (!m_Factory)
        return STATUS_UNSUCCESSFUL;
    CUsbDevice& device = m_UsbIo->Device();
    if (device.AudioControlInterface() == 0xFF) {
        DbgPrint("CUSBAudioAdapter::CreateFunction no AudioControl interface\n");
        return STATUS_DEVICE_CONFIGURATION_ERROR;
    }
    UsbAudioFunctionIdentity identity = {device.AudioControlProtocol(), device.DeviceDescriptor()->idVendor,
                                         device.DeviceDescriptor()->idProduct, m_ProductName};
    NTSTATUS status = m_Factory(GetOuterUnknown(), identity, &m_FunctionUnknown);
    if (!NT_SUCCESS(status))
        return status;
    // The inner object's interfaces count on this object: take the pointer
    // and give the reference back at once.
    status = m_FunctionUnknown->QueryInterface(IID_IAudioHal, reinterpret_cast<void**>(&m_Function));
    if (!NT_SUCCESS(status))
        return status;
    m_Function->Release();
    status = m_Function->Init(m_Resources, m_DeviceObject, m_LowerDevice, m_PhysicalDevice);
    if (!NT_SUCCESS(status))
        return status;
    m_Asio = new (NonPagedPool, kAdapterTag) CAsioClients(GetOuterUnknown(), this);
    if (!m_Asio)
        return STATUS_INSUFFICIENT_RESOURCES;
    m_Asio->GetNonDelegatingUnknown()->AddRef();
    return STATUS_SUCCESS;
}

VOID CUSBAudioAdapter::ReleaseFunction()
{
    m_Function = nullptr;
    if (m_FunctionUnknown) {
        m_FunctionUnknown->Release();
        m_FunctionUnknown = nullptr;
    }
}

NTSTATUS CUSBAudioAdapter::Start()
{
    NTSTATUS status = m_Function ? m_Function->Start() : STATUS_SUCCESS;
    if (NT_SUCCESS(status))
        status = m_Suspend.Start(m_DeviceObject, m_LowerDevice, AnyStreamRunning, this);
    return status;
}

VOID CUSBAudioAdapter::WakeForRequest(PVOID context)
{
    static_cast<CUSBAudioAdapter*>(context)->m_Suspend.Wake();
}

BOOLEAN CUSBAudioAdapter::AnyStreamRunning(PVOID context)
{
    auto* self = static_cast<CUSBAudioAdapter*>(context);
    for (ULONG i = 0; i < self->GetStreamCount(); ++i) {
        IStreamEngine* stream = nullptr;
        if (NT_SUCCESS(self->GetStream(i, &stream)) && stream->IsStreaming())
            return TRUE;
    }
    return FALSE;
}

NTSTATUS CUSBAudioAdapter::Stop()
{
    m_Suspend.Stop();
    return m_Function ? m_Function->Stop() : STATUS_SUCCESS;
}

NTSTATUS CUSBAudioAdapter::PreDispatchIrp(PIRP irp)
{
    if (irp) {
        UCHAR major = IoGetCurrentIrpStackLocation(irp)->MajorFunction;
        if (major == IRP_MJ_CREATE)
            m_Suspend.FileOpened();
        else if (major == IRP_MJ_CLOSE)
            m_Suspend.FileClosed();
    }
    m_Suspend.Wake();
    return STATUS_SUCCESS;
}

NTSTATUS CUSBAudioAdapter::GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record)
{
    return m_Function ? m_Function->GetStreamCapabilities(streamIndex, record)
                      : CAudioHal::GetStreamCapabilities(streamIndex, record);
}

NTSTATUS CUSBAudioAdapter::GetComponentId(KSCOMPONENTID* componentId)
{
    return m_Function ? m_Function->GetComponentId(componentId) : CAudioHal::GetComponentId(componentId);
}

ULONG CUSBAudioAdapter::GetStreamCount() { return m_Function ? m_Function->GetStreamCount() : 0; }

NTSTATUS CUSBAudioAdapter::GetStream(ULONG index, IStreamEngine** stream)
{
    return m_Function ? m_Function->GetStream(index, stream) : CAudioHal::GetStream(index, stream);
}

ULONG CUSBAudioAdapter::GetUnitCount() { return m_Function ? m_Function->GetUnitCount() : 0; }

NTSTATUS CUSBAudioAdapter::GetUnit(ULONG index, IUACNode** unit)
{
    return m_Function ? m_Function->GetUnit(index, unit) : CAudioHal::GetUnit(index, unit);
}

NTSTATUS CUSBAudioAdapter::GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record)
{
    return m_Function ? m_Function->GetCapabilityRecord(direction, endpointType, record)
                      : CAudioHal::GetCapabilityRecord(direction, endpointType, record);
}

NTSTATUS CUSBAudioAdapter::RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration)
{
    return m_Function ? m_Function->RegisterCallback(callback, context, registration)
                      : CAudioHal::RegisterCallback(callback, context, registration);
}

VOID CUSBAudioAdapter::PowerChangeState(POWER_STATE newState)
{
    CKernelMutexLock lock(m_PowerMutex);
    // Back in D0 before the units re-apply their settings over the bus.
    if (newState.DeviceState == PowerDeviceD0)
        m_Suspend.PowerStateChanged(PowerDeviceD0);
    IAdapterPowerManagement* functionPower = nullptr;
    if (m_FunctionUnknown &&
        NT_SUCCESS(m_FunctionUnknown->QueryInterface(IID_IAdapterPowerManagement,
                                                     reinterpret_cast<void**>(&functionPower)))) {
        functionPower->PowerChangeState(newState);
        functionPower->Release();
    }
    CAudioHal::PowerChangeState(newState);
    if (newState.DeviceState != PowerDeviceD0)
        m_Suspend.PowerStateChanged(static_cast<ULONG>(newState.DeviceState));
}

VOID CUSBAudioAdapter::SetDeviceGone()
{
    if (m_UsbIo)
        m_UsbIo->Device().SetGone();
}
