#include "DeviceModels.h"

#include "AudioControlDescriptors.h"

namespace {

constexpr USHORT kKelvanexVendor = 0x3A11;

// Effect sets the rows share.
constexpr ULONG kKaraoke = kCapKaraokePitch | kCapKaraokeVocalFade;
constexpr ULONG kStereoRender =
    kCapEqualizer | kCapSmartVolume | kCapSfxVirtualizer | kKaraoke | kCapSoundEnhancementMask;
constexpr ULONG kMultichannelRender = kStereoRender | kCapVirtualSpeakers | kCapBassManagement;
// Headphone virtualisers: the multi-tap processor and the surround engine.
constexpr ULONG kHeadphoneVirtualisers = kCapHeadphoneProcessor | kCapHeadphoneSurround;
constexpr ULONG kAllDecoders =
    kCapHeadphoneRoom | kCapPl2xDecoder | kCapNeoDecoder | kHeadphoneVirtualisers | kCapSpeakerSurround;
constexpr ULONG kVoiceCapture = kCapMicEcho | kCapMagicVoice;
// A two-microphone array offers all three clean-up switches (bit 9 also
// says the second microphone is there; the panel reads 9 for noise
// reduction, 10 beam forming, 12 noise cancellation).
constexpr ULONG kTwoMicrophoneArray = kCapMicArray | kCapMicArrayAlt | kCapMicArrayAlt2;
// A digital output has no level of its own; a multichannel device's
// wiring may want its pairs exchanged.
constexpr ULONG kLevelOnly = StreamControlOutputLevel;
constexpr ULONG kDigitalOut = StreamControlOutputLevel | StreamControlGain;
constexpr ULONG kMultichannelOut = StreamControlOutputLevel | StreamControlGain | StreamControlSwaps;

}  // namespace

// Microphone arrays: bit 9 for a device with two microphones; bits 10 and
// 12 offer the array processing on a single microphone, whose channel the
// processor duplicates.
const DEVICE_MODEL_ROW g_DeviceModels[] = {
    // class 1.0
    {DeviceModelGeneric10, kAudioClass10, 0, 0, UsbAudioModelGeneric,
     {kStereoRender, kCapHeadphoneRoom | kHeadphoneVirtualisers, kCap3dEngineMask}, kVoiceCapture, kLevelOnly},
    {DeviceModelStereoHeadset, kAudioClass10, kKelvanexVendor, 0x1001, UsbAudioModelGeneric,
     {kStereoRender, kCapHeadphoneRoom | kCapPl2xDecoder | kHeadphoneVirtualisers, kCap3dEngineMask}, kVoiceCapture,
     kLevelOnly},
    {DeviceModelToneControl, kAudioClass10, kKelvanexVendor, 0x3001, UsbAudioModelGeneric,
     {kCapSmartVolume | kCapSoundEnhancementMask | kKaraoke, kCapSpeakerSurround, kCap3dEngineMask}, kCapMagicVoice,
     kLevelOnly},
    {DeviceModelSpdifOutput, kAudioClass10, kKelvanexVendor, 0x4001, UsbAudioModelGeneric,
     {kCapEqualizer | kCapSmartVolume, 0, 0}, 0, kDigitalOut},
    {DeviceModelA, kAudioClass10, kKelvanexVendor, 0x1A01, UsbAudioModelA,
     {kStereoRender | kCapSfxVirtualizerAlt, kCapHeadphoneRoom | kHeadphoneVirtualisers, kCap3dEngineMask},
     kVoiceCapture | kCapMicArrayAlt, kLevelOnly},
    {DeviceModelB, kAudioClass10, kKelvanexVendor, 0x1B01, UsbAudioModelB,
     {kStereoRender | kCapBassManagement, kCapHeadphoneRoom | kHeadphoneVirtualisers, 0},
     kVoiceCapture | kCapMicArrayAlt2, kLevelOnly},
    {DeviceModelC, kAudioClass10, kKelvanexVendor, 0x1C01, UsbAudioModelC,
     {kCapEqualizer | kCapSmartVolume | kKaraoke, 0, 0}, kVoiceCapture, kLevelOnly},
    // class 2.0
    {DeviceModelGeneric20, kAudioClass20, 0, 0, UsbAudioModelGeneric,
     {kMultichannelRender, kAllDecoders, kCap3dEngineMask}, kVoiceCapture, kMultichannelOut},
    {DeviceModelSurroundHeadset, kAudioClass20, kKelvanexVendor, 0x2001, UsbAudioModelGeneric,
     {kMultichannelRender, kAllDecoders, kCap3dEngineMask}, kVoiceCapture | kTwoMicrophoneArray, kMultichannelOut},
};
const ULONG g_DeviceModelCount = sizeof(g_DeviceModels) / sizeof(g_DeviceModels[0]);

const DEVICE_MODEL_ROW& FindDeviceModel(USHORT classVersion, USHORT vendorId, USHORT productId)
{
    const USHORT version = classVersion == kAudioClass20 ? kAudioClass20 : kAudioClass10;
    const DEVICE_MODEL_ROW* generic = &g_DeviceModels[0];
    for (ULONG i = 0; i < g_DeviceModelCount; ++i) {
        const DEVICE_MODEL_ROW& row = g_DeviceModels[i];
        if (row.ClassVersion != version)
            continue;
        if (row.VendorId == 0 && row.ProductId == 0)
            generic = &row;
        else if (row.VendorId == vendorId && row.ProductId == productId)
            return row;
    }
    return *generic;
}

VOID ApplyModelCapabilities(const DEVICE_MODEL_ROW& row, ULONG direction, const CAPABILITY_WORDS& running,
                            CapabilityRecord* record)
{
    const ULONG keep = ~kCapAllEffects.features;
    if (direction == 0) {
        record->features =
            (record->features & keep) | (row.Render.features & kCapRenderEffectFeatures & running.features);
        record->decoders = row.Render.decoders & running.decoders;
        record->engine = row.Render.engine & running.engine;
    } else {
        record->features =
            (record->features & keep) | (row.CaptureFeatures & kCapCaptureEffectFeatures & running.features);
        record->decoders = 0;
        record->engine = 0;
    }
    record->modelCode = row.Code;
}
