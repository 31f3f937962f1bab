// The property-set layer of a 3D voice: the DirectSound 3D buffer and
// listener sets, EAX 1.0 and 2.0, I3DL2, ZoomFX, the voice manager and the
// engine-info record, as the wave filter forwards them through
// IDsDriverPropertySet.
//
// One table lists every {set, id}: the value size it needs, get/set
// support and the reverb model it belongs to. A request is checked against
// its row before any handler runs (E_NOTIMPL for an unknown set or id or a
// verb the row lacks, E_INVALIDARG for a missing or short value), and every
// field is range-checked before it is stored (E_INVALIDARG, nothing stored).
//
//   set ─> pending record (3D buffer / listener, reverb listener / source)
//   frame update ─> C3DListener::Update, Update3D per voice, reverb listener
//                   apply ─> 3D node, send node, processor
#pragma once

#include "DsDriverPropertySet.h"
#include "VoicePropertyRecords.h"

class CStreamManager;
class CReverbListener;
class CReverbSource;

// What the properties of one voice reach.
struct VOICE_PROPERTY_TARGETS {
    CStreamManager* Manager;
    C3DListener* Listener;
    VOICE_3D_STATE* Buffer;
    CReverbListener* Reverb;  // null while the engine has no reverb branch
    CReverbSource* Source;    // null when the voice has no send
    ZOOMFX_BUFFER_RECORD* ZoomFx;
    ULONG* Priority;
    ULONG VoiceState;  // kVoiceState*
};

// The voice side of the layer.
class CVoicePropertyHost {
public:
    // The targets; with `reverbMode` non-zero (a set of that model) the
    // engine's reverb is first switched to that model when it runs another
    // application model or none. Runs under the engine's property lock.
    virtual HRESULT PropertyTargets(ULONG reverbMode, VOICE_PROPERTY_TARGETS* targets) = 0;

protected:
    ~CVoicePropertyHost() = default;
};

// Get writes the value and *returned (may be null) its size.
HRESULT VoicePropertyGet(CVoicePropertyHost* host, const DSPROPERTY* property, PVOID data, ULONG dataBytes,
                         PULONG returned);
HRESULT VoicePropertySet(CVoicePropertyHost* host, const DSPROPERTY* property, const VOID* data, ULONG dataBytes);
// KSPROPERTY_SUPPORT_GET / _SET of a set and id; E_NOTIMPL when not served.
HRESULT VoicePropertySupport(REFGUID set, ULONG id, PULONG support);
