// Work items: one worker thread per queue type runs the queued routines at
// PASSIVE_LEVEL in queue order.
#include "ke_internal.h"

#include <deque>
#include <thread>

using namespace kx::nt;

struct IO_WORKITEM {
    ULONG Magic;
    WORK_QUEUE_ITEM Item;
    PDEVICE_OBJECT Device;
    PIO_WORKITEM_ROUTINE Routine;
    PVOID Context;
    bool Queued;
    bool DeviceReferenced;
};

namespace {

constexpr ULONG kWorkItemTag = KX_POOL_TAG("IoWk");
PLIST_ENTRY const kQueuedMark = reinterpret_cast<PLIST_ENTRY>(static_cast<ULONG_PTR>(1));

struct WorkQueue {
    std::deque<PWORK_QUEUE_ITEM> Items;
    KEVENT Event;
    std::once_flag Started;
};

std::mutex& QueueLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

WorkQueue* Queues()
{
    static WorkQueue* q = [] {
        auto* queues = new WorkQueue[MaximumWorkQueue];
        for (int i = 0; i < MaximumWorkQueue; ++i)
            KeInitializeEvent(&queues[i].Event, SynchronizationEvent, FALSE);
        return queues;
    }();
    return q;
}

void WorkerMain(PKTHREAD self, WorkQueue* queue)
{
    AdoptThreadRecord(self, true);
    PVOID event = &queue->Event;
    for (;;) {
        WaitCore("worker thread", 1, &event, WaitAny, nullptr, false);
        for (;;) {
            PWORK_QUEUE_ITEM item;
            {
                std::lock_guard<std::mutex> lk(QueueLock());
                if (queue->Items.empty())
                    break;
                item = queue->Items.front();
                queue->Items.pop_front();
                item->List.Flink = nullptr;
            }
            PWORKER_THREAD_ROUTINE routine = item->WorkerRoutine;
            routine(item->Parameter);
            if (self->Irql != PASSIVE_LEVEL || self->SpinLocksHeld) {
                NtVerifierReportViolation(NtViolationIrql, "work item routine",
                                          "routine returned at IRQL %u holding %d spin lock(s)",
                                          static_cast<unsigned>(self->Irql), static_cast<int>(self->SpinLocksHeld));
                self->Irql = PASSIVE_LEVEL;
                self->SpinLocksHeld = 0;
            }
        }
    }
}

bool Enqueue(PCSTR call, PWORK_QUEUE_ITEM item, WORK_QUEUE_TYPE type)
{
    if (type < CriticalWorkQueue || type >= MaximumWorkQueue) {
        NtVerifierReportViolation(NtViolationInvalidParameter, call, "queue type %d", static_cast<int>(type));
        return false;
    }
    KIRQL irql = KeGetCurrentIrql();
    if (irql > DISPATCH_LEVEL) {
        NtVerifierReportViolation(NtViolationIrql, call, "called at IRQL %u", static_cast<unsigned>(irql));
        return false;
    }
    WorkQueue& q = Queues()[type];
    std::call_once(q.Started, [&q, type] {
        static const char* names[] = {"critical worker", "delayed worker", "hypercritical worker"};
        PKTHREAD record = NewKnownThreadRecord(names[type], true);
        std::thread(WorkerMain, record, &q).detach();
    });
    {
        std::lock_guard<std::mutex> lk(QueueLock());
        if (item->List.Flink == kQueuedMark) {
            NtVerifierReportViolation(NtViolationInvalidParameter, call, "work item %p is already queued",
                                      static_cast<void*>(item));
            return false;
        }
        item->List.Flink = kQueuedMark;
        q.Items.push_back(item);
    }
    KeSetEvent(&q.Event, 0, FALSE);
    return true;
}

void IoWorkItemTrampoline(PVOID parameter)
{
    auto* io = static_cast<PIO_WORKITEM>(parameter);
    PDEVICE_OBJECT device = io->Device;
    PIO_WORKITEM_ROUTINE routine = io->Routine;
    PVOID context = io->Context;
    bool referenced = io->DeviceReferenced;
    io->Queued = false;
    io->DeviceReferenced = false;
    routine(device, context);
    if (referenced)
        ObDereferenceObject(device);
}

}  // namespace

