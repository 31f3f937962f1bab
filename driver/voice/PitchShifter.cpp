#include "PitchShifter.h"

#include "EngineParameters.h"

#include <cstring>
#include <type_traits>

namespace {

constexpr ULONG kHistory = 2;
constexpr ULONG kFraction = 1u << 16;
constexpr ULONG kInverseUnit = 1u << 15;  // the inverse step of level 0
constexpr ULONG kInitialPeriod = 600;
constexpr float kEmitGuard = 1e-12f;

struct LAG_RANGE {
    ULONG Min;
    ULONG Max;
};
constexpr LAG_RANGE kVoiceLags = {300, 450};
constexpr LAG_RANGE kMusicLags = {500, 750};

inline SHORT LoadSample(SHORT x) { return x; }
inline SHORT LoadSample(float x)
{
    // Clamped, then truncated toward zero.
    if (!(x > -32768.0f))
        return x != x ? 0 : -32768;
    if (x >= 32767.0f)
        return 32767;
    return static_cast<SHORT>(x);
}
inline VOID StoreSample(SHORT* y, SHORT x) { *y = x; }
inline VOID StoreSample(float* y, SHORT x) { *y = static_cast<float>(x); }

}  // namespace

// 65536 x 2^(k / 12), rounded, k = -12..+12.
const ULONG kSemitoneStepTable[2 * kPitchShiftMaxLevel + 1] = {
    32768, 34716, 36781, 38968,  41285,  43740,  46341,  49097,  52016,  55109,  58386,  61858, 65536,
    69433, 73562, 77936, 82570,  87480,  92682,  98193,  104032, 110218, 116772, 123715, 131072,
};

CPitchShifter::CPitchShifter(CEngineParameters* owner)
    : m_Buffer(nullptr), m_Input{}, m_Resampled{}, m_Output{}, m_Channels(0), m_Block(0), m_ResampledLength(0),
      m_OutputLength(0), m_TotalLength(0), m_Phase(0), m_ResampledCount(0), m_OutputCount(0), m_ActiveLevel(0),
      m_RequestedLevel(0), m_Step(kUnitPitchStep), m_InverseStep(kInverseUnit), m_MinLag(0), m_MaxLag(0),
      m_SpliceInterval(0), m_Period(kInitialPeriod), m_CopyCount(0), m_Initialised(FALSE), m_Owner(owner)
{
}

CPitchShifter::~CPitchShifter()
{
    FreeBuffers();
}

ULONG CPitchShifter::Init(ULONG channels, ULONG block, ULONG mode)
{
    if (m_Initialised)
        return 1;
    if ((channels != 2 && channels != 4 && channels != 6 && channels != 8) || block == 0)
        return 0;
    const LAG_RANGE lags = mode == kPitchSearchMusic ? kMusicLags : kVoiceLags;
    const ULONG inputLength = kHistory + block;
    const ULONG resampledLength = 2 * lags.Max + 2 * block;
    const ULONG outputLength = 4 * block + 4 * lags.Max;
    const ULONG perChannel = inputLength + resampledLength + outputLength;  // 7 block + 6 maxLag + 2
    SHORT* buffer = EngineAllocArray<SHORT>(static_cast<SIZE_T>(channels) * perChannel);
    if (!buffer)
        return 0;
    memset(buffer, 0, static_cast<SIZE_T>(channels) * perChannel * sizeof(SHORT));
    m_Buffer = buffer;
    for (ULONG c = 0; c < channels; ++c) {
        SHORT* base = buffer + static_cast<SIZE_T>(c) * perChannel;
        m_Input[c] = base;
        m_Resampled[c] = base + inputLength;
        m_Output[c] = base + inputLength + resampledLength;
    }
    m_Channels = channels;
    m_Block = block;
    m_MinLag = lags.Min;
    m_MaxLag = lags.Max;
    m_ResampledLength = resampledLength;
    m_OutputLength = outputLength;
    m_TotalLength = channels * perChannel;
    m_Phase = kHistory * kFraction;
    m_ResampledCount = 0;
    m_OutputCount = outputLength / 2;
    m_CopyCount = 0;
    m_SpliceInterval = 0;
    m_ActiveLevel = 0;
    m_Period = kInitialPeriod;
    m_Step = kUnitPitchStep;
    m_InverseStep = kInverseUnit;
    if (m_Owner)
        m_RequestedLevel = ClampPitchShiftLevel(m_Owner->m_KaraokeValues[kPitchShiftLevelSlot]);
    m_Initialised = TRUE;
    return 1;
}

