// CMicEffect: the echo of the microphone objects. Both channels are summed
// to mono and sent through the damped echo line; the echoed mono signal is
// one source of a private instance of the engine's environmental reverb,
// which renders it to two stereo pairs; those, a second echo tap and (with
// the dry mix) the input make the output.
//
//   left, right --(l + r) / 2--> echo line --main--> send node --> output node --> pair 1, pair 2
//                                    '--second tap--> tap
//   out = sat((pair 1 + pair 2 + tap + in) x 7 / 8)   with the dry mix (tap at the echo delay)
//   out = sat(pair 1 + pair 2 + tap)                  without (tap 2860 samples after the write)
//
// The reverb instance: a listener bound to a processor, a source feeding a
// send node (44.1 kHz, 128 frames, one channel) and an external output
// node that renders the processor's four wet channels as integers. Its
// environment is the published I3DL2 default (silent) until
// SetReverbParameters gives one. Everything runs in 128-frame blocks in the
// caller's context; only Init allocates.
#pragma once

#include "EchoLine.h"
#include "ReverbEnvironment.h"

class CEngineParameters;
class COutputNode;
class CReverbListener;
class CReverbProcessor;
class CReverbSource;
class CSourceFilterNode;

inline constexpr ULONG kMicEffectFrames = 128;
inline constexpr ULONG kMicEchoUnity = 0x4000;  // echo level of unity gain
inline constexpr ULONG kMicEchoMaximum = 0xFFFF;
// The second tap's offset (in steps of 44 samples) without the dry mix.
inline constexpr ULONG kMicEchoDrylessTapSteps = 65;

// The echo's reverb parameters: the I3DL2 listener record (48 bytes).
typedef I3DL2_LISTENER_RECORD ECHO_REVERB_PARAMS;

// The karaoke room: what the microphone-effect property gives the voice
// changer's echo, and the microphone effect node's karaoke record.
inline constexpr ECHO_REVERB_PARAMS kKaraokeEchoRoom = {-1000, -300, 0.0f,  2.0f,   0.59f,  -1219,
                                                        0.007f, 441,  0.011f, 20.0f, 100.0f, 5000.0f};

class CMicEffect : public CEngineObject {
public:
    CMicEffect();
    ~CMicEffect();
    CMicEffect(const CMicEffect&) = delete;
    CMicEffect& operator=(const CMicEffect&) = delete;

    // Builds the echo line and the reverb instance and takes the echo
    // level from the record (none: unity). E_OUTOFMEMORY when any part is
    // missing; what was made stays for FreeAll.
    HRESULT Init(CEngineParameters* params);
    VOID FreeAll();

    // 0..0xFFFF, 0x4000 unity: the level of the reverb source and an echo
    // mix of level x 0.4 / 0x4000 (kept when that would pass 2). E_FAIL
    // before Init.
    HRESULT SetEchoGain(ULONG level);
    VOID SetReverbParameters(const ECHO_REVERB_PARAMS* record);

    // One block of 128 frames in place; return 1 (0 before Init, data untouched).
    LONG ProcessInt16(SHORT* left, SHORT* right, BOOLEAN mixDry);
    LONG ProcessFloat(float* left, float* right, BOOLEAN mixDry);

    ULONG EchoLevel() const { return m_EchoLevel; }
    const CEchoLine* Echo() const { return m_Echo; }
    const CReverbListener* Listener() const { return m_Listener; }

private:
    // The echo's main output (in m_Mono) through the reverb into the pairs.
    VOID RenderReverb();

    CEngineParameters* m_Params;
    CEchoLine* m_Echo;
    COutputNode* m_Output;
    ULONG m_EchoLevel;
    CReverbListener* m_Listener;
    CReverbSource* m_Source;
    CSourceFilterNode* m_SendNode;
    PVOID m_Block;
    LONG* m_Pair1Left;
    LONG* m_Pair1Right;
    LONG* m_Pair2Left;
    LONG* m_Pair2Right;
    float* m_Mono;
    float* m_SecondTap;
    SHORT* m_Mono16;
    SHORT* m_SecondTap16;
    CReverbProcessor* m_Processor;
};