PIO_WORKITEM IoAllocateWorkItem(PDEVICE_OBJECT deviceObject)
{
    auto* io = static_cast<PIO_WORKITEM>(ExAllocatePoolWithTag(NonPagedPool, sizeof(IO_WORKITEM), kWorkItemTag));
    if (!io)
        return nullptr;
    io->Magic = kInitializedMagic;
    ExInitializeWorkItem(&io->Item, IoWorkItemTrampoline, io);
    io->Device = deviceObject;
    io->Routine = nullptr;
    io->Context = nullptr;
    io->Queued = false;
    io->DeviceReferenced = false;
    return io;
}

VOID IoFreeWorkItem(PIO_WORKITEM ioWorkItem)
{
    if (!ioWorkItem || ioWorkItem->Magic != kInitializedMagic) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoFreeWorkItem", "%p is not a work item",
                                  static_cast<void*>(ioWorkItem));
        return;
    }
    if (ioWorkItem->Queued) {
        NtVerifierReportViolation(NtViolationPoolFreeActive, "IoFreeWorkItem", "work item %p is still queued",
                                  static_cast<void*>(ioWorkItem));
        return;
    }
    ioWorkItem->Magic = 0;
    ExFreePoolWithTag(ioWorkItem, kWorkItemTag);
}

VOID IoQueueWorkItem(PIO_WORKITEM ioWorkItem, PIO_WORKITEM_ROUTINE workerRoutine, WORK_QUEUE_TYPE queueType,
                     PVOID context)
{
    if (!ioWorkItem || ioWorkItem->Magic != kInitializedMagic || !workerRoutine) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoQueueWorkItem", "%p is not a work item",
                                  static_cast<void*>(ioWorkItem));
        return;
    }
    if (ioWorkItem->Queued) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "IoQueueWorkItem", "work item %p is already queued",
                                  static_cast<void*>(ioWorkItem));
        return;
    }
    ioWorkItem->Routine = workerRoutine;
    ioWorkItem->Context = context;
    ioWorkItem->Queued = true;
    ioWorkItem->DeviceReferenced =
        ioWorkItem->Device && NT_SUCCESS(ObReferenceObjectByPointer(ioWorkItem->Device, 0, nullptr, KernelMode));
    if (!Enqueue("IoQueueWorkItem", &ioWorkItem->Item, queueType)) {
        ioWorkItem->Queued = false;
        if (ioWorkItem->DeviceReferenced)
            ObDereferenceObject(ioWorkItem->Device);
        ioWorkItem->DeviceReferenced = false;
    }
}

ULONG IoSizeofWorkItem() { return sizeof(IO_WORKITEM); }

VOID ExQueueWorkItem(PWORK_QUEUE_ITEM workItem, WORK_QUEUE_TYPE queueType)
{
    if (!workItem || !workItem->WorkerRoutine) {
        NtVerifierReportViolation(NtViolationInvalidParameter, "ExQueueWorkItem", "work item %p has no routine",
                                  static_cast<void*>(workItem));
        return;
    }
    Enqueue("ExQueueWorkItem", workItem, queueType);
}

namespace kx::nt {

bool DescribeQueuedWorkInRange(const void* begin, SIZE_T size, std::string& what)
{
    auto lo = reinterpret_cast<uintptr_t>(begin);
    auto hi = lo + size;
    std::lock_guard<std::mutex> lk(QueueLock());
    WorkQueue* queues = Queues();
    for (int i = 0; i < MaximumWorkQueue; ++i)
        for (PWORK_QUEUE_ITEM item : queues[i].Items) {
            auto a = reinterpret_cast<uintptr_t>(item);
            if (a >= lo && a < hi) {
                what = Format("a queued work item (%p)", static_cast<void*>(item));
                return true;
            }
        }
    return false;
}

void ResetWorkQueues()
{
    std::lock_guard<std::mutex> lk(QueueLock());
    WorkQueue* queues = Queues();
    for (int i = 0; i < MaximumWorkQueue; ++i)
        queues[i].Items.clear();
}

}  // namespace kx::nt
