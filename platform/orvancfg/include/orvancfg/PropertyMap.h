// The property names the configuration library answers, and what each
// reaches. Names compare exactly (case-sensitive). Types: I a 32-bit
// integer, F a 32-bit float, T text. "extra" is the extra buffer's first
// 32-bit word unless said otherwise. Every name needs the endpoint in
// state 1 except those marked "any state" (answered from the list's
// record while the endpoint is away).
//
// Topology nodes of the endpoint's path (KSPROPSETID_Audio on the
// topology filter; levels are 1/65536 dB in the driver, dB here):
//   VolumeControl           F  volume node, dB; extra = speaker position
//                              (0 FL, 1 FR, 2 BL, 3 BR, 4 C, 5 LFE, 6 SL,
//                              7 SR; a position the node lacks: 0x80070490;
//                              -1: GET the loudest channel, SET moves every
//                              channel by the same step, each clamped)
//   VolumeScalarControl     F  the same as a fraction 0..1, linear in dB
//                              between the node's minimum and maximum
//   GetMaxVol, GetMinVol    F  the volume node's range (read only)
//   MuteControl             I  mute node, 0/1 (GET channel 0, SET every channel)
//   AAVolumeControl, AAVolumeScalarControl, GetAAMaxVol, GetAAMinVol,
//   AAMuteControl              the same on the monitor path (an input mixed
//                              into a render endpoint)
//   AGCControl              I  AGC node, 0/1
//   HWEQBassControl,
//   HWEQTrebleControl       F  tone nodes, dB (GET channel 0, SET every channel)
//   BoostControl            F  microphone boost node; extra 0 level, 1 max,
//                              2 min, 3 step (only 0 is written)
//   HPAmplifierControl      I  device-level node, whole dB; extras as BoostControl
//   DeviceSpecificControl   I  device switch node, 0/1
//   OutputTerminalTypeControl I output-type node; extra 0: current terminal
//                              (1 speaker, 2 headphone, 3 S/PDIF), extra 2:
//                              mask of the terminals offered (1, 2, 4) (read)
//
// The wave filter's effect-control set (KSPROPSETID_EffectControl):
//   GetSupportFeature       T  id 1: the eight capability words, signed
//                              decimal, comma-separated (any state)
//   DevSampleRateControl,
//   DevBitDepthControl,
//   DevChannelNumControl    I  id 2: a field of the current format; a write
//                              changes that field, probed by id 3 first (a
//                              format the device lacks: 0x80070057)
//   DevFormatControl        -  id 2: SET {rate, bits, channels} (12 bytes),
//                              probed as one; GET "rate,bits,channels"
//   IsSupportFormat         I  id 3 probe of the extra record {u16 channels,
//                              u16 bits, u32 rate}: 1 or 0 (read)
//   Enable_Channel_COPY_LFX, Enable_SwapLfeCn_LFX, Enable_SwapSrBk_LFX
//                           I  id 11 bytes 0, 1, 2 (read-modify-write), 0/1
//   Enable_RFX_GFX          I  id 4, new form: on (bit 8) or off (bit 9)
//   RFX_ENVIRONMENT         I  id 4, new form: environment 1..27
//   RFX_ROOMSIZE            I  id 4, new form: room size 0..2
//
// Effect property objects (refused, 0x80004005, while the device does not
// have them; every read through a read selector, every record field by
// read-modify-write, each under one hold of the endpoint):
//   Enable_EQ_GFX           I  id 5 band 10, 0/1
//   EQ_Slider1..EQ_Slider10 I  id 5 bands 0..9, whole dB (x 65536 in the driver)
//   Enable_SMART_VOLUME_GFX I  id 8, the 4-byte value
//   Enable_BM_GFX           I  id 7 channel 8 item 0, value 0 (mode)
//   BM_Slider_Frequency     I  id 7 channel 8 item 0, value 1 (Hz)
//   BM_Slider_BassLevel     I  id 7 channel 8 item 0, value 2: gain = level - 12 dB
//   BM_LargeSpeaker         I  id 7 item 0 of channels 0, 1, 2, 4, 5, 6, 7 as
//                              the mask bits 1, 2, 4, 0x10, 0x20, 0x200, 0x400
//   Enable_SS_LFX           I  id 6 speaker 8 item 3
//   SS_<ch>_ANGLE, SS_<ch>_DIST  I  id 6 item 0 of the speaker of <ch> (C 2,
//                              LF 0, RF 1, LB 6, RB 7, LS 4, RS 5, LFE 3):
//                              placed at (d sin a, 0, d cos a) for angle a
//                              (degrees) and d = 3/7 x 10^(-L/20), L the
//                              level of distance n (GetSpeakerShiftVolumeLevel);
//                              angle and distance are kept in the store
//   Enable_DHDVS_LFX        I  id 13 enable; the room follows the three below
//   DHDVS_USEDH, DH_Mode, DVS_Mode  I  store values beside id 13: room =
//                              1 + DH_Mode with DHDVS_USEDH 1, else 5 + DVS_Mode
//   Enable_PLIIX_LFX, PLIIX_MODE, PLIIX_SLIDER_DIMENSION,
//   PLIIX_SLIDER_CENTERWIDTH, PLIIX_PANORAMA
//                           I  id 14 words 0 to 4 (mode 1 -> driver 2, 0 -> 3)
//   Enable_NEOPC_LFX, NEOPC_MODE, NEOPC_SLIDER_CENTERGAIN, NEOPC_SLIDER_DIMENSION
//                           I  id 15 words 0, 1, 2, 3 (mode 1 -> 2, 0 -> 1;
//                              centre gain / 10 as a float)
//   Enable_TERVIK_HPSPK_LFX, TERVIK_HPSPK_USEHP, TERVIK_HPSPK_ROOMSIZE,
//   TERVIK_HPSPK_SPKANGLE, TERVIK_HPSPK_SFX
//                           I  id 17 fields 0, 1, 3, 4, 5
//   TERVIK_HPSPK_MODE       I  id 17 fields 6 and 7 (both written, 6 read)
//   Enable_KEYSHIFT_GFX, KEYSHIFT_LEVEL, Enable_VOCALCANCEL_GFX, VOCALCANCEL_LEVEL
//                           I  id 16 items 1 to 4; item 0 follows: 1 while
//                              either switch is on
//   Enable_MICECHO          I  id 9 item 2 (mode 0 when switched on)
//   MICECHO_Level           I  id 9 item 3, whole dB (x 65536 in the driver)
//   Enable_MAGICVOICE       I  id 9 item 5 (mode 1 when switched on)
//   MagicVoice_Selection    I  id 9 item 4, 0..3
//                              (item 0, the effect switch, follows: 1 while
//                              echo or magic voice is on)
//   Enable_ENC_LFX, Enable_MICARRAY_LFX, Enable_NOISEREDUCTION_LFX
//                           I  ids 12, 18, 19
//   Enable_VOICECLARITY_LFX, VOICECLARITY_LEVEL, VOICECLARITY_NOISESUPP_LEVEL
//                           I  id 3001 fields 0, 1, 2
//   Enable_VIRTUALBASS_LFX, VIRTUALBASS_Mode, VIRTUALBASS_Level,
//   VIRTUALBASS_CutOffFrequency   I  id 3002 fields 0 to 3
//   Enable_ADAPTIVEVOLUME_GFX, ADAPTIVEVOLUME_MODE, ADAPTIVEVOLUME_LEVEL
//                           I  id 3003 fields 0, 1, 2
//   Enable_AUDIOBRILLIANT_LFX, AUDIOBRILLIANT_LEVEL   I  id 3004 fields 0, 1
//   Enable_DHV2_LFX         I  id 20, the 4-byte value: the headphone
//                              processor's switch (HeadphoneProcessorProperty.h)
//
// The service's endpoint store (no driver field; a value never written
// answers 0x80070490, not 0):
//   Enable_SURRSENS_LFX, Enable_SURRSENS_USEHP, SURRSENS_CONTENTTYPE,
//   SURRSENS_EXPFACTOR, SURRSENS_SPEAKERANGLE, SURRSENS_MIXLFE,
//   ENABLE_SURRSENS_DIALOGCLARITY, SURRSENS_DIALOGCLARITY_GAIN,
//   Enable_AEC_LFX, GFSControl, EXControl      I
//   DolbyDigitalLiveControl, DTSInteractiveControl  I  0 only (1 is refused:
//                              the device has no encoder)
//
// Computed by the library:
//   DefaultDeviceControl    I  1 when the endpoint is the default of its flow
//                              for the role in extra (0 console, 1
//                              multimedia, 2 communications); SET 1 makes it so
//   GetSpeakerShiftVolumeLevel   I  extra {28, distance n}, n 19..50:
//                              round(4 - 17 ln(n / 19) / ln(50 / 19)) dB
//   GetSpeakerShiftDistanceByDB  I  extra {28, level}: the inverse, rounded
//                              and clamped to 19..50
//   IsSupportDolbyDigitalLive, IsSupportDTSInteractive   I  0
//   IsSupportZorvelSurround71    I  capability word 0 bit 5 or 6
//   GetDeviceID             T  the instance id in lower case (any state)
//   GetAudioCodecName       T  the USB product string
//   GetFirmwareVer          T  bcdDevice as "x.yy"
//   GetDriverVer            T  the installed driver's version text
//   GetDirectXVer           T  "4.09.00.0904", for any key (all-zero included)
//   GetDeviceFriendlyName   T  "<kind> (<product>)" (any state)
#pragma once

