// CDolbyHeadphoneV2: the multi-tap headphone processor. It renders a 5.1
// or 7.1 mix into two headphone channels sample by sample, on one circular
// delay line shared by four virtual sources and a four-line feedback delay
// network, with a coefficient set per rate.
//
//   inputs (x 2^-15): LF = FL + 0.707 LFE, RF = FR + 0.707 LFE, C, LS, RS [, LB, RB]
//   section k: m = g1 in_a + g2 in_b          (front L: LF, C; front R: RF, C;
//              v = m + c4 d[P + 4] + c5 d[P + 5]   surround R: RS, RB; L: LS, LB)
//              d[P] = 2 v;  s_k = v + r_k
//   reflection k: r_k = sum of the group's taps over d[P_k + D_k ..]
//   ears: sum of the binaural segments (left and right taps read at a
//         stride of two samples from d[start]), clamped to -1 .. 0.99997,
//         x 32768, truncated to whole numbers
//   feedback: d[W_j] += sum_k M[j][k] s_k     (P_j < W_j < P_j + D_j)
//
// d[x] is the delay line x samples behind the write position. Section k
// owns the part of the line from P_k to P_k + D_k + taps: its source enters
// at P_k, the network's line j enters at W_j inside section j's part, and
// reflection k reads its end, so each part is a feedback line (length D_k
// plus the taps' fractional delay, less the feed's offset) and four lines,
// four virtual sources and their binaural filters share the one line. Each
// source has a segment over its part's head (the source alone) and one
// from W_k (an echo of it and the room), which is how the room is heard.
//
// Set record (float32, read in this order; delays and lengths are stored
// as floats and truncated):
//   4 reflection groups:   delay D_k, then 2, 3 or 4 taps (by the set)
//   input mixing gains:    8, the two gains of each section
//   4 network sections:    c4, c5, position P_k
//   8 binaural segments:   start delay, length n, n left-ear taps, n right-ear taps
//   feedback:              4 x 4 matrix (row j feeds write j), then the four
//                          write delays W_j, each given behind the previous
//                          one (the first from the write position)
//
// The chain calls Set with the mix rate (the rate the blocks run at) and
// the engine channels minus 1; a request takes effect at the start of the
// next UpdateParams and clears the line.
#pragma once

#include "ChainStages.h"
#include "EngineAlloc.h"

inline constexpr ULONG kDolbyHeadphoneLine = 7156;
inline constexpr ULONG kDolbyHeadphoneSets = 5;
inline constexpr ULONG kDolbyHeadphoneSources = 4;
inline constexpr ULONG kDolbyHeadphoneSegments = 2 * kDolbyHeadphoneSources;
inline constexpr ULONG kDolbyHeadphoneMaxTaps = 4;
inline constexpr ULONG kDolbyHeadphoneMaxSegment = 64;

struct DOLBY_HEADPHONE_SET {
    ULONG Rate;
    ULONG Set;
    ULONG LineLength;
    ULONG TapsPerReflection;
    const float* Record;
    ULONG RecordFloats;
};
extern const DOLBY_HEADPHONE_SET g_DolbyHeadphoneSets[kDolbyHeadphoneSets];

// The set serving a rate: 48000, 44100, 32000, 96000 or 88200 Hz; every
// other rate takes the 44.1 kHz set. Null for a set number that does not
// exist.
const DOLBY_HEADPHONE_SET* DolbyHeadphoneSetForRate(ULONG rate);
const DOLBY_HEADPHONE_SET* DolbyHeadphoneSet(ULONG set);

// A set record read into place: what the processor needs per frame.
struct DOLBY_HEADPHONE_LAYOUT {
    ULONG LineLength;
    ULONG Taps;
    ULONG ReflectionDelay[kDolbyHeadphoneSources];  // from the write position
    const float* ReflectionTaps[kDolbyHeadphoneSources];
    const float* InputGains;
    float SectionTap4[kDolbyHeadphoneSources];
    float SectionTap5[kDolbyHeadphoneSources];
    ULONG SectionPosition[kDolbyHeadphoneSources];
    ULONG SegmentStart[kDolbyHeadphoneSegments];
    ULONG SegmentLength[kDolbyHeadphoneSegments];
    const float* SegmentTaps[kDolbyHeadphoneSegments][2];
    const float* Feedback;
    ULONG WritePosition[kDolbyHeadphoneSources];
};
// FALSE when the record is shorter than its contents say or a read or
// write would leave the set's line.
BOOLEAN ReadDolbyHeadphoneSet(const DOLBY_HEADPHONE_SET& set, DOLBY_HEADPHONE_LAYOUT* layout);

class CDolbyHeadphoneV2 : public CEngineObject {
public:
    CDolbyHeadphoneV2();
    // Set 0 and code 0 active and requested, the 48 kHz line length, the
    // line cleared.
    VOID Init();
    // Requests the set for `rate` and the layout channelCode (channel
    // count minus 1).
    VOID Set(ULONG rate, ULONG channelCode);
    // `count` frames of the chain's eight planar channels (engine order)
    // into entries 0 (left) and 1 (right) of outChannels, in place.
    VOID UpdateParams(float* const* channels, float* const* outChannels, ULONG count);
    // Silent line, write position at the start; the set stays (render path).
    VOID Restart();

    ULONG ActiveSet() const { return m_ActiveSet; }
    ULONG ActiveCode() const { return m_ActiveCode; }
    ULONG LineLength() const { return m_LineLength; }

private:
    VOID Activate();
    float Read(ULONG delay) const
    {
        const ULONG at = m_Write >= delay ? m_Write - delay : m_Write + m_LineLength - delay;
        return m_Line[at];
    }
    float& At(ULONG delay)
    {
        const ULONG at = m_Write >= delay ? m_Write - delay : m_Write + m_LineLength - delay;
        return m_Line[at];
    }

    ULONG m_ActiveSet;
    ULONG m_ActiveCode;
    ULONG m_RequestedSet;
    ULONG m_RequestedCode;
    ULONG m_LineLength;
    ULONG m_Write;  // index of the write position in m_Line
    BOOLEAN m_HasLayout;
    DOLBY_HEADPHONE_LAYOUT m_Layout;
    float m_Line[kDolbyHeadphoneLine];
};
