// CSourceFilterNode: a voice's send into the reverb. Each block the voice
// hands it the dry signal: the direct filter (obstruction / occlusion HF
// loss) runs on it in place and a room copy, through the room filter, is
// kept; readers (the reverb mixer) pull the room copy panned into two or
// four channels by the source's direction and pan pair, scaled by the room
// gain, cross-faded when the gain or the reader's layout changes.
#pragma once

#include "AudioNode.h"
#include "EngineUnknown.h"

struct SOURCE_FILTER {
    float A;       // pole (mode 3)
    float G;       // gain
    float* State;  // one float per channel
    ULONG Mode;    // 0 pass, 1 silence, 2 gain only, 3 one-pole low-pass
};

inline constexpr ULONG kSendDataReady = 0x1;
inline constexpr ULONG kSendRunning = 0x2;
inline constexpr ULONG kSendLastTwo = 0x4;
inline constexpr ULONG kSendLastFour = 0x8;
inline constexpr ULONG kSendGainChanged = 0x10;
inline constexpr ULONG kSendPanChanged = 0x20;

class CSourceFilterNode : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    CSourceFilterNode();
    ~CSourceFilterNode() override;

    // 1, or 0 when memory runs out. channels: 1 or 2.
    virtual LONG Init(ULONG rate, ULONG block, ULONG channels);
    // Clears state, flags, attached node and direction; returns AddRef's result.
    virtual ULONG Reset();
    virtual VOID SendMono(float* dry, ULONG frames);
    virtual VOID SendStereo(float* dry, ULONG frames);
    virtual VOID ComputePan2();
    virtual VOID ComputePan4();
    // kind 0 steady, 1 fade out, 2 fade in.
    virtual VOID PanKernel(ULONG kind, float* out, ULONG channelIndex, ULONG frames, LONG accumulate);
    virtual VOID Free();
    virtual LONG SetAux1(float value);
    virtual LONG SetAux2(float value);
    virtual VOID SetAux3(float) {}
    virtual VOID SetAux4(float) {}
    virtual VOID SetSecondRoomGain(float) {}
    virtual VOID SetDirectHF(LONG level, float hfReference);
    virtual VOID SetRoomHF(LONG level, float hfReference);
    virtual VOID SetPan(LONG left, LONG right);
    virtual VOID SetRoomGain(float gain, const float* direction);

    VOID Start();
    VOID Stop();
    // SendMono for one channel, SendStereo for two; then data ready.
    VOID Send(float* dry, ULONG frames);

    // IAudioNodeOutput
    STDMETHODIMP SetSink(IAudioNode* sink) override;
    STDMETHODIMP ReadStereo(float* left, float* right) override;
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG pass) override;
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG,
                  ULONG) override
    {
        return STATUS_NOT_IMPLEMENTED;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return STATUS_NOT_IMPLEMENTED; }

    ULONG Flags() const { return m_Flags; }
    float RoomGain() const { return m_RoomGain; }
    float PanGain(ULONG i) const { return i < 4 ? m_PanGains[i] : 0.0f; }
    const SOURCE_FILTER& DirectFilter() const { return *m_Direct; }
    const SOURCE_FILTER& RoomFilter() const { return *m_Room; }
    const float* RoomBuffer() const { return m_RoomBuffer; }
    ULONG Block() const { return m_Block; }

    // The one-pole design: a low-pass whose response at `hfReference` is
    // the HF level.
    static VOID DesignHF(SOURCE_FILTER* filter, LONG level, float hfReference, ULONG rate);

protected:
    VOID ReadTwo(float* left, float* right, LONG* valid, ULONG frames);
    VOID ReadFour(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames);
    static VOID ApplyFilter(SOURCE_FILTER* f, const float* in, float* out, ULONG frames, ULONG stride,
                            ULONG channel);

    ULONG m_Rate = 0;
    ULONG m_Block = 0;
    ULONG m_Channels = 0;
    float* m_RoomBuffer = nullptr;
    PVOID m_Records = nullptr;
    float m_RoomGain = 0.0f;
    const float* m_DirectionVector = nullptr;
    LONG m_Pan[2] = {0x7FFF, 0x7FFF};
    ULONG m_Flags = 0;
    IAudioNode* m_Attached = nullptr;
    SOURCE_FILTER* m_Direct = nullptr;
    SOURCE_FILTER* m_Room = nullptr;
    float* m_PanGains = nullptr;
    float m_Aux[2] = {};
};
