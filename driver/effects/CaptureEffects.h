// The effect property objects of a capture stream: made by the capture
// endpoint from the rows of the property table that its capability record
// selects, listed in the wave miniport, and run by the endpoint over every
// captured block of interleaved 16-bit stereo in processing order (the
// microphone array first, then the microphone effect).
#pragma once

#include "AudioHalInterface.h"
#include "EffectPropertyTable.h"

inline constexpr ULONG kCaptureEffectSlots = 2;

// The objects in processing order, one reference each (besides the list's),
// with the list id of each.
struct CAPTURE_EFFECTS {
    IEffectProperty* Objects[kCaptureEffectSlots];
    ULONG ListIds[kCaptureEffectSlots];
    ULONG Count;
};

// Makes and lists the capture objects the stream's record selects. Any
// failure releases what was made and answers it (the list is emptied); a
// STATUS_DEVICE_POWER_FAILURE of the capability query is the result when
// everything else succeeds. PASSIVE_LEVEL.
NTSTATUS CreateCaptureEffectProperties(IEffectPropertyList* list, IAudioHal* hal, IStreamEngine* stream,
                                       ULONG streamIndex, IStreamManager* engine, CAPTURE_EFFECTS* effects);
VOID ReleaseCaptureEffects(CAPTURE_EFFECTS* effects);
// Every object's ProcessCapture in turn, in place. The microphone array's
// voice engine takes 48 kHz stereo only (voiceEngineFormat); the
// microphone effect takes any rate.
VOID ProcessCaptureEffects(const CAPTURE_EFFECTS& effects, SHORT* frames, ULONG count, BOOLEAN voiceEngineFormat);
