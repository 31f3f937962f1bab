// Service groups: a request queues the group's DPC, which calls every
// member's RequestService at DISPATCH_LEVEL, under the group's lock, so a
// member that RemoveMember returned for is never called again.
#include "pc_object.h"

namespace kx::pc {

namespace {

constexpr ULONG kGroupTag = KX_POOL_TAG("PcSg");

struct Member {
    LIST_ENTRY link;
    PSERVICESINK sink;  // counted
};

class CServiceGroup final : public CPcObject, public IServiceGroup {
public:
    CServiceGroup()
    {
        InitializeListHead(&m_members);
        KeInitializeSpinLock(&m_lock);
        KeInitializeDpc(&m_dpc, Dpc, this);
        KeInitializeTimer(&m_timer);
    }

    KX_PC_UNKNOWN

    STDMETHODIMP_(void) RequestService() override { KeInsertQueueDpc(&m_dpc, nullptr, nullptr); }

    STDMETHODIMP AddMember(PSERVICESINK ServiceSink) override
    {
        if (ServiceSink == nullptr)
            return STATUS_INVALID_PARAMETER;
        auto* member = static_cast<Member*>(ExAllocatePoolWithTag(NonPagedPoolNx, sizeof(Member), kGroupTag));
        if (member == nullptr)
            return STATUS_INSUFFICIENT_RESOURCES;
        ServiceSink->AddRef();
        member->sink = ServiceSink;
        KIRQL irql;
        KeAcquireSpinLock(&m_lock, &irql);
        InsertTailList(&m_members, &member->link);
        KeReleaseSpinLock(&m_lock, irql);
        return STATUS_SUCCESS;
    }

    STDMETHODIMP_(void) RemoveMember(PSERVICESINK ServiceSink) override
    {
        Member* found = nullptr;
        KIRQL irql;
        KeAcquireSpinLock(&m_lock, &irql);
        for (PLIST_ENTRY link = m_members.Flink; link != &m_members; link = link->Flink) {
            auto* member = CONTAINING_RECORD(link, Member, link);
            if (member->sink == ServiceSink) {
                RemoveEntryList(link);
                found = member;
                break;
            }
        }
        KeReleaseSpinLock(&m_lock, irql);
        if (found) {
            found->sink->Release();
            ExFreePoolWithTag(found, kGroupTag);
        }
    }

    STDMETHODIMP_(void) SupportDelayedService() override { m_delayed = true; }

    STDMETHODIMP_(void) RequestDelayedService(ULONGLONG ullDelay) override
    {
        if (!m_delayed)
            return;
        LARGE_INTEGER due;
        due.QuadPart = static_cast<LONGLONG>(ullDelay);
        KeSetTimer(&m_timer, due, &m_dpc);
    }

    STDMETHODIMP_(void) CancelDelayedService() override { KeCancelTimer(&m_timer); }

private:
    ~CServiceGroup() override
    {
        KeCancelTimer(&m_timer);
        KeRemoveQueueDpc(&m_dpc);
        if (KeGetCurrentIrql() == PASSIVE_LEVEL)
            KeFlushQueuedDpcs();
        while (!IsListEmpty(&m_members)) {
            auto* member = CONTAINING_RECORD(RemoveHeadList(&m_members), Member, link);
            member->sink->Release();
            ExFreePoolWithTag(member, kGroupTag);
        }
    }

    PVOID FindInterface(REFIID iid) override
    {
        if (iid == IID_IUnknown || iid == IID_IServiceSink || iid == IID_IServiceGroup)
            return static_cast<IServiceGroup*>(this);
        return nullptr;
    }

    static VOID Dpc(PKDPC dpc, PVOID context, PVOID, PVOID)
    {
        auto* group = static_cast<CServiceGroup*>(context);
        KeAcquireSpinLockAtDpcLevel(&group->m_lock);
        for (PLIST_ENTRY link = group->m_members.Flink; link != &group->m_members; link = link->Flink)
            CONTAINING_RECORD(link, Member, link)->sink->RequestService();
        KeReleaseSpinLockFromDpcLevel(&group->m_lock);
    }

    LIST_ENTRY m_members;
    KSPIN_LOCK m_lock;
    KDPC m_dpc;
    KTIMER m_timer;
    bool m_delayed = false;
};

}  // namespace

}  // namespace kx::pc

NTSTATUS PcNewServiceGroup(PSERVICEGROUP* OutServiceGroup, PUNKNOWN OuterUnknown)
{
    if (OutServiceGroup == nullptr)
        return STATUS_INVALID_PARAMETER;
    *OutServiceGroup = nullptr;
    auto* group = new (std::nothrow) kx::pc::CServiceGroup();
    if (group == nullptr)
        return STATUS_INSUFFICIENT_RESOURCES;
    *OutServiceGroup = group;
    return STATUS_SUCCESS;
}
