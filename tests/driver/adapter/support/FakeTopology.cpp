#include "FakeTopology.h"

#include "SubdeviceConnection.h"

namespace kx::test {
namespace {

const PCPIN_DESCRIPTOR kPins[2] = {
    {1, 1, 0, nullptr, {0, nullptr, 0, nullptr, 0, nullptr, KSPIN_DATAFLOW_IN, KSPIN_COMMUNICATION_NONE,
                        &KSCATEGORY_AUDIO, nullptr, {}}},
    {1, 1, 0, nullptr, {0, nullptr, 0, nullptr, 0, nullptr, KSPIN_DATAFLOW_OUT, KSPIN_COMMUNICATION_NONE,
                        &KSNODETYPE_SPEAKER, nullptr, {}}},
};
const PCCONNECTION_DESCRIPTOR kConnections[1] = {{PCFILTER_NODE, 0, PCFILTER_NODE, 1}};
PCFILTER_DESCRIPTOR kFilter = {0, nullptr, sizeof(PCPIN_DESCRIPTOR), 2, kPins, sizeof(PCNODE_DESCRIPTOR), 0, nullptr,
                               1, kConnections, 0, nullptr};

class CFakeTopology : public IMiniportTopology, public ISubdeviceConnection, public CUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CFakeTopology(PUNKNOWN outer) : CUnknown(outer) {}
    STDMETHODIMP GetDescription(PPCFILTER_DESCRIPTOR* description) override
    {
        *description = &kFilter;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP DataRangeIntersection(ULONG, PKSDATARANGE, PKSDATARANGE, ULONG, PVOID, PULONG) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP Init(PUNKNOWN, PRESOURCELIST, PPORTTOPOLOGY) override { return STATUS_SUCCESS; }
    STDMETHODIMP GetConnectionPin(ULONG* id) override
    {
        *id = 0;
        return STATUS_SUCCESS;
    }
    STDMETHODIMP GetSubdeviceName(PWSTR* name) override
    {
        if (!name)
            return STATUS_INVALID_PARAMETER;
        *name = m_name;
        return STATUS_SUCCESS;
    }

private:
    WCHAR m_name[5] = u"Topo";
};

NTSTATUS CFakeTopology::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IMiniport) || IsEqualGUID(iid, IID_IMiniportTopology) || IsEqualGUID(iid, IID_IUnknown))
        *object = static_cast<IMiniportTopology*>(this);
    else if (IsEqualGUID(iid, IID_ISubdeviceConnection))
        *object = static_cast<ISubdeviceConnection*>(this);
    else
        return CUnknown::NonDelegatingQueryInterface(iid, object);
    static_cast<IUnknown*>(*object)->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace

NTSTATUS CreateFakeTopologyMiniport(PUNKNOWN* unknown, REFCLSID, PUNKNOWN outerUnknown, POOL_TYPE poolType)
{
    auto* miniport = new (poolType, KX_POOL_TAG("TOPO")) CFakeTopology(outerUnknown);
    if (!miniport)
        return STATUS_INSUFFICIENT_RESOURCES;
    *unknown = static_cast<IMiniportTopology*>(miniport);
    (*unknown)->AddRef();
    return STATUS_SUCCESS;
}

}  // namespace kx::test
