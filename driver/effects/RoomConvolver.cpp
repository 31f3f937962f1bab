/*
 * Renders five speaker channels to two ears, by partitioned convolution with a room's taps or, for
 * matrix rooms, by plain gains. Process collects input until a block is full, ProcessBlock then
 * fills m_Output, and each call plays the matching stretch of it. Convolve applies the early taps
 * per input and builds one summed send, which AddLatePart convolves with the tail; both add into
 * m_Accumulator, and Demodulate turns that back into samples. InitFft has to come before Reload,
 * and SetRoom only posts a request that a later Process call carries out.
 */
#include "RoomConvolver.h"

#include "ChainStages.h"
#include "EngineParameters.h"
#include "RoomRecord.h"

#include "dsp/Memory.h"

#include <cmath>
#include <cstring>

using kx::dsp::Complex;

namespace {

// Both the partition length and the transform size. It has to stay 512: CreateFft is given 9 for
// 2^9 points, the modulation tables are built on 1024, and Demodulate wraps its index with N - 1.
constexpr ULONG N = kRoomBlockFrames;
constexpr ULONG kDefaultRoom = 1;
constexpr ULONG kDefaultRate = 48000;
constexpr float kInputScale = 1.0f / 32768.0f;
// Output scale with and without the settings record's gain flag.
constexpr float kOutputScale = 32768.0f;
constexpr float kBoostedOutputScale = 65536.0f;
// sqrt(2) / 256: the two modulations (1/2) and the 512-point transform
// (512 / 2 of the 1024 real samples) cancel, so a spectrum product is the
// plain convolution of the taps.
constexpr float kTapScale = 0.0055242716f;

VOID ClearSpectrum(Complex* spectrum, ULONG count)
{
    memset(spectrum, 0, count * sizeof(Complex));
}

}  // namespace

CRoomConvolver::CRoomConvolver(const FILTER_DATA_TABLE* table, CEngineParameters* settings)
    : m_Context(table), m_Settings(settings), m_Table{}, m_Index{}, m_Fft(nullptr), m_FftWork(nullptr), m_Fill(0),
      m_RequestedRoom(kDefaultRoom), m_RequestedRate(kDefaultRate), m_ReloadPending(0), m_Suspended(FALSE),
      m_Mode(0), m_Flags(0), m_LoadedRoom(0), m_LoadedRate(0), m_EarlySlot(0), m_LateSlot(0), m_SendGain{},
      m_MatrixGain{}, m_LateBins{}
{
    // The tables hold exp(i pi j / 1024) / sqrt(2). Three such factors apply, on input, taps and
    // output, and the unscaled transform pair gains 512: 512 / 2.828 * 0.0055242716 = 1.
    for (ULONG j = 0; j < N; ++j) {
        m_Cos[j] = static_cast<float>(std::cos(M_PI * j / 1024.0) / std::sqrt(2.0));
        m_Sin[j] = static_cast<float>(std::sin(M_PI * j / 1024.0) / std::sqrt(2.0));
    }
    ClearHistories();
    ClearSpectrum(&m_Early[0][0][0][0], sizeof(m_Early) / sizeof(Complex));
    ClearSpectrum(&m_Late[0][0][0], sizeof(m_Late) / sizeof(Complex));
}

CRoomConvolver::~CRoomConvolver()
{
    FreeFft();
}

// A failed work allocation drops the transform as well, so a non-null m_Fft means that both exist.
ULONG CRoomConvolver::InitFft()
{
    FreeFft();
    if (!kx::dsp::Succeeded(kx::dsp::CreateFft(9, kx::dsp::FftScale::None, &m_Fft)))
        return 0;
    m_FftWork = kx::dsp::Malloc(kx::dsp::FftWorkBytes(m_Fft));
    if (!m_FftWork) {
        FreeFft();
        return 0;
    }
    return 1;
}

VOID CRoomConvolver::FreeFft()
{
    kx::dsp::Free(m_FftWork);
    kx::dsp::DestroyFft(m_Fft);
    m_FftWork = nullptr;
    m_Fft = nullptr;
}

// --- rooms ---------------------------------------------------------------------

ULONG CRoomConvolver::Reload()
{
    if (!ReloadTable() || !SelectRoom(kDefaultRoom, kDefaultRate))
        return 0;
    InterlockedExchange(&m_ReloadPending, 0);
    return 1;
}

