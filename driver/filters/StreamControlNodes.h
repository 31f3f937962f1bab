// The software controls of a render stream, threaded into the unit graph
// right after the stream's terminal node, so that the topology filter
// publishes them and their requests reach them:
//
//   streaming terminal --> gain (kind 8) --> centre/LFE swap (kind 16, from
//   six channels) --> side/back swap (kind 16, eight channels) --> output
//   level (kind 18) --> the units the terminal fed before
//
// Each is also a processing node of the stream (StreamControlNode.h). The
// control panel's channel swaps ("Enable_SwapLfeCn_LFX",
// "Enable_SwapSrBk_LFX") are the two device switches in that order:
// KSPROPERTY_AUDIO_DEV_SPECIFIC on the node, a ULONG 0 or 1; the node kind
// of KSPROPSETID_NodeKind tells device switches apart from other nodes.
#pragma once

#include "UsbAudioFunction.h"

class CStreamEngine;

// Adds the controls of a render stream of up to `channels` channels fed by
// `terminalNode`, persisted under the stream index `streamIndex`.
NTSTATUS AddRenderStreamControls(CUSBAudioFunction* function, CStreamEngine* stream, ULONG terminalNode,
                                 ULONG channels, ULONG streamIndex);
