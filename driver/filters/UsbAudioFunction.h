// USB audio function objects: the CAudioHal of one USB audio function.
// StartHardware identifies the device and turns the class-specific
// AudioControl descriptors into unit objects (held in m_pUnitObjects,
// newest first) whose nodes go to the CAudioHal unit list, then links the
// units' node chains into one graph.
//
// CUSBAudioFunction holds the walk common to every class; the class 1.0
// function (generic, and the device models A, B and C) and the class 2.0
// function supply the unit object of each subtype.
#pragma once

#include "AudioHal.h"
#include "DeviceModels.h"
#include "UacUnit.h"

class CUSBAudioFunction : public CAudioHal, public IUSBAudioFunction {
public:
    DECLARE_STD_UNKNOWN();
    ~CUSBAudioFunction() override;

    // Creates the unit list, then the CAudioHal start (which runs StartHardware).
    STDMETHODIMP Init(PRESOURCELIST resources, PDEVICE_OBJECT deviceObject, PDEVICE_OBJECT lowerDevice,
                      PDEVICE_OBJECT physicalDevice) override;
    // Identification (vendor and product id), then the AudioControl parse.
    STDMETHODIMP StartHardware() override;
    // Start and stop the status-interrupt thread.
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    // The stream's record with the effect words and model code of the
    // device's model row (DeviceModels.h).
    STDMETHODIMP GetStreamCapabilities(ULONG streamIndex, CapabilityRecord* record) override;
    // The record of a terminal's endpoint before its stream exists:
    // direction, endpoint type and the model's words for the direction.
    STDMETHODIMP GetCapabilityRecord(ULONG direction, ULONG endpointType, CapabilityRecord* record) override;

    // IUSBAudioFunction
    STDMETHODIMP BuildUnitGraph(const UCHAR* descriptor, ULONG length) override;
    STDMETHODIMP_(IAudioHal*) GetAudioHal() override { return static_cast<IAudioHal*>(this); }
    STDMETHODIMP GetDeviceIo(IUSBDeviceIo** deviceIo) override;
    STDMETHODIMP_(USHORT) GetClassVersion() override { return m_ClassVersion; }

    // Finds the AudioControl interface of the configuration's audio
    // function (AudioFunctionLayout.h) and builds the graph from it; none:
    // success without units.
    NTSTATUS ParseAudioControlInterface();
    // The unit parsed first among those with this id (no reference added).
    NTSTATUS FindUnitObject(ULONG id, CUACUnit** unit);
    NTSTATUS AddUnitObject(CUACUnit* unit);
    ULONG GetUnitObjectCount() const;
    // Unit at `index` of m_pUnitObjects (0: parsed last), no reference.
    CUACUnit* GetUnitObject(ULONG index) const;

    USHORT GetVendorId() const { return m_VendorId; }
    USHORT GetProductId() const { return m_ProductId; }
    UCHAR GetAudioControlInterface() const { return m_AudioControlInterface; }
    // The identification StartHardware would make (for a graph built
    // straight from a descriptor buffer).
    VOID SetIdentity(USHORT vendorId, USHORT productId)
    {
        m_VendorId = vendorId;
        m_ProductId = productId;
    }
    // The device's row of the model table (by class version and identity).
    const DEVICE_MODEL_ROW& GetDeviceModel() const
    {
        return FindDeviceModel(m_ClassVersion, m_VendorId, m_ProductId);
    }

protected:
    CUSBAudioFunction(PUNKNOWN outerUnknown, ULONG unitTag, USHORT classVersion);

    // The unit object of a validated descriptor's subtype; a subtype the
    // class does not build: STATUS_UNSUCCESSFUL and no unit.
    virtual NTSTATUS CreateUnit(const UCHAR* descriptor, ULONG index, CUACUnit** unit) = 0;
    // A class's check of the linked graph.
    virtual NTSTATUS CheckGraph() { return STATUS_SUCCESS; }

    ULONG m_UnitTag;

private:
    NTSTATUS ParseUnit(const UCHAR* descriptor);
    // Refuses a graph in which a unit is (indirectly) its own source.
    NTSTATUS CheckForCycles();
    VOID LinkUnits();
    VOID ReleaseUnitObjects();

    class CStatusInterruptMonitor* m_StatusMonitor = nullptr;
    UCHAR m_AudioControlInterface = 0xFF;
    USHORT m_VendorId = 0;
    USHORT m_ProductId = 0;
    USHORT m_ClassVersion;
    CObjectList* m_pUnitObjects = nullptr;
};

// The class 1.0 function: generic, or one of the device models (whose
// terminals and feature units build as the generic classes).
class CUSBAudioFunction10 : public CUSBAudioFunction {
public:
    CUSBAudioFunction10(PUNKNOWN outerUnknown, UsbAudioModel model);
    UsbAudioModel GetModel() const { return m_Model; }

protected:
    NTSTATUS CreateUnit(const UCHAR* descriptor, ULONG index, CUACUnit** unit) override;
    // The generic function's product check: on one product, units 16 and
    // 64 must both be output terminals.
    NTSTATUS CheckGraph() override;

private:
    UsbAudioModel m_Model;
};

class CUSBAudioFunction20 : public CUSBAudioFunction {
public:
    explicit CUSBAudioFunction20(PUNKNOWN outerUnknown);

protected:
    NTSTATUS CreateUnit(const UCHAR* descriptor, ULONG index, CUACUnit** unit) override;
};

// The product whose graph the generic class 1.0 function checks.
inline constexpr USHORT kCheckedVendorId = 0x3A11;
inline constexpr USHORT kCheckedProductId = 0x10FF;

// The model of a class 1.0 device by vendor and product id.
UsbAudioModel UsbAudioModelOf(USHORT vendorId, USHORT productId);

// Creates the function object for an AudioControl protocol (0: class 1.0,
// 0x20: class 2.0), with one reference; the caller then calls Init.
NTSTATUS CreateUsbAudioFunction(PUNKNOWN outerUnknown, UCHAR protocol, USHORT vendorId, USHORT productId,
                                CUSBAudioFunction** function);
