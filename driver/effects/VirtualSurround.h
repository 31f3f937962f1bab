// The two 8-to-2 virtual surround engines of the driver context:
// CVirtualSurroundHeadphone (head-related convolution) for headphones and
// CVirtualSurroundSpeaker (crosstalk-cancelled virtual speakers) for a pair
// of stereo speakers. The render chain runs the one its output type needs,
// in place on its planar block; the engine frames the chain's blocks into
// 512-sample blocks and lags by 512 minus the chain block.
//
//   chain block (8 ch) ─> [accumulation 8 x 512] ─> gain stage ─> centre extractor ─(C)
//     ─> back pair into the side pair ─> CHrtfConvolver | CCrosstalkVirtualizer
//     ─> bass harmonizer ─> [output 2 x 512] ─> chain channels 0, 1
//
// Gain stage: the five main channels times 10^(x/2), the LFE times
// 10^(y/2): headphones x = -0.3, y = -0.6; speakers x = -0.5, y = -0.8.
// Levels and switches come from the settings record on every call (centre
// extractor and harmonizer levels clamped to 0..2, the speaker spread
// 0..10). Everything is inside the object: nothing is allocated per block.
#pragma once

#include "BassHarmonizer.h"
#include "CenterExtractor.h"
#include "CrosstalkVirtualizer.h"
#include "EngineAlloc.h"
#include "HrtfConvolver.h"
#include "NodeStageInterfaces.h"

class CEngineParameters;

// The chain block must divide this for the engine's own lag of 512 minus
// the block; other block lengths lag by a whole 512.
inline constexpr ULONG kVirtualSurroundBlock = surround::kSurroundBlock;

class CVirtualSurround : public ISurroundEngine, public CEngineObject {
public:
    // channels: the chain's eight work channels (engine order);
    // outChannels: where entries 0 and 1 receive the result (may be the
    // same array); count: the chain block (at most 512).
    VOID Process(float* const* channels, float* const* outChannels, ULONG count);

    VOID Destroy() override { delete this; }
    // Silent histories and an empty frame, the words kept; the chain's
    // switch-on of the engine (render path: nothing is made).
    VOID Restart();
    ULONG Fill() const { return m_Fill; }

protected:
    CVirtualSurround(CEngineParameters* settings, float mainGainExponent, float lfeGainExponent);
    virtual ~CVirtualSurround() = default;

    // One 512-sample block of m_Block into m_Out.
    VOID ProcessBlock();
    VOID ClearFrame();
    virtual VOID RunEngine(float* const* block, float* left, float* right) = 0;
    virtual VOID TakeSettings() = 0;
    virtual VOID RestartEngine() = 0;

    CEngineParameters* m_Settings;
    surround::CCenterExtractor m_CenterExtractor;
    surround::CBassHarmonizer m_Harmonizer;
    BOOLEAN m_CenterOn;
    BOOLEAN m_HarmonizerOn;

private:
    VOID Append(float* const* channels, ULONG offset, ULONG frames);
    VOID Advance(ULONG frames);

    float m_MainGain;
    float m_LfeGain;
    float m_Block[8][kVirtualSurroundBlock];
    float m_Out[2][kVirtualSurroundBlock];
    float m_ExtractLeft[kVirtualSurroundBlock];
    float m_ExtractRight[kVirtualSurroundBlock];
    float m_Extracted[kVirtualSurroundBlock];
    ULONG m_Fill;
};

class CVirtualSurroundHeadphone : public CVirtualSurround {
public:
    explicit CVirtualSurroundHeadphone(CEngineParameters* settings);
    // 1; 0 when the driver-wide FFT setup cannot be made.
    ULONG Init() override;
    surround::CHrtfConvolver& Convolver() { return m_Convolver; }

private:
    VOID RunEngine(float* const* block, float* left, float* right) override;
    VOID TakeSettings() override;
    VOID RestartEngine() override { m_Convolver.Restart(); }

    surround::CHrtfConvolver m_Convolver;
};

class CVirtualSurroundSpeaker : public CVirtualSurround {
public:
    explicit CVirtualSurroundSpeaker(CEngineParameters* settings);
    ULONG Init() override;
    surround::CCrosstalkVirtualizer& Virtualizer() { return m_Virtualizer; }

private:
    VOID RunEngine(float* const* block, float* left, float* right) override;
    VOID TakeSettings() override;
    VOID RestartEngine() override { m_Virtualizer.Restart(); }

    surround::CCrosstalkVirtualizer m_Virtualizer;
    float m_Spread;
};

// The effect chain library's engine maker (ENGINE_NEIGHBOUR_SERVICES).
ULONG CreateSurroundEngine(ULONG outputType, CEngineParameters* settings, ISurroundEngine** engine);
