// The IRP path through a two-device stack: dispatch order, completion
// routines and STATUS_MORE_PROCESSING_REQUIRED, pending propagation, built
// requests, and the verifier's view of misuse.
#include "support/io_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace kx::nt::test {
namespace {

constexpr ULONG kSubmit = CTL_CODE(FILE_DEVICE_USB, 0, METHOD_NEITHER, FILE_ANY_ACCESS);
constexpr ULONG kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);

// What the two drivers and the IRP's owner saw, in order.
struct Stack {
    std::vector<std::string> log;
    PDRIVER_OBJECT lowerDriver = nullptr;
    PDRIVER_OBJECT upperDriver = nullptr;
    PDEVICE_OBJECT lower = nullptr;
    PDEVICE_OBJECT upper = nullptr;

    // How the lower device answers and how the upper driver's routine behaves.
    NTSTATUS lowerStatus = STATUS_SUCCESS;
    bool lowerPends = false;
    PIRP pended = nullptr;
    bool upperOnSuccess = true;
    bool upperOnError = true;
    bool upperTakesBack = false;  // returns STATUS_MORE_PROCESSING_REQUIRED
    PIRP takenBack = nullptr;
};

Stack* g_stack = nullptr;

NTSTATUS LowerDispatch(PDEVICE_OBJECT device, PIRP irp)
{
    Stack& s = *g_stack;
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    s.log.push_back(device == s.lower ? "lower dispatch" : "lower dispatch on the wrong device");
    if (stack->Parameters.DeviceIoControl.IoControlCode == kEcho) {
        // Buffered: turn the input around in place.
        auto* bytes = static_cast<UCHAR*>(irp->AssociatedIrp.SystemBuffer);
        ULONG n = stack->Parameters.DeviceIoControl.InputBufferLength;
        for (ULONG i = 0; i < n / 2; ++i)
            std::swap(bytes[i], bytes[n - 1 - i]);
        irp->IoStatus.Information = n;
    } else if (stack->Parameters.Others.Argument1 != reinterpret_cast<PVOID>(0x1234)) {
        s.log.push_back("lower lost argument 1");
    }
    if (s.lowerPends) {
        IoMarkIrpPending(irp);
        s.pended = irp;
        return STATUS_PENDING;
    }
    irp->IoStatus.Status = s.lowerStatus;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return s.lowerStatus;
}

NTSTATUS UpperCompletion(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    Stack& s = *g_stack;
    s.log.push_back(std::string("upper completion") + (device == s.upper ? "" : " on the wrong device") +
                    (irp->PendingReturned ? " (pending)" : ""));
    if (s.upperTakesBack) {
        s.takenBack = irp;
        return STATUS_MORE_PROCESSING_REQUIRED;
    }
    if (irp->PendingReturned)
        IoMarkIrpPending(irp);
    return STATUS_CONTINUE_COMPLETION;
}

NTSTATUS UpperDispatch(PDEVICE_OBJECT device, PIRP irp)
{
    Stack& s = *g_stack;
    s.log.push_back("upper dispatch");
    IoCopyCurrentIrpStackLocationToNext(irp);
    IoSetCompletionRoutine(irp, UpperCompletion, nullptr, s.upperOnSuccess, s.upperOnError, TRUE);
    return IoCallDriver(s.lower, irp);
}

NTSTATUS OwnerCompletion(PDEVICE_OBJECT device, PIRP irp, PVOID context)
{
    Stack& s = *g_stack;
    s.log.push_back(std::string("owner completion") + (device == nullptr ? "" : " with a device") +
                    (irp->PendingReturned ? " (pending)" : ""));
    *static_cast<NTSTATUS*>(context) = irp->IoStatus.Status;
    return STATUS_MORE_PROCESSING_REQUIRED;
}

