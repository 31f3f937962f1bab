#include "AudioControlDescriptors.h"
#include "FeatureUnit.h"
#include "InputTerminal.h"
#include "MixerUnit.h"
#include "OutputTerminal.h"
#include "SelectorUnit.h"
#include "UsbAudioFunction.h"
#include "usb/usbaudio.h"

namespace {

// Pool tag of the unit objects of each unit builder.
ULONG UnitTagOf(UsbAudioModel model)
{
    switch (model) {
    case UsbAudioModelA:
        return KX_POOL_TAG("UAMA");
    case UsbAudioModelB:
        return KX_POOL_TAG("UAMB");
    case UsbAudioModelC:
        return KX_POOL_TAG("UAMC");
    default:
        return KX_POOL_TAG("UAC1");
    }
}

}  // namespace

UsbAudioModel UsbAudioModelOf(USHORT vendorId, USHORT productId)
{
    return FindDeviceModel(kAudioClass10, vendorId, productId).UnitModel;
}

CUSBAudioFunction10::CUSBAudioFunction10(PUNKNOWN outerUnknown, UsbAudioModel model)
    : CUSBAudioFunction(outerUnknown, UnitTagOf(model), kAudioClass10), m_Model(model)
{
}

NTSTATUS CUSBAudioFunction10::CreateUnit(const UCHAR* descriptor, ULONG index, CUACUnit** unit)
{
    // The device models' terminals and feature units have no node sets of
    // their own here: every model builds the generic units.
    *unit = nullptr;
    switch (descriptor[kAcSubtype]) {
    case uac::AC_INPUT_TERMINAL:
        *unit = new (NonPagedPool, m_UnitTag) CUACInputTerminal(nullptr, index);
        break;
    case uac::AC_OUTPUT_TERMINAL:
        *unit = new (NonPagedPool, m_UnitTag) CUACOutputTerminal(nullptr, index);
        break;
    case uac::AC_MIXER_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUACMixerUnit(nullptr, index);
        break;
    case uac::AC_SELECTOR_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUACSelectorUnit(nullptr, index);
        break;
    case uac::AC_FEATURE_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUACFeatureUnit(nullptr, index);
        break;
    default:
        return STATUS_UNSUCCESSFUL;
    }
    return *unit ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}

NTSTATUS CUSBAudioFunction10::CheckGraph()
{
    if (m_Model != UsbAudioModelGeneric || GetVendorId() != kCheckedVendorId || GetProductId() != kCheckedProductId)
        return STATUS_SUCCESS;
    const ULONG required[] = {16, 64};
    for (ULONG id : required) {
        CUACUnit* unit = nullptr;
        NTSTATUS status = FindUnitObject(id, &unit);
        if (!NT_SUCCESS(status))
            return status;
        if (unit->GetType() != uac::AC_OUTPUT_TERMINAL) {
            DbgPrint("CUSBAudioFunction10::CheckGraph: unit %u is not an output terminal\n", id);
            return STATUS_UNSUCCESSFUL;
        }
    }
    return STATUS_SUCCESS;
}

NTSTATUS CreateUsbAudioFunction(PUNKNOWN outerUnknown, UCHAR protocol, USHORT vendorId, USHORT productId,
                                CUSBAudioFunction** function)
{
    if (!function)
        return STATUS_INVALID_PARAMETER;
    *function = nullptr;
    CUSBAudioFunction* made = nullptr;
    if (protocol == 0x20) {
        made = new (NonPagedPool, KX_POOL_TAG("UAC2")) CUSBAudioFunction20(outerUnknown);
    } else if (protocol == 0x00) {
        UsbAudioModel model = UsbAudioModelOf(vendorId, productId);
        made = new (NonPagedPool, UnitTagOf(model)) CUSBAudioFunction10(outerUnknown, model);
    } else {
        return STATUS_NOT_SUPPORTED;
    }
    if (!made)
        return STATUS_INSUFFICIENT_RESOURCES;
    made->NonDelegatingAddRef();
    *function = made;
    return STATUS_SUCCESS;
}
