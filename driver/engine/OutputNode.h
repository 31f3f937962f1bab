// COutputNode: turns the reverb send into wet signal. It pulls stereo from
// its source (the reverb mixer, or a microphone's send node), collects it
// into blocks of B frames, runs one processor block at a time and hands out
// four wet channels (front left, front right, rear left, rear right).
//
// Joined to the main mixer the wet channels are scaled by the engine's
// front and rear reverb levels and added to the reader's buffers; an
// external node (a microphone's) delivers them unscaled as 32-bit integers.
// Reads are at most one mixer frame long (rate x 128 / 44100 up to 44.1 kHz,
// rate x 256 / 48000 above; longer ones are refused, nothing is touched).
// B-frame reads lag the send by B / 2 frames plus the processor's delays;
// reads of other lengths may lag up to B more.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"

class CEngineParameters;
class CMixerNode;
class CReverbProcessor;

class COutputNode : public IAudioNode, public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    COutputNode();
    ~COutputNode() override;

    // B = rate x 128 / 44100. Not external: joins `mainMixer` on the row of
    // `rate`. E_OUTOFMEMORY, E_FAIL (processor Init), or the join's or the
    // source connection's result.
    HRESULT Init(CEngineParameters* params, CMixerNode* mainMixer, CReverbProcessor* processor,
                 IAudioNodeOutput* source, ULONG rate, LONG external);

    // IAudioNode
    STDMETHODIMP Start() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP Process() override { return S_OK; }
    STDMETHODIMP SetFrequency(ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP SetGainPair(const LONG*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP GetState(AUDIO_NODE_STATE*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP SetLatency(ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Hold() override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP Unhold(IAudioNode*) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP_(LONG) Render(ULONG) override { return 0; }

    // IAudioNodeOutput
    STDMETHODIMP SetSink(IAudioNode* node) override;
    STDMETHODIMP ReadStereo(float*, float*) override { return STATUS_NOT_IMPLEMENTED; }
    // A stereo reader: the front pair only.
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& front, ULONG count, ULONG skip) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& front, const AUDIO_PAIR& rear, ULONG count, ULONG skip) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames,
                   ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG pass) override;
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }

    // Frees the processor's buffers and forgets it (the owner then deletes
    // it while readers may still hold the node); reads deliver silence.
    VOID DetachProcessor();

    // External form: writes the four wet channels as truncated integers.
    LONG ReadExternal(LONG* frontL, LONG* frontR, LONG* rearL, LONG* rearR, ULONG count);

    ULONG BlockFrames() const { return m_Block; }
    ULONG Capacity() const { return m_Capacity; }
    ULONG MaxRead() const { return m_MaxRead; }
    LONG Tail() const { return m_Tail; }
    LONG Running() const { return m_Running; }
    float FrontGain() const { return m_FrontGain; }
    float RearGain() const { return m_RearGain; }

private:
    // Steps shared by both read forms: pull, process, return the wet buffers.
    bool Collect(ULONG count);
    LONG ReadWet(const AUDIO_PAIR& front, const AUDIO_PAIR* rear, ULONG count, ULONG skip);
    VOID Consume(ULONG count);

    IAudioNodeOutput* m_Source = nullptr;
    ULONG m_Block = 0;
    float m_FrontGain = 1.0f;
    float m_RearGain = 1.0f;
    IAudioNode* m_Attached = nullptr;
    float* m_Buffers = nullptr;
    float* m_InLeft = nullptr;
    float* m_InRight = nullptr;
    float* m_Wet[4] = {};
    ULONG m_Capacity = 0;
    ULONG m_MaxRead = 0;
    ULONG m_InputFill = 0;
    ULONG m_WetFill = 0;
    LONG m_Running = 0;
    LONG m_Tail = 0;
    LONG m_External = 0;
    CReverbProcessor* m_Processor = nullptr;
    CEngineParameters* m_Params = nullptr;
};