class IoIrpTest : public IoTest {
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        g_stack = &m_stack;
        ASSERT_EQ(IoCreateDriverObject(u"TestBus", &m_stack.lowerDriver), STATUS_SUCCESS);
        ASSERT_EQ(IoCreateDriverObject(u"TestFilter", &m_stack.upperDriver), STATUS_SUCCESS);
        m_stack.lowerDriver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = LowerDispatch;
        m_stack.lowerDriver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = LowerDispatch;
        m_stack.upperDriver->MajorFunction[IRP_MJ_INTERNAL_DEVICE_CONTROL] = UpperDispatch;
        ASSERT_EQ(IoCreateDevice(m_stack.lowerDriver, 0, nullptr, FILE_DEVICE_USB, 0, FALSE, &m_stack.lower),
                  STATUS_SUCCESS);
        ASSERT_EQ(IoCreateDevice(m_stack.upperDriver, 64, nullptr, FILE_DEVICE_KS, 0, FALSE, &m_stack.upper),
                  STATUS_SUCCESS);
        ASSERT_EQ(IoAttachDeviceToDeviceStack(m_stack.upper, m_stack.lower), m_stack.lower);
    }

    void TearDown() override
    {
        IoDetachDevice(m_stack.lower);
        IoDeleteDevice(m_stack.upper);
        IoDeleteDevice(m_stack.lower);
        IoDeleteDriverObject(m_stack.upperDriver);
        IoDeleteDriverObject(m_stack.lowerDriver);
        g_stack = nullptr;
        IoTest::TearDown();
    }

    // The owner's IRP, set up the way a USB client sends a URB.
    PIRP NewSubmit(NTSTATUS* ownerSaw)
    {
        PIRP irp = IoAllocateIrp(m_stack.upper->StackSize, FALSE);
        EXPECT_NE(irp, nullptr);
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
        next->Parameters.DeviceIoControl.IoControlCode = kSubmit;
        next->Parameters.Others.Argument1 = reinterpret_cast<PVOID>(0x1234);
        IoSetCompletionRoutine(irp, OwnerCompletion, ownerSaw, TRUE, TRUE, TRUE);
        return irp;
    }

    Stack m_stack;
};

TEST_F(IoIrpTest, CompletionRoutinesRunBottomUp)
{
    struct Case {
        const char* name;
        NTSTATUS lowerStatus;
        bool onSuccess, onError, takesBack;
        std::vector<std::string> expected;
    } cases[] = {
        {"success", STATUS_SUCCESS, true, true, false,
         {"upper dispatch", "lower dispatch", "upper completion", "owner completion"}},
        {"error, routine wants errors", STATUS_DEVICE_NOT_CONNECTED, true, true, false,
         {"upper dispatch", "lower dispatch", "upper completion", "owner completion"}},
        {"error, routine wants success only", STATUS_DEVICE_NOT_CONNECTED, true, false, false,
         {"upper dispatch", "lower dispatch", "owner completion"}},
        {"success, routine wants errors only", STATUS_SUCCESS, false, true, false,
         {"upper dispatch", "lower dispatch", "owner completion"}},
        {"upper driver takes the IRP back", STATUS_SUCCESS, true, true, true,
         {"upper dispatch", "lower dispatch", "upper completion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_stack.log.clear();
        m_stack.lowerStatus = c.lowerStatus;
        m_stack.upperOnSuccess = c.onSuccess;
        m_stack.upperOnError = c.onError;
        m_stack.upperTakesBack = c.takesBack;
        m_stack.takenBack = nullptr;
        NTSTATUS ownerSaw = STATUS_PENDING;
        PIRP irp = NewSubmit(&ownerSaw);
        EXPECT_EQ(IoCallDriver(m_stack.upper, irp), c.lowerStatus);
        EXPECT_EQ(m_stack.log, c.expected);
        if (c.takesBack) {
            // The upper driver finishes its work later and completes again.
            ASSERT_EQ(m_stack.takenBack, irp);
            m_stack.log.clear();
            IoCompleteRequest(irp, IO_NO_INCREMENT);
            EXPECT_EQ(m_stack.log, std::vector<std::string>{"owner completion"});
        }
        EXPECT_EQ(ownerSaw, c.lowerStatus);
        IoFreeIrp(irp);
    }
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, KX_POOL_TAG("Irp ")), 0u);
}

