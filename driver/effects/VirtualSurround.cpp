/*
 * Collects chain blocks into 512-sample blocks, turns eight channels into two and hands the result
 * back late by the lag. Process takes the settings, fills m_Block and reads m_Out at positions
 * given by the one counter m_Fill; when it reaches 512, ProcessBlock runs every stage in place and
 * refills m_Out. The two derived classes supply the settings and the engine stage, while framing,
 * gain, centre extraction and harmonizer are shared. Init readies the parts after construction,
 * and Restart later clears them for reuse.
 */
#include "VirtualSurround.h"

#include "ChainStages.h"
#include "EngineParameters.h"

#include <cmath>
#include <cstring>

namespace {

// About 1/sqrt(2), so the centre enters each extractor input some 3 dB down.
constexpr float kCentreShare = 0.707f;
constexpr float kGuard = 1e-12f;
constexpr float kSpreadMaximum = 10.0f;

// Headphone and speaker exponents x, y of the gain stage (mode 0).
constexpr float kHeadphoneMain = -0.3f, kHeadphoneLfe = -0.6f;
constexpr float kSpeakerMain = -0.5f, kSpeakerLfe = -0.8f;

}  // namespace

CVirtualSurround::CVirtualSurround(CEngineParameters* settings, float mainGainExponent, float lfeGainExponent)
    : m_Settings(settings), m_CenterExtractor(), m_Harmonizer(), m_CenterOn(FALSE), m_HarmonizerOn(FALSE),
      m_MainGain(std::pow(10.0f, mainGainExponent / 2.0f)), m_LfeGain(std::pow(10.0f, lfeGainExponent / 2.0f)),
      m_Fill(0)
{
    // Clearing the raw bytes suits these types only while they have no virtual functions, whose
    // table pointer would be wiped. Init has to follow before use.
    memset(static_cast<void*>(&m_CenterExtractor), 0, sizeof(m_CenterExtractor));
    memset(static_cast<void*>(&m_Harmonizer), 0, sizeof(m_Harmonizer));
    ClearFrame();
}

// Clearing m_Out makes the first lag after a restart silent instead of replaying old sound. The
// extractor inputs need no clearing, as ProcessBlock fills them before each use.
VOID CVirtualSurround::ClearFrame()
{
    memset(m_Block, 0, sizeof(m_Block));
    memset(m_Out, 0, sizeof(m_Out));
    m_Fill = 0;
}

VOID CVirtualSurround::Process(float* const* channels, float* const* outChannels, ULONG count)
{
    // A zero count must leave here, because the modulo below divides by it.
    if (!channels || !outChannels || count == 0)
        return;
    if (count > kVirtualSurroundBlock)
        count = kVirtualSurroundBlock;
    TakeSettings();
    // A block that divides 512 gets the engine's lag of 512 - count; any
    // other is framed in pieces that never run past the 512-sample block,
    // with a lag of 512.
    if (kVirtualSurroundBlock % count == 0) {
        // With blocks of 128, the fourth call fills slots 384 to 511, ProcessBlock runs and m_Fill
        // returns to 0, so the output is the first call's input, 384 samples late. From an empty
        // frame, a steady count keeps m_Fill at a multiple of itself, and Append ends exactly on
        // 512.
        Append(channels, 0, count);
        for (ULONG c = 0; c < 2; ++c)
            memcpy(outChannels[c], &m_Out[c][m_Fill], count * sizeof(float));
        return;
    }
    for (ULONG done = 0; done < count;) {
        // With blocks of 96, the sixth call starts at m_Fill = 480: a piece of 32 completes the
        // block, then a piece of 64 starts the next one at slot 0.
        const ULONG piece = count - done < kVirtualSurroundBlock - m_Fill ? count - done : kVirtualSurroundBlock - m_Fill;
        // The piece is taken in before its output (the block before's)
        // overwrites it: the output channels may be the input channels.
        for (ULONG c = 0; c < 8; ++c)
            memcpy(&m_Block[c][m_Fill], channels[c] + done, piece * sizeof(float));
        for (ULONG c = 0; c < 2; ++c)
            memcpy(outChannels[c] + done, &m_Out[c][m_Fill], piece * sizeof(float));
        // Comes after the output copy, since a completed block makes ProcessBlock overwrite m_Out.
        Advance(piece);
        done += piece;
    }
}

// Appends frames [offset, offset + frames) of the chain block and advances.
VOID CVirtualSurround::Append(float* const* channels, ULONG offset, ULONG frames)
{
    for (ULONG c = 0; c < 8; ++c)
        memcpy(&m_Block[c][m_Fill], channels[c] + offset, frames * sizeof(float));
    Advance(frames);
}

// A full accumulation block is processed.
VOID CVirtualSurround::Advance(ULONG frames)
{
    // The test is for equality, so callers must land exactly on 512 and never step over it.
    m_Fill += frames;
    if (m_Fill == kVirtualSurroundBlock) {
        ProcessBlock();
        m_Fill = 0;
    }
}

VOID CVirtualSurround::Restart()
{
    RestartEngine();
    m_CenterExtractor.Init();
    m_Harmonizer.Init();
    ClearFrame();
}

