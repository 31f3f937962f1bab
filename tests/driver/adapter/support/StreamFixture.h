// A virtual headset on a virtual bus behind a small test adapter (a
// CUnknown aggregating a CUsbDeviceIo started on the headset's PDO), for
// tests of the USB streams.
#pragma once

#include "UsbDeviceIo.h"
#include "headset/Fixtures.h"
#include "headset/Headset.h"
#include "ks/wave_format.h"
#include "usb/UsbBus.h"

#include <memory>
#include <string>

namespace kx::test {

class CStreamTestAdapter : public CUnknown {
public:
    explicit CStreamTestAdapter() : CUnknown(nullptr) {}
    ~CStreamTestAdapter() override;
    NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) override;
    NTSTATUS Start(PDEVICE_OBJECT pdo);
    PUNKNOWN Unknown() { return GetNonDelegatingUnknown(); }
    CUsbDeviceIo* Io() { return m_Io; }

private:
    CUsbDeviceIo* m_Io = nullptr;
};

// The bus, the headset and the adapter; TearDown order matters.
class StreamBench {
public:
    explicit StreamBench(headset::Fixture fixture);
    ~StreamBench();
    bool Started() const { return m_started; }
    headset::Headset& Headset() { return *m_headset; }
    kxusb::UsbPort* Port() { return m_port; }
    PUNKNOWN Adapter() { return m_adapter->Unknown(); }

private:
    std::unique_ptr<kxusb::VirtualUsbBus> m_bus;
    std::unique_ptr<headset::Headset> m_headset;
    kxusb::UsbPort* m_port = nullptr;
    CStreamTestAdapter* m_adapter = nullptr;
    bool m_started = false;
};

// A PCM format record (extensible, PCM sub-format).
WAVEFORMATEXTENSIBLE PcmFormat(ULONG rate, WORD channels, WORD bits);
// Sets bInterval and wMaxPacketSize of the first endpoint `address` that
// follows (interface, alternate) in the configuration blob.
bool PatchEndpoint(headset::Fixture& fixture, UCHAR interfaceNumber, UCHAR alternate, UCHAR address,
                   UCHAR interval, USHORT maxPacket);
// Advances simulated time by whole milliseconds.
void AdvanceMs(ULONGLONG ms);
std::string TempPath(const std::string& name);

}  // namespace kx::test
