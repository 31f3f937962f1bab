// Test fixture for the virtual bus: a reset kernel stand-in, a pool owner
// whose leaks fail the test, the test thread known to the simulated clock,
// a bus with one headset attached, and URB helpers that drive the bus the
// way a function driver does (IoCallDriver on the PDO).
#pragma once

#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "nt/ntddk.h"
#include "usb/UsbBus.h"
#include "usb/urb.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kxusb::test {

class BusTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Attaches a headset built from a fixture (replacing none: a bus may hold several).
    UsbPort* Attach(const headset::Fixture& fixture);
    headset::Headset& Device(size_t i = 0) { return *m_headsets.at(i); }
    UsbPort* Port(size_t i = 0) { return m_ports.at(i); }
    PDEVICE_OBJECT Pdo(size_t i = 0) { return m_ports.at(i)->PhysicalDeviceObject(); }

    NTSTATUS Submit(PURB urb, size_t port = 0) { return SubmitUrbSynchronously(Pdo(port), urb); }
    // The configuration descriptor read over the bus, as a driver reads it.
    std::vector<UCHAR> ReadConfiguration(size_t port = 0);
    // Selects the configuration with every interface at alternate 0.
    NTSTATUS SelectConfiguration(size_t port = 0);
    // Selects an alternate setting; the pipe handles land in Pipe().
    NTSTATUS SelectAlternate(UCHAR interfaceNumber, UCHAR alternate, size_t port = 0);
    USBD_PIPE_HANDLE Pipe(UCHAR endpointAddress) const;
    // A class or vendor request; returns the IRP status, *bytes the bytes moved.
    NTSTATUS Request(USHORT function, bool in, UCHAR request, USHORT value, USHORT index, std::vector<UCHAR>* data,
                     USBD_STATUS* urbStatus = nullptr, size_t port = 0);
    ULONG FrameNumber(size_t port = 0);

    static LARGE_INTEGER RelativeMs(LONGLONG ms)
    {
        LARGE_INTEGER t;
        t.QuadPart = -ms * 10000;
        return t;
    }

    std::unique_ptr<VirtualUsbBus> m_bus;
    std::vector<std::unique_ptr<headset::Headset>> m_headsets;
    std::vector<UsbPort*> m_ports;
    USBD_CONFIGURATION_HANDLE m_configuration = nullptr;
    std::map<UCHAR, USBD_PIPE_HANDLE> m_pipes;
    std::vector<std::string> m_violations;
    std::mutex m_violationLock;

private:
    static VOID RecordViolation(NT_VIOLATION kind, PCSTR call, PCSTR message, PVOID context);
    NT_POOL_OWNER m_owner = 0;
};

// One asynchronous transfer: an IRP of the caller's own with a completion
// routine that hands it back and signals, and its URB and data buffers.
class AsyncUrb {
public:
    AsyncUrb(PDEVICE_OBJECT target, ULONG urbBytes, ULONG dataBytes);
    ~AsyncUrb();
    PURB Urb() { return reinterpret_cast<PURB>(m_urb.data()); }
    UCHAR* Data() { return m_data.data(); }
    ULONG DataBytes() const { return ULONG(m_data.size()); }
    NTSTATUS Send();
    // Waits for completion (PASSIVE); returns the IRP status.
    NTSTATUS Wait();
    bool Done() const { return KeReadStateEvent(const_cast<KEVENT*>(&m_done)) != 0; }
    PIRP Irp() { return m_irp; }
    KIRQL CompletionIrql() const { return m_irql; }

private:
    static IO_COMPLETION_ROUTINE Completed;
    PDEVICE_OBJECT m_target;
    PIRP m_irp = nullptr;
    std::vector<UCHAR> m_urb;
    std::vector<UCHAR> m_data;
    KEVENT m_done;
    KIRQL m_irql = 0xFF;
};

// Fills an isochronous URB of n packets on a pipe; OUT packet sizes given,
// IN packets get room of `inRoom` bytes each.
void BuildIsochronous(AsyncUrb& u, USBD_PIPE_HANDLE pipe, bool in, const std::vector<ULONG>& sizes, bool asap,
                      ULONG startFrame = 0);

}  // namespace kxusb::test