ULONG CRoomConvolver::ReloadTable()
{
    memset(m_Index, 0, sizeof(m_Index));
    if (!m_Fft || !CopyFilterData(m_Context, &m_Table))
        return 0;
    for (ULONG r = 0; r < kFilterRecordCount; ++r) {
        const UCHAR* bytes = m_Table.Records[r];
        if (!bytes || bytes[0] != kRoomRecordType)
            continue;  // not a room record: no entry
        CRoomRecord record;
        if (!record.Bind(bytes))
            return 0;
        if (!record.IsRoom())
            continue;
        m_Index[r] = {record.Rate(), record.Room(), TRUE, record.EveryRate()};
    }
    ClearHistories();
    return 1;
}

// Leaves the running filters alone. Room and rate are stored before the interlocked exchange, so a
// Process call that sees the flag also sees the values.
ULONG CRoomConvolver::SetRoom(ULONG room, ULONG rate)
{
    m_RequestedRoom = room;
    m_RequestedRate = rate;
    InterlockedExchange(&m_ReloadPending, 1);
    return 1;
}

// The lowest matching record wins, even an every-rate record placed before an exact one. On
// failure it returns before writing anything, and the loaded room stays in use.
ULONG CRoomConvolver::SelectRoom(ULONG room, ULONG rate)
{
    ULONG found = kFilterRecordCount;
    for (ULONG r = 0; r < kFilterRecordCount && found == kFilterRecordCount; ++r)
        if (m_Index[r].Valid && m_Index[r].Room == room && (m_Index[r].EveryRate || m_Index[r].Rate == rate))
            found = r;
    CRoomRecord record;
    if (found == kFilterRecordCount || !m_Fft || !record.Bind(m_Table.Records[found]))
        return 0;
    for (ULONG i = 0; i < kRoomInputs; ++i) {
        m_SendGain[i] = record.SendGain(i);
        for (ULONG ear = 0; ear < kRoomEars; ++ear)
            m_MatrixGain[i][ear] = record.MatrixGain(i, ear);
    }
    m_Mode = record.Room();
    m_Flags = record.Flags();
    // Bin k (lower half) takes its first count_k late partitions, count_k
    // being the number of coverage counts above k: so partition p serves
    // the bins below the p-th largest count, mirrored into the upper half.
    for (ULONG p = 0; p < kRoomLatePartitions; ++p) {
        const ULONG c = record.Coverage(p);
        m_LateBins[p] = c < kRoomCoverageMax ? c : kRoomCoverageMax;
    }
    // Insertion sort, largest first: counts 10, 30, 20 become 30, 20, 10, and bin 15 then uses the
    // first two partitions. AddLatePart relies on this order to stop at the first zero.
    for (ULONG p = 1; p < kRoomLatePartitions; ++p)
        for (ULONG q = p; q > 0 && m_LateBins[q - 1] < m_LateBins[q]; --q) {
            const ULONG t = m_LateBins[q - 1];
            m_LateBins[q - 1] = m_LateBins[q];
            m_LateBins[q] = t;
        }
    // ReadPartition takes no position, so the order of these calls decides which taps land where:
    // late before early, and no read for a part whose flag is unset.
    CTapReader reader(record);
    for (ULONG ear = 0; ear < kRoomEars; ++ear)
        for (ULONG p = 0; p < kRoomLatePartitions; ++p)
            if (m_Flags & kRoomHasLate)
                DecodePartition(&reader, m_Late[ear][p]);
            else
                ClearSpectrum(m_Late[ear][p], N);
    for (ULONG i = 0; i < kRoomInputs; ++i)
        for (ULONG ear = 0; ear < kRoomEars; ++ear)
            for (ULONG p = 0; p < kRoomEarlyPartitions; ++p)
                if (m_Flags & kRoomInputFlags[i])
                    DecodePartition(&reader, m_Early[i][ear][p]);
                else
                    ClearSpectrum(m_Early[i][ear][p], N);
    m_LoadedRoom = room;
    m_LoadedRate = rate;
    return 1;
}

// The taps fill only the first half of the 1024 samples, so no imaginary part enters before the
// modulation. m_Scratch is shared with Convolve and Demodulate; a room must not be loaded while a
// block is processed.
VOID CRoomConvolver::DecodePartition(CTapReader* reader, Complex* spectrum)
{
    float taps[N];
    reader->ReadPartition(taps);
    for (ULONG j = 0; j < N; ++j) {
        const float t = taps[j] * kTapScale;
        m_Scratch[j] = {t * m_Cos[j], t * m_Sin[j]};
    }
    kx::dsp::FftForward(m_Fft, m_Scratch, spectrum, m_FftWork);
}

