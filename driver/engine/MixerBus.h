// CMixerBus: one channel pair of one rate row of a mixer.
//
// Each channel keeps kBusHistory samples of earlier passes in front of the
// current pass, so converters and downstream filters can look back. The
// column-0 bus of a row knows the row's other columns (its sub-buses) and
// the row's input list of connections. Buses of 44.1 and 48 kHz rows also
// hold the output of their polyphase converter.
#pragma once

#include "AudioNode.h"
#include "EngineAlloc.h"
#include "RateConverter.h"

class CEngineParameters;
class CNodeConnection;

inline constexpr ULONG kBusColumns = 4;
inline constexpr ULONG kConverterCapacity = 256;
inline constexpr ULONG kRampLength = 128;

// Pass mode bits.
inline constexpr ULONG kPassReset = 0x1;
inline constexpr ULONG kPassSubmix = 0x2;
inline constexpr ULONG kPassFirst = 0x4;
inline constexpr ULONG kPassLate = 0x8;

class CMixerBus {
public:
    CMixerBus(CEngineParameters* params, ULONG role, ULONG rate);
    ~CMixerBus();
    CMixerBus(const CMixerBus&) = delete;
    CMixerBus& operator=(const CMixerBus&) = delete;

    static void* operator new(SIZE_T bytes) noexcept { return EngineAlloc(bytes); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    // Allocates the sample buffer; sub-buses (columns 1..3, null when absent)
    // for a column-0 bus. E_OUTOFMEMORY.
    HRESULT Init(CMixerBus* const* subBuses);

    // Frames per pass this bus can hold.
    static ULONG CapacityForRate(ULONG rate);

    // One pass of the row (column 0 only): stores the frames, clears the
    // valid flags (kPassReset), pulls the inputs that the mode selects.
    VOID Pass(ULONG mode, ULONG frames);

    // Cross-feed.
    VOID SetCrossfeedEnable(ULONG speakerConfig);
    VOID Prepare();
    VOID Reset();
    VOID ProcessCrossfeed();
    const float* UpRamp() const { return m_UpRamp; }
    const float* DownRamp() const { return m_DownRamp; }
    ULONG Status() const { return m_Status; }

    // Output side: activity bookkeeping then copy or add the pass into the
    // pair, at most `limit` frames when limit is non-zero; the frames given.
    LONG ReadInto(const AUDIO_PAIR& pair, ULONG limit = 0);
    // Copies `count` samples of each channel, zeros when inactive.
    VOID Fetch(float* left, float* right, ULONG count);
    // Forgets the read-side activity of the sub-buses (a fetch of column 0).
    VOID ResetSubReadState();

    // Moves the last kBusHistory samples of the pass into the history.
    VOID AdvanceHistory();
    // Zeroes the history when the bus was silent (so no stale samples leak).
    VOID ClearHistory();

    // Input list (newest first).
    VOID LinkInput(CNodeConnection* connection);
    VOID UnlinkInput(CNodeConnection* connection);
    ULONG InputCount() const { return m_InputCount; }

    float* Left() const { return m_Left; }
    float* Right() const { return m_Right; }
    ULONG Rate() const { return m_Rate; }
    ULONG Capacity() const { return m_Capacity; }
    ULONG Frames() const { return m_Frames; }
    VOID SetFrames(ULONG frames) { m_Frames = frames < m_Capacity ? frames : m_Capacity; }
    CMixerBus* Sub(ULONG column) const { return column >= 1 && column < kBusColumns ? m_Sub[column - 1] : nullptr; }
    BOOLEAN CrossfeedEnabled() const { return m_CrossfeedEnable; }

    LONG m_Valid;
    // Converter state (44.1 and 48 kHz rows).
    POLYPHASE_POSITION m_ConvPosition;
    ULONG m_ConvHeld;
    float* m_ConvOut[2];
    // Every sample of m_ConvOut is zero (a silent row only keeps time).
    BOOLEAN m_ConvQuiet;
    BOOLEAN m_HistoryLive;
    // Zeroes m_ConvOut and marks it quiet.
    VOID QuietConverter();

private:
    VOID PullInputs(ULONG passArgument, LONG lateFilter, LONG wideFilter);
    VOID ReadBookkeeping();

    CEngineParameters* m_Params;
    ULONG m_Role;
    ULONG m_Rate;
    ULONG m_Capacity;
    ULONG m_Frames;
    CMixerBus* m_Sub[kBusColumns - 1];
    float* m_Buffer;
    SIZE_T m_BufferFloats;
    float* m_Left;
    float* m_Right;
    LONG m_ReadActive;  // active at the previous read
    BOOLEAN m_ResetDone;
    BOOLEAN m_CrossfeedEnable;
    ULONG m_Status;
    // Cross-feed state.
    ULONG m_Delay;
    float m_FeedA;
    float m_DampB;
    ULONG m_Index;
    float m_DelayLeft[20];
    float m_DelayRight[20];
    float m_StateLeft;
    float m_StateRight;
    float m_Gain;
    float* m_SavedLeft;
    float* m_SavedRight;
    float m_UpRamp[kRampLength];
    float m_DownRamp[kRampLength];
    // Inputs.
    CNodeConnection* m_Newest;
    CNodeConnection* m_Cursor;
    ULONG m_InputCount;
};