VOID CPitchShifter::FreeBuffers()
{
    EngineFree(m_Buffer);
    m_Buffer = nullptr;
    for (ULONG c = 0; c < kPitchShiftMaxChannels; ++c)
        m_Input[c] = m_Resampled[c] = m_Output[c] = nullptr;
    m_Initialised = FALSE;
}

VOID CPitchShifter::SetLevel(LONG semitones)
{
    m_RequestedLevel = ClampPitchShiftLevel(semitones);
}

ULONG CPitchShifter::ProcessFloat(float* const* channels, ULONG count)
{
    return Process(channels, count);
}

ULONG CPitchShifter::ProcessInt16(SHORT* const* channels, ULONG count)
{
    return Process(channels, count);
}

template <typename T>
ULONG CPitchShifter::Process(T* const* channels, ULONG count)
{
    if (!m_Initialised || !channels)
        return count;
    for (ULONG done = 0; done < count;) {
        const ULONG piece = count - done < m_Block ? count - done : m_Block;
        TakeLevel();
        for (ULONG c = 0; c < m_Channels; ++c) {
            const T* x = channels[c] + done;
            SHORT* stage = m_Input[c] + kHistory;
            for (ULONG i = 0; i < piece; ++i)
                stage[i] = LoadSample(x[i]);
        }
        Resample(piece);
        Splice();
        // Emit what is ready; an underrun keeps the block's sample at the
        // first place that got nothing.
        const ULONG ready = m_OutputCount < piece ? m_OutputCount : piece;
        for (ULONG c = 0; c < m_Channels; ++c) {
            T* y = channels[c] + done;
            for (ULONG i = 0; i < ready; ++i)
                StoreSample(&y[i], m_Output[c][i]);
            for (ULONG i = ready; i < piece; ++i)
                y[i] = y[ready];
            memmove(m_Output[c], m_Output[c] + ready, (m_OutputCount - ready) * sizeof(SHORT));
        }
        m_OutputCount -= ready;
        if constexpr (std::is_floating_point_v<T>)
            for (ULONG c = 0; c < m_Channels; ++c)
                channels[c][done] += kEmitGuard;
        done += piece;
    }
    return count;
}

VOID CPitchShifter::TakeLevel()
{
    const LONG requested = m_RequestedLevel;
    if (requested == m_ActiveLevel)
        return;
    m_ActiveLevel = requested;
    m_Step = kSemitoneStepTable[requested + kPitchShiftMaxLevel];
    m_InverseStep = static_cast<ULONG>((1ull << 31) / m_Step);
    // A splice cut for the old step is not finished with the new one.
    m_CopyCount = 0;
}

VOID CPitchShifter::Resample(ULONG count)
{
    const ULONG stage = kHistory + count;
    const ULONG room = m_ResampledLength - m_ResampledCount;
    ULONG phase = m_Phase;
    ULONG written = 0;
    while ((phase >> 16) < stage - 1) {
        const ULONG i = phase >> 16;
        const LONG f = static_cast<LONG>(phase & 0xFFFF);
        // Never past the buffer: while the splicer is held up (no room
        // downstream) what does not fit is dropped rather than overrun.
        if (written < room) {
            for (ULONG c = 0; c < m_Channels; ++c) {
                const SHORT* x = m_Input[c];
                const LONG y = (static_cast<LONG>(x[i]) * (65536 - f) + static_cast<LONG>(x[i + 1]) * f) >> 16;
                m_Resampled[c][m_ResampledCount + written] = static_cast<SHORT>(y);
            }
            ++written;
        }
        phase += m_Step;
    }
    for (ULONG c = 0; c < m_Channels; ++c) {
        SHORT* x = m_Input[c];
        x[0] = x[stage - 2];
        x[1] = x[stage - 1];
    }
    m_Phase = phase - (count << 16);
    m_ResampledCount += written;
}

