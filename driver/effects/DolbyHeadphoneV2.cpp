#include "DolbyHeadphoneV2.h"

#include "EngineTrace.h"

#include <cstring>

namespace {

constexpr float kInputScale = 1.0f / 32768.0f;
constexpr float kLfeShare = 0.707f;
constexpr float kOutputHigh = 0.99997f;
constexpr float kOutputLow = -1.0f;
constexpr float kClampEdge = 0.9999847f;
constexpr ULONG kDefaultLine = 3588;
constexpr ULONG kFallbackRate = 44100;
constexpr ULONG kLastCode = 7;
constexpr ULONG kSectionTapA = 4;
constexpr ULONG kSectionTapB = 5;
constexpr ULONG kSegmentStride = 2;

// Input slots: LF, RF, C, LS, RS, LB, RB.
enum DH_INPUT : ULONG { InLeftFront, InRightFront, InCentre, InLeftSurround, InRightSurround, InLeftBack, InRightBack,
                        kDhInputs };
// The two inputs each section mixes: front left, front right, surround
// right, surround left (each side's two feedback lines then add up to about
// the same length).
constexpr ULONG kSectionInputs[kDolbyHeadphoneSources][2] = {
    {InLeftFront, InCentre}, {InRightFront, InCentre}, {InRightSurround, InRightBack}, {InLeftSurround, InLeftBack}};

float Quantise(float x)
{
    if (x != x)
        return 0.0f;
    const float clamped = x >= kClampEdge ? kOutputHigh : x <= -kClampEdge ? kOutputLow : x;
    return static_cast<float>(static_cast<SHORT>(clamped * 32768.0f));
}

class CRecordReader {
public:
    CRecordReader(const float* record, ULONG count) : m_Record(record), m_Count(count), m_At(0), m_Ok(TRUE) {}
    const float* Take(ULONG n)
    {
        if (!m_Ok || n > m_Count - m_At) {
            m_Ok = FALSE;
            return nullptr;
        }
        const float* p = m_Record + m_At;
        m_At += n;
        return p;
    }
    ULONG TakeWhole(ULONG limit)
    {
        const float* p = Take(1);
        if (!p || !(*p >= 0.0f) || *p > static_cast<float>(limit)) {
            m_Ok = FALSE;
            return 0;
        }
        return static_cast<ULONG>(*p);
    }
    BOOLEAN Ok() const { return m_Ok; }

private:
    const float* m_Record;
    ULONG m_Count;
    ULONG m_At;
    BOOLEAN m_Ok;
};

}  // namespace

const DOLBY_HEADPHONE_SET* DolbyHeadphoneSet(ULONG set)
{
    for (const DOLBY_HEADPHONE_SET& row : g_DolbyHeadphoneSets)
        if (row.Set == set)
            return &row;
    return nullptr;
}

const DOLBY_HEADPHONE_SET* DolbyHeadphoneSetForRate(ULONG rate)
{
    for (const DOLBY_HEADPHONE_SET& row : g_DolbyHeadphoneSets)
        if (row.Rate == rate)
            return &row;
    for (const DOLBY_HEADPHONE_SET& row : g_DolbyHeadphoneSets)
        if (row.Rate == kFallbackRate)
            return &row;
    return nullptr;
}

