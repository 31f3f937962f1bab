// CEchoLine: the microphone echo's damped feedback delay line (250 ms of
// float samples at its rate; the echo delay D = 160 ms of it).
//
// Per sample x: w = line[p] x feedback, through the damping low-pass when
// damping is on; the main output is x + mix x w and a second tap reads the
// line `tap` samples after p (undamped, x feedback x mix); then line[p] =
// x + w and p moves on, wrapping at D. So the main output repeats x every
// D samples, each repeat `feedback` times the one before and low-passed
// once more; the second tap with an offset of 0 is the first repeat
// without the damping.
//
// Damping: the bilinear one-pole low-pass y[n] = g (x[n] + x[n-1]) -
// k y[n-1], c = tan(pi x cut-off / rate), k = (c - 1) / (c + 1), g = (k +
// 1) / 2: unity at DC, -3 dB at the cut-off (4 kHz), zero at half the rate.
#pragma once

#include "EngineAlloc.h"

inline constexpr ULONG kEchoLineRate = 44100;
inline constexpr ULONG kEchoLineMilliseconds = 250;
inline constexpr ULONG kEchoDelayMs = 160;
inline constexpr ULONG kEchoCutoffHz = 4000;
inline constexpr float kEchoFeedback = 0.45f;
inline constexpr float kEchoMix = 0.4f;
// The second tap's offset comes in steps of this many samples.
inline constexpr ULONG kEchoTapStep = 44;

class CEchoLine : public CEngineObject {
public:
    CEchoLine();
    ~CEchoLine();
    CEchoLine(const CEchoLine&) = delete;
    CEchoLine& operator=(const CEchoLine&) = delete;

    // A cleared line of rate x 250 / 1000 samples, the position at 0 and the
    // damping for the cut-off at that rate. FALSE (and no line) when the
    // memory cannot be had.
    BOOLEAN SetRate(ULONG rate);

    // n samples in place; the second tap, `tapSteps` x 44 samples after the
    // write position, into `second`. Without a line both pass the input
    // and a silent tap. The 16-bit form clamps and truncates both outputs.
    VOID ProcessFloat(float* block, float* second, ULONG n, ULONG tapSteps);
    VOID ProcessInt16(SHORT* block, SHORT* second, ULONG n, ULONG tapSteps);

    VOID SetMix(float mix) { m_Mix = mix; }
    float Mix() const { return m_Mix; }
    VOID SetEnabled(BOOLEAN enabled) { m_Enabled = enabled; }
    VOID SetDamped(BOOLEAN damped) { m_Damped = damped; }
    // The delay D in samples: min(line length, delay x rate / 1000).
    ULONG Delay() const;
    ULONG Length() const { return m_Length; }
    ULONG Position() const { return m_Position; }
    float DampingK() const { return m_K; }
    float DampingG() const { return m_G; }

private:
    template <typename T>
    VOID Process(T* block, T* second, ULONG n, ULONG tapSteps);
    VOID InitDamping();

    float m_X1;  // damping filter: last input and output
    float m_Y1;
    float m_K;
    float m_G;
    ULONG m_Rate;
    ULONG m_Cutoff;
    ULONG m_DelayMs;
    ULONG m_Length;
    ULONG m_Position;
    float m_Mix;
    float* m_Line;
    float m_Feedback;
    BOOLEAN m_Enabled;
    BOOLEAN m_Damped;
};
