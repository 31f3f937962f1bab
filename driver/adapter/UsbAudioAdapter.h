// CUSBAudioAdapter: the adapter object of one headset. It owns the USB
// device (aggregated IUSBDeviceIo), seeds the settings from KELVANEX.INI,
// creates the USB audio function object for the device's class and model
// and stands as a facade for it: the unit, stream, capability and
// component-id operations of IAudioHal are the function's.
//
//   driver entry / miniports / streams
//            |  IAudioHal, IUSBDeviceIo
//   +--------v---------------------------+
//   | CUSBAudioAdapter                   |
//   |   CUsbDeviceIo (aggregated) --------+--> bus (IoCallDriver on the lower device)
//   |   function (aggregated, outer=this)|
//   |     units, streams                 |
//   +------------------------------------+
#pragma once

#include "AsioClients.h"
#include "AudioHal.h"
#include "KernelMutex.h"
#include "SelectiveSuspend.h"
#include "UsbDeviceIo.h"

// What the adapter knows of the device when it picks the function object.
struct UsbAudioFunctionIdentity {
    UCHAR interfaceProtocol;  // of the AudioControl interface: 0x20 is class 2.0
    USHORT vendorId;
    USHORT productId;
    const WCHAR* productName;  // the device's product string ("" when it has none)
};

// Creates the function object aggregated by `outer` (the adapter) and
// returns its non-delegating unknown with one reference. The driver entry
// installs the factory that knows the function classes.
typedef NTSTATUS (*PUSB_AUDIO_FUNCTION_FACTORY)(PUNKNOWN outer, const UsbAudioFunctionIdentity& identity,
                                                PUNKNOWN* function);

class CUSBAudioAdapter : public CAudioHal {
public:
    static constexpr ULONG kProductNameChars = 128;

    explicit CUSBAudioAdapter(PUSB_AUDIO_FUNCTION_FACTORY factory);
    ~CUSBAudioAdapter() override;

    NTSTATUS NonDelegatingQueryInterface(REFIID iid, PVOID* object) override;

    STDMETHODIMP Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                      PDEVICE_OBJECT physicalDevice) override;
    STDMETHODIMP StartHardware() override;
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    // Counts the files opened on the device and wakes it from selective
    // suspend before the request proceeds.
    STDMETHODIMP PreDispatchIrp(PIRP irp) override;

    // The function's description of the device.
    STDMETHODIMP GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record) override;
    STDMETHODIMP GetComponentId(KSCOMPONENTID* componentId) override;
    STDMETHODIMP_(ULONG) GetStreamCount() override;
    STDMETHODIMP GetStream(ULONG index, IStreamEngine** stream) override;
    STDMETHODIMP_(ULONG) GetUnitCount() override;
    STDMETHODIMP GetUnit(ULONG index, IUACNode** unit) override;
    STDMETHODIMP GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record) override;
    // Listeners hear the device's changes, which the function broadcasts.
    STDMETHODIMP RegisterCallback(PCALLBACK_FUNCTION callback, PVOID context, PVOID* registration) override;

    STDMETHODIMP_(void) PowerChangeState(POWER_STATE newState) override;

    // Surprise removal: the device is gone; requests fail at once from now.
    VOID SetDeviceGone();
    const WCHAR* ProductName() const { return m_ProductName; }
    BOOLEAN Suspended() const { return m_Suspend.Suspended(); }

private:
    NTSTATUS CreateFunction();
    static BOOLEAN AnyStreamRunning(PVOID context);
    static VOID WakeForRequest(PVOID context);
    VOID ReleaseFunction();

    PUSB_AUDIO_FUNCTION_FACTORY m_Factory;
    PRESOURCELIST m_Resources = nullptr;
    CKernelMutex m_StartMutex;
    CKernelMutex m_PowerMutex;
    CUsbDeviceIo* m_UsbIo = nullptr;
    CAsioClients* m_Asio = nullptr;  // aggregated; its streams are the function's
    CSelectiveSuspend m_Suspend;
    PUNKNOWN m_FunctionUnknown = nullptr;  // the inner object's own unknown (one reference)
    IAudioHal* m_Function = nullptr;       // its IAudioHal, uncounted (aggregation rule)
    BOOLEAN m_TimerResolutionSet = FALSE;
    WCHAR m_ProductName[kProductNameChars] = {};
};
