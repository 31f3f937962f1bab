// The software controls of a render stream (by its device model's row,
// DeviceModels.h), threaded into the unit graph at the end of the stream's
// path, right before its output terminal (and the output-type selector in
// front of terminals that share one), so that the topology filter
// publishes them and their requests reach them, while a client walking
// the path from the stream meets the device's own controls first:
//
//   stream --> device units --> gain (kind 8) --> centre/LFE swap (kind 16,
//   from six channels) --> side/back swap (kind 16, eight channels) -->
//   output level (kind 18) --> [output type] --> output terminal
//
// Each control acts on the stream's own samples whatever its place in the
// graph (it is a processing node of the stream, StreamControlNode.h). They
// are driven by KSPROPERTY_AUDIO_DEV_SPECIFIC on their topology node: the
// gain per channel (LONG, 1/65536 dB), each swap as a ULONG 0/1 (the
// centre/LFE one first in node order), the output level as a ULONG mode
// 0..2; KSPROPSETID_NodeKind names the kind. The control panel's
// "Enable_SwapLfeCn_LFX" and "Enable_SwapSrBk_LFX" reach the engine's
// channel map instead (effect-control id 11, the stream's environment).
#pragma once

#include "UsbAudioFunction.h"

class CStreamEngine;

// Adds the controls the function's model gives a render stream of up to
// `channels` channels fed by `terminalNode`, persisted under the stream
// index `streamIndex`.
NTSTATUS AddRenderStreamControls(CUSBAudioFunction* function, CStreamEngine* stream, ULONG terminalNode,
                                 ULONG channels, ULONG streamIndex);