VOID CRoomConvolver::ClearHistories()
{
    m_Fill = 0;
    m_EarlySlot = 0;
    m_LateSlot = 0;
    m_Suspended = FALSE;
    memset(m_Input, 0, sizeof(m_Input));
    memset(m_Output, 0, sizeof(m_Output));
    memset(m_Previous, 0, sizeof(m_Previous));
    memset(m_Accumulator, 0, sizeof(m_Accumulator));
    memset(m_Send, 0, sizeof(m_Send));
    memset(m_EarlyDelay, 0, sizeof(m_EarlyDelay));
    memset(m_LateDelay, 0, sizeof(m_LateDelay));
}

// --- processing ------------------------------------------------------------------

BOOLEAN CRoomConvolver::SwitchOn() const
{
    const LONG type = m_Settings->m_OutputType;
    if (type == kOutputHeadphones)
        return m_Settings->m_HpRoomSwitch ? TRUE : FALSE;
    // The wide speaker layout has the speaker room switch too.
    if (type == kOutputSpeakers || type == kOutputSpeakersWide)
        return m_Settings->m_SpkRoomSwitch ? TRUE : FALSE;
    return TRUE;
}

VOID CRoomConvolver::Process(float* const* channels, float* const* outChannels, ULONG count)
{
    if (!SwitchOn()) {
        m_Suspended = TRUE;
        return;
    }
    // The count has to divide 512 and m_Fill has to be a multiple of it, so m_Fill lands exactly
    // on N and never passes it. Other sizes leave the output untouched.
    if (!m_Fft || count == 0 || count > N || N % count != 0 || m_Fill % count != 0)
        return;
    // A request made while the switch is off waits until here. ReloadTable clears the histories
    // itself, hence the else; after a suspension they are cleared so that sound from before the
    // pause does not return.
    if (InterlockedExchange(&m_ReloadPending, 0)) {
        if (ReloadTable())
            SelectRoom(m_RequestedRoom, m_RequestedRate);
    } else if (m_Suspended) {
        ClearHistories();
    }
    m_Suspended = FALSE;
    const float gain = m_Settings->m_LevelCompensation ? kBoostedOutputScale : kOutputScale;
    const BOOLEAN lfe = m_Settings->m_OutputType == kOutputHeadphones ? TRUE : FALSE;
    for (ULONG k = 0; k < count; ++k) {
        const float low = lfe ? channels[ChLfe][k] : 0.0f;
        float* in = m_Input[m_Fill + k];
        in[0] = (channels[ChFrontLeft][k] + low) * kInputScale;
        in[1] = channels[ChCentre][k] * kInputScale;
        in[2] = (channels[ChFrontRight][k] + low) * kInputScale;
        in[3] = channels[ChSideLeft][k] * kInputScale;
        in[4] = channels[ChSideRight][k] * kInputScale;
    }
    m_Fill += count;
    if (m_Fill == N) {
        ProcessBlock();
        m_Fill = 0;
    }
    float* left = outChannels[ChFrontLeft];
    float* right = outChannels[ChFrontRight];
    // m_Fill has already moved on, so unless a block was just finished this plays the next part of
    // the last result. The delay is N - count: with 128 frames per call, the first input is heard
    // in the fourth call, 384 frames later.
    for (ULONG k = 0; k < count; ++k) {
        left[k] = m_Output[m_Fill + k][0] * gain;
        right[k] = m_Output[m_Fill + k][1] * gain;
    }
}

VOID CRoomConvolver::ProcessBlock()
{
    // Matrix rooms also wait for a full block, so their delay equals that of convolved ones.
    if (IsMatrix()) {
        MixMatrix();
        return;
    }
    Convolve();
    AddLatePart();
    Demodulate(0);
    Demodulate(1);
}

VOID CRoomConvolver::MixMatrix()
{
    for (ULONG j = 0; j < N; ++j) {
        float left = 0, right = 0;
        for (ULONG i = 0; i < kRoomInputs; ++i) {
            left += m_MatrixGain[i][0] * m_Input[j][i];
            right += m_MatrixGain[i][1] * m_Input[j][i];
        }
        m_Output[j][0] = left;
        m_Output[j][1] = right;
    }
}