#include "simlink/Records.h"

#include <cstdint>

namespace kx::orvancfg {

class EndpointLink;

// How a property's value reads in a SET and answers a GET.
enum class ValueType : uint8_t {
    Integer,  // a 32-bit integer, answered "%d"
    Float,    // a 32-bit float, answered "%.9g"
    Text,     // UTF-16 text
    Record,   // a record of 32-bit integers (DevFormatControl), answered as text
};

inline constexpr uint32_t kPanelBufferBytes = 1024;
inline constexpr uint32_t kMaxTextAnswerUnits = 255;
inline constexpr uint32_t kMaxNameUnits = 255;

// Runs one GET or SET of a named property on an endpoint; `value` and
// `extra` are the caller's 1024-byte buffers (either may be null).
// Returns 0 or one of the HRESULTs of OrvancfgApi.h.
uint32_t RunProperty(EndpointLink& link, const char16_t* name, uint8_t* value, const uint8_t* extra, bool set);

// The name is one of the table's.
bool IsPropertyName(const char16_t* name);
bool PropertyTypeOf(const char16_t* name, ValueType* type);
// The range a SET of the name's integer or float value must lie in (the
// check every SET passes before its handler); false for a name of no row
// and for a row that checks no range there (the handler or the node does).
bool PropertyRangeOf(const char16_t* name, double* low, double* high);

// Rows the all-zero key may use (no endpoint needed).
bool NeedsNoEndpoint(const char16_t* name);

}  // namespace kx::orvancfg
