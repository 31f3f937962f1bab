#include "AudioControlDescriptors.h"
#include "InputTerminal.h"
#include "MixerUnit.h"
#include "OutputTerminal.h"
#include "SelectorUnit.h"
#include "Uac2ClockSource.h"
#include "Uac2FeatureUnit.h"
#include "UsbAudioFunction.h"
#include "usb/usbaudio.h"

CUSBAudioFunction20::CUSBAudioFunction20(PUNKNOWN outerUnknown)
    : CUSBAudioFunction(outerUnknown, KX_POOL_TAG("UAC2"), kAudioClass20)
{
}

NTSTATUS CUSBAudioFunction20::CreateUnit(const UCHAR* descriptor, ULONG index, CUACUnit** unit)
{
    *unit = nullptr;
    UCHAR subtype = descriptor[kAcSubtype];
    switch (subtype) {
    case uac::AC_INPUT_TERMINAL:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2InputTerminal(nullptr, index);
        break;
    case uac::AC_OUTPUT_TERMINAL:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2OutputTerminal(nullptr, index);
        break;
    case uac::AC_MIXER_UNIT:
    case uac::AC2_EXTENSION_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2MixerUnit(nullptr, subtype, index);
        break;
    case uac::AC_SELECTOR_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2SelectorUnit(nullptr, index);
        break;
    case uac::AC_FEATURE_UNIT:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2FeatureUnit(nullptr, index);
        break;
    case uac::AC2_CLOCK_SOURCE:
        *unit = new (NonPagedPool, m_UnitTag) CUAC2ClockSource(nullptr, index);
        break;
    default:
        return STATUS_UNSUCCESSFUL;
    }
    return *unit ? STATUS_SUCCESS : STATUS_INSUFFICIENT_RESOURCES;
}