VOID CVirtualSurround::ProcessBlock()
{
    float* const block[8] = {m_Block[0], m_Block[1], m_Block[2], m_Block[3],
                             m_Block[4], m_Block[5], m_Block[6], m_Block[7]};
    const ULONG N = kVirtualSurroundBlock;
    // 1. Gain stage.
    static constexpr ULONG kMains[5] = {ChFrontLeft, ChFrontRight, ChSideLeft, ChSideRight, ChCentre};
    for (ULONG channel : kMains)
        for (ULONG i = 0; i < N; ++i)
            block[channel][i] *= m_MainGain;
    for (ULONG i = 0; i < N; ++i)
        block[ChLfe][i] *= m_LfeGain;
    // 2. Centre extractor.
    if (m_CenterOn && m_CenterExtractor.Level() > 0.0f) {
        for (ULONG i = 0; i < N; ++i) {
            // The extractor hears the fronts with the centre mixed in, while the front channels
            // themselves stay unchanged; only the centre row receives its result.
            const float c = kCentreShare * block[ChCentre][i];
            m_ExtractLeft[i] = block[ChFrontLeft][i] + c;
            m_ExtractRight[i] = block[ChFrontRight][i] + c;
        }
        m_CenterExtractor.Process(m_ExtractLeft, m_ExtractRight, m_Extracted);
        for (ULONG i = 0; i < N; ++i)
            block[ChCentre][i] += m_Extracted[i];
    }
    // 3. The back pair reaches the ears through the side pair.
    for (ULONG i = 0; i < N; ++i) {
        // Must happen before the engine runs, since the sums are written into the side rows it is
        // given.
        block[ChSideLeft][i] += block[ChBackLeft][i];
        block[ChSideRight][i] += block[ChBackRight][i];
    }
    // 4. Anti-denormal guard.
    static constexpr ULONG kGuarded[6] = {ChFrontLeft, ChFrontRight, ChCentre, ChLfe, ChSideLeft, ChSideRight};
    // A tiny offset on one sample per block keeps decaying filter tails away from denormal floats,
    // which are slow to compute. It follows the fold so that the side sums get it too.
    for (ULONG channel : kGuarded)
        block[channel][0] += kGuard;
    // 5. The engine.
    RunEngine(block, m_Out[0], m_Out[1]);
    // 6. Harmonizer.
    if (m_HarmonizerOn && m_Harmonizer.Level() != 0.0f)
        m_Harmonizer.Process(m_Out[0], m_Out[1]);
}

// --- headphones ------------------------------------------------------------------

CVirtualSurroundHeadphone::CVirtualSurroundHeadphone(CEngineParameters* settings)
    : CVirtualSurround(settings, kHeadphoneMain, kHeadphoneLfe)
{
    memset(static_cast<void*>(&m_Convolver), 0, sizeof(m_Convolver));
}

ULONG CVirtualSurroundHeadphone::Init()
{
    // The result is held back so that the other parts are initialised even when the convolver is
    // not ready.
    const BOOLEAN ready = m_Convolver.Init();
    m_CenterExtractor.Init();
    m_Harmonizer.Init();
    ClearFrame();
    return ready ? 1 : 0;
}

VOID CVirtualSurroundHeadphone::TakeSettings()
{
    // Without a settings record the switches stay FALSE from the constructor, leaving only the
    // gains, the back fold and the engine at work.
    if (!m_Settings)
        return;
    m_CenterOn = m_Settings->m_HpSurround[1] ? TRUE : FALSE;
    m_HarmonizerOn = m_Settings->m_HpSurround[2] ? TRUE : FALSE;
    m_CenterExtractor.SetLevel(m_Settings->m_HpSurroundLevels[0]);
    m_Harmonizer.SetLevel(m_Settings->m_HpSurroundLevels[1]);
}

VOID CVirtualSurroundHeadphone::RunEngine(float* const* block, float* left, float* right)
{
    m_Convolver.Process(block, left, right);
}

// --- speakers --------------------------------------------------------------------

CVirtualSurroundSpeaker::CVirtualSurroundSpeaker(CEngineParameters* settings)
    : CVirtualSurround(settings, kSpeakerMain, kSpeakerLfe), m_Virtualizer(), m_Spread(0.0f)
{
}

ULONG CVirtualSurroundSpeaker::Init()
{
    m_Virtualizer.Init();
    m_CenterExtractor.Init();
    m_Harmonizer.Init();
    ClearFrame();
    return 1;
}

VOID CVirtualSurroundSpeaker::TakeSettings()
{
    if (!m_Settings)
        return;
    m_CenterOn = m_Settings->m_SpkSurround[1] ? TRUE : FALSE;
    m_HarmonizerOn = m_Settings->m_SpkSurround[2] ? TRUE : FALSE;
    m_CenterExtractor.SetLevel(m_Settings->m_SpkSurroundLevels[0]);
    m_Harmonizer.SetLevel(m_Settings->m_SpkSurroundLevels[1]);
    const float spread = m_Settings->m_SpkSurroundLevels[2];
    // Out of range means 0, not the nearest limit: 12 becomes 0 and not 10. NaN fails both
    // comparisons and also becomes 0.
    m_Spread = spread >= 0.0f && spread <= kSpreadMaximum ? spread : 0.0f;
}

VOID CVirtualSurroundSpeaker::RunEngine(float* const* block, float* left, float* right)
{
    m_Virtualizer.Process(block, m_Spread, left, right);
}

// The return value is 1 on every path, so the caller has to look at *engine, which stays null for
// other output types. A new engine still needs its Init, and Destroy deletes it.
ULONG CreateSurroundEngine(ULONG outputType, CEngineParameters* settings, ISurroundEngine** engine)
{
    if (!engine)
        return 1;
    *engine = nullptr;
    if (outputType == static_cast<ULONG>(kOutputHeadphones))
        *engine = new CVirtualSurroundHeadphone(settings);
    else if (outputType == static_cast<ULONG>(kOutputSpeakers))
        *engine = new CVirtualSurroundSpeaker(settings);
    return 1;
}