VOID CRoomConvolver::Convolve()
{
    m_EarlySlot ^= 1;
    memset(m_Accumulator, 0, sizeof(m_Accumulator));
    memset(m_Send, 0, sizeof(m_Send));
    for (ULONG i = 0; i < kRoomInputs; ++i) {
        // z = w (previous + i current): the block pair at the half-bin frequencies.
        float* previous = m_Previous[i];
        // This yields the 1024-sample spectrum at frequencies 2k - 1/2. For a real signal the
        // remaining half-bin frequencies are conjugates of these, so 512 complex points are
        // enough.
        for (ULONG j = 0; j < N; ++j) {
            const float p = previous[j], n = m_Input[j][i];
            m_Scratch[j] = {m_Cos[j] * p - m_Sin[j] * n, m_Cos[j] * n + m_Sin[j] * p};
            previous[j] = n;
        }
        kx::dsp::FftForward(m_Fft, m_Scratch, m_Spectrum, m_FftWork);
        // The current slot holds the spectrum of two blocks ago, the other
        // slot that of the block before this one.
        Complex* older = m_EarlyDelay[i][m_EarlySlot];
        const Complex* last = m_EarlyDelay[i][m_EarlySlot ^ 1];
        // The send has to be taken before the memcpy below overwrites this slot. Being two blocks
        // old, it starts the tail right after the two early partitions, at tap 1024.
        const float send = m_SendGain[i];
        if (send != 0.0f)
            for (ULONG k = 0; k < N; ++k) {
                m_Send[k].re += older[k].re * send;
                m_Send[k].im += older[k].im * send;
            }
        memcpy(older, m_Spectrum, sizeof(m_Spectrum));
        // An input without early taps leaves only here, after its send and its slot are up to
        // date.
        if (!(m_Flags & kRoomInputFlags[i]))
            continue;
        for (ULONG ear = 0; ear < kRoomEars; ++ear) {
            kx::dsp::ComplexMultiplyAccumulate(m_Spectrum, m_Early[i][ear][0], m_Accumulator[ear], N);
            kx::dsp::ComplexMultiplyAccumulate(last, m_Early[i][ear][1], m_Accumulator[ear], N);
        }
    }
}

VOID CRoomConvolver::AddLatePart()
{
    // Counting down puts older sends at higher offsets. Late partition p acts p + 2 blocks after
    // the input, so p = 3 begins at tap 2560.
    m_LateSlot = m_LateSlot ? m_LateSlot - 1 : kRoomLatePartitions - 1;
    memcpy(m_LateDelay[m_LateSlot], m_Send, sizeof(m_Send));
    if (!(m_Flags & kRoomHasLate))
        return;
    // Slot (index + p) holds the send of p blocks ago.
    for (ULONG p = 0; p < kRoomLatePartitions && m_LateBins[p]; ++p) {
        const Complex* slot = m_LateDelay[(m_LateSlot + p) % kRoomLatePartitions];
        const ULONG bins = m_LateBins[p];
        for (ULONG ear = 0; ear < kRoomEars; ++ear) {
            const Complex* filter = m_Late[ear][p];
            Complex* acc = m_Accumulator[ear];
            if (bins == kRoomCoverageMax) {
                kx::dsp::ComplexMultiplyAccumulate(slot, filter, acc, N);
                continue;
            }
            // Low frequencies lie at both ends of the spectrum, the negative ones at the top. With
            // bins = 100 the two calls cover 0 to 99 and 412 to 511.
            kx::dsp::ComplexMultiplyAccumulate(slot, filter, acc, bins);
            kx::dsp::ComplexMultiplyAccumulate(slot + N - bins, filter + N - bins, acc + N - bins, bins);
        }
    }
}

VOID CRoomConvolver::Demodulate(ULONG ear)
{
    // The forward transform read backwards is the inverse; the second half
    // of the 1024 samples, taken back from the half-bin frequencies, is
    // the block's output.
    kx::dsp::FftForward(m_Fft, m_Accumulator[ear], m_Scratch, m_FftWork);
    // The index maps 0 to 0 and 1 to 511. Multiplying by the conjugate modulation leaves the
    // second half in the imaginary part; the first half is dropped because the wrap-around of the
    // 1024-sample convolution falls there.
    for (ULONG j = 0; j < N; ++j) {
        const Complex& s = m_Scratch[(N - j) & (N - 1)];
        m_Output[j][ear] = s.im * m_Cos[j] - s.re * m_Sin[j];
    }
}