ULONG CPitchShifter::FindPeriod(ULONG offset) const
{
    const SHORT* s = m_Resampled[0] + offset;
    ULONG best = m_MinLag;
    LONG64 bestSum = -1;
    for (ULONG lag = m_MinLag; lag <= m_MaxLag; lag += 2) {
        LONG64 sum = 0;
        for (ULONG j = 0; j < lag; ++j) {
            const LONG64 d = static_cast<LONG64>(s[j]) - s[j + lag];
            sum += d * d;
        }
        // sum / lag < bestSum / best, exactly; the first on ties.
        if (bestSum < 0 || sum * static_cast<LONG64>(best) < bestSum * static_cast<LONG64>(lag)) {
            best = lag;
            bestSum = sum;
        }
    }
    return best;
}

VOID CPitchShifter::CopyStraight(ULONG from, ULONG n)
{
    for (ULONG c = 0; c < m_Channels; ++c)
        memcpy(m_Output[c] + m_OutputCount, m_Resampled[c] + from, n * sizeof(SHORT));
    m_OutputCount += n;
}

VOID CPitchShifter::CrossFade(ULONG first, ULONG second, ULONG d)
{
    const LONG span = static_cast<LONG>(d) - 1;
    for (ULONG c = 0; c < m_Channels; ++c) {
        const SHORT* a = m_Resampled[c] + first;
        const SHORT* b = m_Resampled[c] + second;
        SHORT* y = m_Output[c] + m_OutputCount;
        for (LONG j = 0; j <= span; ++j)
            y[j] = static_cast<SHORT>((j * static_cast<LONG>(b[j]) + (span - j) * static_cast<LONG>(a[j])) / span);
    }
    m_OutputCount += d;
}

VOID CPitchShifter::Splice()
{
    ULONG read = 0;
    const ULONG available = m_ResampledCount;
    for (;;) {
        const ULONG room = m_OutputLength - m_OutputCount;
        const ULONG left = available - read;
        if (room == 0 || left == 0)
            break;
        if (m_ActiveLevel == 0) {
            const ULONG n = left < room ? left : room;
            CopyStraight(read, n);
            read += n;
            break;
        }
        if (m_CopyCount == 0) {
            // A splice is due: it reads two periods ahead and writes up to
            // two, so it waits until both fit.
            if (left < 2 * m_MaxLag || room < 2 * m_MaxLag)
                break;
            const ULONG d = FindPeriod(read);
            m_Period = d;
            ULONG64 interval;
            if (m_ActiveLevel < 0) {
                // Longer than the input: fade into the next period, dropping one.
                interval = static_cast<ULONG64>(d) * kInverseUnit / (m_InverseStep - kInverseUnit);
                CrossFade(read, read + d, d);
                read += 2 * d;
            } else {
                // Shorter: copy a period, then fade from the one after it back
                // into the copied one, which so plays twice.
                interval = static_cast<ULONG64>(d) * m_InverseStep / (kInverseUnit - m_InverseStep);
                CopyStraight(read, d);
                CrossFade(read + d, read, d);
                read += d;
            }
            m_SpliceInterval = static_cast<ULONG>(interval);
            m_CopyCount = interval > d ? static_cast<ULONG>(interval) - d : 0;
            continue;
        }
        const ULONG rest = available - read;
        ULONG n = m_CopyCount < rest ? m_CopyCount : rest;
        if (n > room)
            n = room;
        CopyStraight(read, n);
        read += n;
        m_CopyCount -= n;
        if (m_CopyCount == 0)
            continue;
        break;
    }
    if (read) {
        for (ULONG c = 0; c < m_Channels; ++c)
            memmove(m_Resampled[c], m_Resampled[c] + read, (available - read) * sizeof(SHORT));
        m_ResampledCount = available - read;
    }
}
