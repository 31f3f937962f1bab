// CSpeakerPanner: re-pans up to seven inputs plus the low-frequency input
// onto the speakers of a layout by angle, splitting each input between the
// two speakers that enclose it with a constant-power law. Changes are
// cross-faded linearly over one block. Blocks are at most 128 frames.
//
// Buffer slots (inputs and outputs alike): 0-4 the first five channels,
// 5 the low-frequency channel, 6 and 7 the last two.
#pragma once

#include "base/wintypes.h"

inline constexpr ULONG kPannerMaxFrames = 128;
inline constexpr ULONG kPannerInputs = 8;

struct PANNER_TARGET {
    ULONG Lower;
    ULONG Upper;
    float LowerGain;
    float UpperGain;
};

class CSpeakerPanner {
public:
    CSpeakerPanner() = default;
    ~CSpeakerPanner() { FreeBuffers(); }
    CSpeakerPanner(const CSpeakerPanner&) = delete;
    CSpeakerPanner& operator=(const CSpeakerPanner&) = delete;

    // channels: the input's channel count including the low-frequency one.
    VOID Init(ULONG channels, ULONG layout);
    // 1, or 0 when memory runs out (then every buffer is freed).
    LONG AllocateBuffers();
    // input 7 is the low-frequency input. Returns 1.
    LONG SetSpeakerAngle(ULONG input, float angle, float gain);
    // 1, or 0 (nothing done) when frames > 128 or buffers are missing.
    LONG Process(float* const* buffers, ULONG frames);
    VOID FreeBuffers();

    // Speaker angle j (for the owner to place speakers); ignored past 8.
    VOID SetSpeakerPosition(ULONG speaker, float angle)
    {
        if (speaker < kPannerInputs)
            m_SpeakerAngles[speaker] = angle;
    }

    ULONG Inputs() const { return m_Inputs; }
    ULONG Outputs() const { return m_Outputs; }
    LONG Fold() const { return m_Fold; }
    float InputAngle(ULONG k) const { return k < kPannerInputs ? m_InputAngles[k] : 0.0f; }
    float SpeakerAngle(ULONG k) const { return k < kPannerInputs ? m_SpeakerAngles[k] : 0.0f; }
    const PANNER_TARGET& NewTarget(ULONG k) const { return m_New[k & 7]; }
    const PANNER_TARGET& CurrentTarget(ULONG k) const { return m_Current[k & 7]; }
    float NewLowGain() const { return m_NewLowGain; }

private:
    ULONG m_Inputs = 0;
    ULONG m_Outputs = 0;
    float m_SpeakerAngles[kPannerInputs] = {};
    float m_InputAngles[kPannerInputs] = {};
    float* m_Work[kPannerInputs] = {};
    float* m_Low = nullptr;
    float m_NewLowGain = 1.0f;
    float m_LowGain = 1.0f;
    PANNER_TARGET m_New[kPannerInputs] = {};
    PANNER_TARGET m_Current[kPannerInputs] = {};
    LONG m_Fold = 0;
    LONG m_Changed = 0;
};