TEST_F(IoIrpTest, PendingTravelsUpAndTheIrpCanBeReused)
{
    m_stack.lowerPends = true;
    NTSTATUS ownerSaw = STATUS_PENDING;
    PIRP irp = NewSubmit(&ownerSaw);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_stack.log.clear();
        m_stack.pended = nullptr;
        EXPECT_EQ(IoCallDriver(m_stack.upper, irp), STATUS_PENDING);
        ASSERT_EQ(m_stack.pended, irp);
        // Completed later, at DISPATCH_LEVEL, as the bus does.
        KIRQL old;
        KeRaiseIrql(DISPATCH_LEVEL, &old);
        irp->IoStatus.Status = STATUS_CANCELLED;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        KeLowerIrql(old);
        EXPECT_EQ(m_stack.log, (std::vector<std::string>{"upper dispatch", "lower dispatch",
                                                         "upper completion (pending)", "owner completion (pending)"}));
        EXPECT_EQ(ownerSaw, STATUS_CANCELLED);

        IoReuseIrp(irp, STATUS_NOT_SUPPORTED);
        EXPECT_EQ(irp->IoStatus.Status, STATUS_NOT_SUPPORTED);
        PIO_STACK_LOCATION next = IoGetNextIrpStackLocation(irp);
        next->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
        next->Parameters.Others.Argument1 = reinterpret_cast<PVOID>(0x1234);
        IoSetCompletionRoutine(irp, OwnerCompletion, &ownerSaw, TRUE, TRUE, TRUE);
    }
    IoFreeIrp(irp);
}

VOID CancelPended(PDEVICE_OBJECT device, PIRP irp)
{
    g_stack->log.push_back(device == g_stack->lower ? "cancel routine" : "cancel routine on the wrong device");
    IoReleaseCancelSpinLock(irp->CancelIrql);
    irp->IoStatus.Status = STATUS_CANCELLED;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
}

TEST_F(IoIrpTest, CancelRunsTheRoutineOnceAndReachesOnCancelRoutines)
{
    m_stack.lowerPends = true;
    m_stack.upperOnSuccess = false;
    m_stack.upperOnError = false;  // the upper routine asks for cancellation only
    NTSTATUS ownerSaw = STATUS_PENDING;
    PIRP irp = NewSubmit(&ownerSaw);
    ASSERT_EQ(IoCallDriver(m_stack.upper, irp), STATUS_PENDING);
    IoSetCancelRoutine(irp, CancelPended);
    m_stack.log.clear();

    EXPECT_TRUE(IoCancelIrp(irp));
    EXPECT_EQ(m_stack.log, (std::vector<std::string>{"cancel routine", "upper completion (pending)",
                                                     "owner completion (pending)"}));
    EXPECT_EQ(ownerSaw, STATUS_CANCELLED);
    EXPECT_TRUE(irp->Cancel);

    // Without a cancel routine nothing runs; the flag still tells the driver.
    IoReuseIrp(irp, STATUS_NOT_SUPPORTED);
    m_stack.log.clear();
    EXPECT_FALSE(IoCancelIrp(irp));
    EXPECT_TRUE(irp->Cancel);
    EXPECT_TRUE(m_stack.log.empty());
    IoFreeIrp(irp);
}