BOOLEAN ReadDolbyHeadphoneSet(const DOLBY_HEADPHONE_SET& set, DOLBY_HEADPHONE_LAYOUT* layout)
{
    if (!set.Record || set.LineLength > kDolbyHeadphoneLine || set.TapsPerReflection < 2 ||
        set.TapsPerReflection > kDolbyHeadphoneMaxTaps)
        return FALSE;
    const ULONG line = set.LineLength;
    CRecordReader r(set.Record, set.RecordFloats);
    DOLBY_HEADPHONE_LAYOUT l = {};
    l.LineLength = line;
    l.Taps = set.TapsPerReflection;
    ULONG relative[kDolbyHeadphoneSources];
    for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
        relative[k] = r.TakeWhole(line);
        l.ReflectionTaps[k] = r.Take(l.Taps);
    }
    l.InputGains = r.Take(2 * kDolbyHeadphoneSources);
    for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
        const float* taps = r.Take(2);
        l.SectionPosition[k] = r.TakeWhole(line);
        if (taps) {
            l.SectionTap4[k] = taps[0];
            l.SectionTap5[k] = taps[1];
        }
    }
    for (ULONG s = 0; s < kDolbyHeadphoneSegments; ++s) {
        l.SegmentStart[s] = r.TakeWhole(line);
        l.SegmentLength[s] = r.TakeWhole(kDolbyHeadphoneMaxSegment);
        l.SegmentTaps[s][0] = r.Take(l.SegmentLength[s]);
        l.SegmentTaps[s][1] = r.Take(l.SegmentLength[s]);
    }
    l.Feedback = r.Take(kDolbyHeadphoneSources * kDolbyHeadphoneSources);
    ULONG position = 0;  // the write delays, each given behind the previous one
    for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
        position += r.TakeWhole(line);
        l.WritePosition[k] = position;
    }
    if (!r.Ok())
        return FALSE;
    // Every read and write stays inside the set's line.
    for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
        l.ReflectionDelay[k] = l.SectionPosition[k] + relative[k];
        if (l.ReflectionDelay[k] + l.Taps > line || l.SectionPosition[k] + kSectionTapB >= line ||
            l.WritePosition[k] >= line)
            return FALSE;
    }
    for (ULONG s = 0; s < kDolbyHeadphoneSegments; ++s)
        if (l.SegmentStart[s] + kSegmentStride * l.SegmentLength[s] > line)
            return FALSE;
    *layout = l;
    return TRUE;
}

CDolbyHeadphoneV2::CDolbyHeadphoneV2()
    : m_ActiveSet(0), m_ActiveCode(0), m_RequestedSet(0), m_RequestedCode(0), m_LineLength(kDefaultLine), m_Write(0),
      m_HasLayout(FALSE), m_Layout{}
{
    ENGINE_TRACE("CDolbyHeadphoneV2::CDolbyHeadphoneV2()");
}

VOID CDolbyHeadphoneV2::Init()
{
    ENGINE_TRACE("CDolbyHeadphoneV2::Init()");
    m_ActiveSet = m_RequestedSet = 0;
    m_ActiveCode = m_RequestedCode = 0;
    m_Write = 0;
    m_LineLength = kDefaultLine;
    memset(m_Line, 0, m_LineLength * sizeof(float));
    const DOLBY_HEADPHONE_SET* set = DolbyHeadphoneSet(0);
    m_HasLayout = set && ReadDolbyHeadphoneSet(*set, &m_Layout);
}

VOID CDolbyHeadphoneV2::Restart()
{
    m_Write = 0;
    memset(m_Line, 0, m_LineLength * sizeof(float));
}

VOID CDolbyHeadphoneV2::Set(ULONG rate, ULONG channelCode)
{
    ENGINE_TRACE("CDolbyHeadphoneV2::Set(), rate = %d, chans = %d", static_cast<int>(rate),
                 static_cast<int>(channelCode));
    const DOLBY_HEADPHONE_SET* set = DolbyHeadphoneSetForRate(rate);
    m_RequestedSet = set ? set->Set : 1;
    m_RequestedCode = channelCode;
}

VOID CDolbyHeadphoneV2::Activate()
{
    // A request is taken when its set exists and its code is 0..7; else it
    // falls back to what is active. (No trace here: this runs in the
    // render period.)
    const DOLBY_HEADPHONE_SET* set = DolbyHeadphoneSet(m_RequestedSet);
    DOLBY_HEADPHONE_LAYOUT layout;
    if (!set || m_RequestedCode > kLastCode || !ReadDolbyHeadphoneSet(*set, &layout)) {
        m_RequestedSet = m_ActiveSet;
        m_RequestedCode = m_ActiveCode;
        return;
    }
    m_ActiveSet = m_RequestedSet;
    m_ActiveCode = m_RequestedCode;
    m_Write = 0;
    m_LineLength = set->LineLength;
    memset(m_Line, 0, m_LineLength * sizeof(float));
    m_Layout = layout;
    m_HasLayout = TRUE;
}

