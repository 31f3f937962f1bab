// CRoomConvolver: the convolution room virtualiser of the render chain.
//
//   FL+LFE, C, FR+LFE, SL, SR (2^-15)        5 inputs, 512-frame blocks
//     |  z = w (prev + i new), 512-point complex FFT per input
//     +--> early: X x E0 + X(-1 block) x E1 ----------------------+--> ear L, R
//     +--> send: sum of g_i X(-2 blocks) --> late delay line (12) |
//            late: slot(p) x L_p, p < partitions of the bin ------+
//   ear spectra --> FFT --> demodulated second half --> (L, R) x G
//
// A block is the 1024 samples [previous, current] of each input seen at the
// half-bin frequencies (2m - 1/2) / 1024: the modulation w_j = e^(i pi j /
// 1024) / sqrt(2) folds them into one 512-point complex FFT, a product of
// two such spectra is a negacyclic convolution of length 1024, and its
// second half is the exact linear convolution of the current block with a
// 512-tap partition. Each input has two early partitions of its own; the
// twelve late partitions of each ear are shared and fed by the inputs' send
// gains, two blocks late, so the late part starts 1024 samples after the
// direct sound. Rooms 0 and 4 are a plain 5-to-2 matrix instead.
//
// The output lags the input by 512 - count frames (the framing) and by
// nothing more: the transform adds no delay of its own.
//
// Every filter and history lives in the object, so any number of
// convolvers may run side by side (one per render chain). The filter
// spectra are built when a room is selected (Reload, and on the render
// thread after SetRoom), never per block; Process allocates nothing.
#pragma once

#include "EngineAlloc.h"
#include "FilterData.h"
#include "RoomRecord.h"

#include "dsp/Fft.h"

class CEngineParameters;

inline constexpr ULONG kRoomBlockFrames = kRoomPartitionTaps;

class CRoomConvolver {
public:
    static void* operator new(SIZE_T bytes) noexcept { return EngineAlloc(bytes); }
    static void operator delete(void* p) noexcept { EngineFree(p); }

    // Binds the context's table (kept by the context) and the settings
    // record the switches and the gain flag are read from.
    CRoomConvolver(const FILTER_DATA_TABLE* table, CEngineParameters* settings);
    ~CRoomConvolver();
    CRoomConvolver(const CRoomConvolver&) = delete;
    CRoomConvolver& operator=(const CRoomConvolver&) = delete;

    // The 512-point complex FFT and its work buffer; 1 on success.
    ULONG InitFft();
    VOID FreeFft();
    // Copies the table, clears every history and selects room 1 at 48 kHz.
    // 0 when the table is empty, a room record is shorter than its label
    // says, or no record serves room 1 at 48 kHz.
    ULONG Reload();
    // Takes effect at the start of the next Process: the table is read
    // again and the room selected at the rate. Any thread; returns 1.
    ULONG SetRoom(ULONG room, ULONG rate);
    // Loads the first record of the room at the rate (or at every rate);
    // 0 when none matches, and the spectra in use stay.
    ULONG SelectRoom(ULONG room, ULONG rate);
    // One chain block: channels in engine order; the ears go to entries 0
    // and 1 of outChannels, `count` frames late by 512 - count. Nothing
    // happens while the room switch of the output is off, or when count
    // does not divide 512.
    VOID Process(float* const* channels, float* const* outChannels, ULONG count);
    // The chain skipped this block: the next one starts with silent histories.
    VOID Suspend() { m_Suspended = TRUE; }

    // Views for the chain and tests.
    UCHAR Mode() const { return m_Mode; }
    BOOLEAN IsMatrix() const { return m_Mode == kRoomMatrixPlain || m_Mode == kRoomMatrixSpeakers; }
    ULONG Room() const { return m_LoadedRoom; }
    ULONG Rate() const { return m_LoadedRate; }

private:
    // The (rate, room) of a record; not Valid for a record that is no room.
    struct INDEX_ENTRY {
        ULONG Rate;
        ULONG Room;
        BOOLEAN Valid;
        BOOLEAN EveryRate;
    };

    BOOLEAN SwitchOn() const;
    ULONG ReloadTable();
    VOID ClearHistories();
    VOID DecodePartition(CTapReader* reader, kx::dsp::Complex* spectrum);
    VOID ProcessBlock();
    VOID MixMatrix();
    VOID Convolve();
    VOID AddLatePart();
    VOID Demodulate(ULONG ear);

    const FILTER_DATA_TABLE* m_Context;
    CEngineParameters* m_Settings;
    FILTER_DATA_TABLE m_Table;
    INDEX_ENTRY m_Index[kFilterRecordCount];
    kx::dsp::FftSetup* m_Fft;
    void* m_FftWork;

    ULONG m_Fill;
    ULONG volatile m_RequestedRoom;
    ULONG volatile m_RequestedRate;
    LONG volatile m_ReloadPending;
    BOOLEAN m_Suspended;
    UCHAR m_Mode;
    UCHAR m_Flags;
    ULONG m_LoadedRoom;
    ULONG m_LoadedRate;
    ULONG m_EarlySlot;
    ULONG m_LateSlot;

    float m_SendGain[kRoomInputs];
    float m_MatrixGain[kRoomInputs][kRoomEars];
    // Bins [0, n) and [512 - n, 512) of late partition p, n = m_LateBins[p].
    ULONG m_LateBins[kRoomLatePartitions];
    // Modulation: cos and sin of pi j / 1024, over sqrt(2).
    float m_Cos[kRoomBlockFrames];
    float m_Sin[kRoomBlockFrames];

    float m_Input[kRoomBlockFrames][kRoomInputs];
    float m_Output[kRoomBlockFrames][kRoomEars];
    float m_Previous[kRoomInputs][kRoomBlockFrames];
    kx::dsp::Complex m_Scratch[kRoomBlockFrames];
    kx::dsp::Complex m_Spectrum[kRoomBlockFrames];
    kx::dsp::Complex m_Accumulator[kRoomEars][kRoomBlockFrames];
    kx::dsp::Complex m_Send[kRoomBlockFrames];
    kx::dsp::Complex m_Early[kRoomInputs][kRoomEars][kRoomEarlyPartitions][kRoomBlockFrames];
    kx::dsp::Complex m_EarlyDelay[kRoomInputs][2][kRoomBlockFrames];
    kx::dsp::Complex m_Late[kRoomEars][kRoomLatePartitions][kRoomBlockFrames];
    kx::dsp::Complex m_LateDelay[kRoomLatePartitions][kRoomBlockFrames];
};