TEST_F(IoIrpTest, BuiltRequestCopiesOutputAndSignalsItsEvent)
{
    KEVENT done;
    KeInitializeEvent(&done, NotificationEvent, FALSE);
    IO_STATUS_BLOCK iosb = {};
    UCHAR input[4] = {1, 2, 3, 4};
    UCHAR output[8] = {};
    PIRP irp = IoBuildDeviceIoControlRequest(kEcho, m_stack.lower, input, sizeof(input), output, sizeof(output),
                                             FALSE, &done, &iosb);
    ASSERT_NE(irp, nullptr);
    NTSTATUS status = IoCallDriver(m_stack.lower, irp);
    if (status == STATUS_PENDING)
        KeWaitForSingleObject(&done, Executive, KernelMode, FALSE, nullptr);
    EXPECT_EQ(KeReadStateEvent(&done), 1);
    EXPECT_EQ(iosb.Status, STATUS_SUCCESS);
    EXPECT_EQ(iosb.Information, 4u);
    EXPECT_EQ(std::vector<UCHAR>(output, output + 4), (std::vector<UCHAR>{4, 3, 2, 1}));
    EXPECT_EQ(NtPoolOutstandingBlocksWithTag(NT_POOL_OWNER_ANY, KX_POOL_TAG("Irp ")), 0u) << "the IRP is freed";
}

TEST_F(IoIrpTest, MisuseIsReported)
{
    CaptureViolations();
    NTSTATUS ownerSaw = STATUS_PENDING;

    // Completing twice.
    PIRP irp = NewSubmit(&ownerSaw);
    IoCallDriver(m_stack.upper, irp);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    ASSERT_EQ(Violations().size(), 1u);
    EXPECT_NE(Violations()[0].message.find("completed twice"), std::string::npos);

    // Completing with STATUS_PENDING.
    IoReuseIrp(irp, STATUS_PENDING);
    IoSetNextIrpStackLocation(irp);
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    ASSERT_EQ(Violations().size(), 2u);
    EXPECT_NE(Violations()[1].message.find("STATUS_PENDING"), std::string::npos);

    // Calling a driver with no stack location left.
    PIRP small = IoAllocateIrp(1, FALSE);
    IoSetNextIrpStackLocation(small);  // its only location is taken
    m_stack.log.clear();
    EXPECT_EQ(IoCallDriver(m_stack.lower, small), STATUS_INVALID_DEVICE_STATE);
    EXPECT_TRUE(m_stack.log.empty()) << "nothing is dispatched";
    ASSERT_EQ(Violations().size(), 3u);
    EXPECT_NE(Violations()[2].message.find("no IRP stack location"), std::string::npos);

    // An IRP of IoAllocateIrp that nobody takes back at the top.
    IoReuseIrp(small, STATUS_SUCCESS);
    IoGetNextIrpStackLocation(small)->MajorFunction = IRP_MJ_INTERNAL_DEVICE_CONTROL;
    IoGetNextIrpStackLocation(small)->Parameters.Others.Argument1 = reinterpret_cast<PVOID>(0x1234);
    IoCallDriver(m_stack.lower, small);
    ASSERT_EQ(Violations().size(), 4u);
    EXPECT_NE(Violations()[3].message.find("past its top"), std::string::npos);

    IoFreeIrp(small);
    IoFreeIrp(irp);
}

TEST_F(IoIrpTest, AttachedDeviceReferenceKeepsADeletedDeviceAlive)
{
    PDEVICE_OBJECT top = IoGetAttachedDeviceReference(m_stack.lower);
    EXPECT_EQ(top, m_stack.upper);
    EXPECT_EQ(m_stack.upper->StackSize, 2);
    IoDetachDevice(m_stack.lower);
    IoDeleteDevice(m_stack.upper);
    EXPECT_TRUE(ObIsObject(top)) << "still referenced";
    EXPECT_EQ(m_stack.upperDriver->DeviceObject, nullptr);
    ObDereferenceObject(top);
    EXPECT_FALSE(ObIsObject(top));
    // Re-create the upper device for TearDown.
    ASSERT_EQ(IoCreateDevice(m_stack.upperDriver, 0, nullptr, FILE_DEVICE_KS, 0, FALSE, &m_stack.upper),
              STATUS_SUCCESS);
    IoAttachDeviceToDeviceStack(m_stack.upper, m_stack.lower);
}

}  // namespace
}  // namespace kx::nt::test
