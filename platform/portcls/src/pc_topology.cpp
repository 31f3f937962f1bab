// The topology port: a filter of bridge pins and nodes whose property and
// event requests go to the miniport's automation tables.
#include "pc_dma.h"
#include "pc_port.h"

namespace kx::pc {

namespace {

class CPortTopology final : public CPortBase, public IPortTopology {
public:
    KX_PC_UNKNOWN

    STDMETHODIMP Init(PDEVICE_OBJECT DeviceObject, PIRP Irp, PUNKNOWN UnknownMiniport, PUNKNOWN UnknownAdapter,
                      PRESOURCELIST ResourceList) override
    {
        return InitPort(DeviceObject, Irp, UnknownMiniport, UnknownAdapter, ResourceList);
    }
    STDMETHODIMP GetDeviceProperty(ULONG DeviceProperty, ULONG BufferLength, PVOID PropertyBuffer,
                                   PULONG ResultLength) override
    {
        return CPortBase::DeviceProperty(DeviceProperty, BufferLength, PropertyBuffer, ResultLength);
    }
    STDMETHODIMP NewRegistryKey(PREGISTRYKEY* OutRegistryKey, PUNKNOWN OuterUnknown, ULONG RegistryKeyType,
                                ACCESS_MASK DesiredAccess, POBJECT_ATTRIBUTES ObjectAttributes, ULONG CreateOptions,
                                PULONG Disposition) override
    {
        return RegistryKey(OutRegistryKey, OuterUnknown, RegistryKeyType, DesiredAccess, ObjectAttributes,
                           CreateOptions, Disposition);
    }

protected:
    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IPort || iid == IID_IPortTopology)
            return static_cast<IPortTopology*>(this);
        return CPortBase::FindInterface(iid);
    }

    NTSTATUS InitMiniport(PUNKNOWN miniport, PUNKNOWN adapter, PRESOURCELIST resources) override
    {
        PVOID topology = nullptr;
        NTSTATUS status = miniport->QueryInterface(IID_IMiniportTopology, &topology);
        if (!NT_SUCCESS(status) || topology == nullptr)
            return NT_SUCCESS(status) ? STATUS_INVALID_PARAMETER : status;
        auto* t = static_cast<PMINIPORTTOPOLOGY>(topology);
        status = t->Init(adapter, resources, this);
        if (!NT_SUCCESS(status)) {
            t->Release();
            return status;
        }
        m_miniport = t;
        return STATUS_SUCCESS;
    }

private:
    ~CPortTopology() override = default;
};

}  // namespace

NTSTATUS NewTopologyPort(PPORT* port)
{
    auto* p = new (std::nothrow) CPortTopology();
    if (p == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *port = static_cast<IPortTopology*>(p);
    return STATUS_SUCCESS;
}

}  // namespace kx::pc