VOID CDolbyHeadphoneV2::UpdateParams(float* const* channels, float* const* outChannels, ULONG count)
{
    if (m_RequestedSet != m_ActiveSet || m_RequestedCode != m_ActiveCode)
        Activate();
    float* left = outChannels[0];
    float* right = outChannels[1];
    if (!m_HasLayout) {
        memset(left, 0, count * sizeof(float));
        memset(right, 0, count * sizeof(float));
        return;
    }
    const DOLBY_HEADPHONE_LAYOUT& l = m_Layout;
    const BOOLEAN fiveOne = m_ActiveCode == 5;
    const BOOLEAN sevenOne = m_ActiveCode == 7;
    for (ULONG n = 0; n < count; ++n) {
        // 1. The write position advances.
        m_Write = m_Write + 1 == m_LineLength ? 0 : m_Write + 1;
        // 2. Reflections: each feedback line's output.
        float reflection[kDolbyHeadphoneSources];
        for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
            float sum = 0.0f;
            for (ULONG t = 0; t < l.Taps; ++t)
                sum += l.ReflectionTaps[k][t] * Read(l.ReflectionDelay[k] + t);
            reflection[k] = sum;
        }
        // 3. Inputs.
        float in[kDhInputs] = {};
        if (fiveOne || sevenOne) {
            const float lfe = channels[ChLfe][n] * kLfeShare;
            in[InLeftFront] = (channels[ChFrontLeft][n] + lfe) * kInputScale;
            in[InRightFront] = (channels[ChFrontRight][n] + lfe) * kInputScale;
            in[InCentre] = channels[ChCentre][n] * kInputScale;
            in[InLeftSurround] = channels[ChSideLeft][n] * kInputScale;
            in[InRightSurround] = channels[ChSideRight][n] * kInputScale;
            if (sevenOne) {
                in[InLeftBack] = channels[ChBackLeft][n] * kInputScale;
                in[InRightBack] = channels[ChBackRight][n] * kInputScale;
            }
        }
        // 4. Network sections.
        float state[kDolbyHeadphoneSources];
        for (ULONG k = 0; k < kDolbyHeadphoneSources; ++k) {
            const float m = l.InputGains[2 * k] * in[kSectionInputs[k][0]] +
                            l.InputGains[2 * k + 1] * in[kSectionInputs[k][1]];
            const ULONG p = l.SectionPosition[k];
            const float v = m + l.SectionTap4[k] * Read(p + kSectionTapA) + l.SectionTap5[k] * Read(p + kSectionTapB);
            At(p) = 2.0f * v;
            state[k] = v + reflection[k];
        }
        // 5. Binaural segments.
        float ears[2] = {0.0f, 0.0f};
        for (ULONG s = 0; s < kDolbyHeadphoneSegments; ++s) {
            const ULONG start = l.SegmentStart[s];
            for (ULONG e = 0; e < 2; ++e) {
                const float* h = l.SegmentTaps[s][e];
                float sum = 0.0f;
                for (ULONG i = 0; i < l.SegmentLength[s]; ++i)
                    sum += h[i] * Read(start + kSegmentStride * i);
                ears[e] += sum;
            }
        }
        // 6. Clamp and quantise.
        left[n] = Quantise(ears[0]);
        right[n] = Quantise(ears[1]);
        // 7. Feedback.
        for (ULONG j = 0; j < kDolbyHeadphoneSources; ++j) {
            const float* row = l.Feedback + kDolbyHeadphoneSources * j;
            At(l.WritePosition[j]) += row[0] * state[0] + row[1] * state[1] + row[2] * state[2] + row[3] * state[3];
        }
    }
}
