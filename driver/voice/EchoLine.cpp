/*
 * Adds a repeating, fading echo to blocks of samples through one circular float line. SetRate must
 * succeed before there is an echo; until then the block passes unchanged and the second output is
 * zero. Line position and damping state carry over between calls, so consecutive blocks join
 * without a seam.
 */
#include "EchoLine.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

inline float ToSample(float v, float*) { return v; }
// The unnamed pointer only selects the overload. The negated test also catches NaN, which becomes
// 0; in-range values lose their fraction, -3.9 giving -3.
inline SHORT ToSample(float v, SHORT*)
{
    if (!(v > -32768.0f))
        return v != v ? 0 : -32768;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<SHORT>(v);
}

}  // namespace

CEchoLine::CEchoLine()
    : m_X1(0.0f), m_Y1(0.0f), m_K(0.0f), m_G(0.0f), m_Rate(kEchoLineRate), m_Cutoff(kEchoCutoffHz),
      m_DelayMs(kEchoDelayMs), m_Length(kEchoLineRate * kEchoLineMilliseconds / 1000), m_Position(0), m_Mix(kEchoMix),
      m_Line(nullptr), m_Feedback(kEchoFeedback), m_Enabled(TRUE), m_Damped(TRUE)
{
    InitDamping();
}

CEchoLine::~CEchoLine()
{
    EngineFree(m_Line);
}

BOOLEAN CEchoLine::SetRate(ULONG rate)
{
    EngineFree(m_Line);
    m_Line = nullptr;
    m_Rate = rate;
    m_Length = static_cast<ULONG>(static_cast<ULONG64>(rate) * kEchoLineMilliseconds / 1000);
    m_Position = 0;
    InitDamping();
    if (m_Length == 0)
        return FALSE;
    m_Line = EngineAllocArray<float>(m_Length);
    if (!m_Line)
        return FALSE;
    memset(m_Line, 0, m_Length * sizeof(float));
    return TRUE;
}

VOID CEchoLine::InitDamping()
{
    // At 44100 Hz c is about 0.293, k -0.547 and g 0.227. A rate of 0 counts as 1 to avoid a
    // division by zero.
    const double c = std::tan(kPi * static_cast<double>(m_Cutoff) / static_cast<double>(m_Rate ? m_Rate : 1));
    m_K = static_cast<float>((c - 1.0) / (c + 1.0));
    m_G = (m_K + 1.0f) / 2.0f;
    m_X1 = m_Y1 = 0.0f;
}

ULONG CEchoLine::Delay() const
{
    const ULONG wanted = static_cast<ULONG>(static_cast<ULONG64>(m_DelayMs) * m_Rate / 1000);
    return wanted < m_Length ? wanted : m_Length;
}

VOID CEchoLine::ProcessFloat(float* block, float* second, ULONG n, ULONG tapSteps)
{
    Process(block, second, n, tapSteps);
}

VOID CEchoLine::ProcessInt16(SHORT* block, SHORT* second, ULONG n, ULONG tapSteps)
{
    Process(block, second, n, tapSteps);
}

template <typename T>
VOID CEchoLine::Process(T* block, T* second, ULONG n, ULONG tapSteps)
{
    const ULONG D = Delay();
    if (!m_Line || D == 0) {
        for (ULONG i = 0; i < n; ++i)
            second[i] = 0;
        return;
    }
    // The line is D samples long: a position at or past D starts again at 0.
    if (m_Position >= D)
        m_Position = 0;
    // At 44100 Hz D is 7056, so 161 steps (7084 samples) wrap to 28.
    const ULONG tap = static_cast<ULONG>((static_cast<ULONG64>(tapSteps) * kEchoTapStep) % D);
    for (ULONG i = 0; i < n; ++i) {
        const float x = static_cast<float>(block[i]);
        float w = m_Line[m_Position] * m_Feedback;
        if (m_Damped) {
            const float y = m_G * (w + m_X1) - m_K * m_Y1;
            m_X1 = w;
            m_Y1 = y;
            w = y;
        }
        ULONG at = m_Position + tap;
        if (at >= D)
            at -= D;
        if (m_Enabled) {
            // Undamped, an input of 1 comes back as 0.4 * 0.45 = 0.18, then 0.081.
            block[i] = ToSample(x + m_Mix * w, block);
            second[i] = ToSample(m_Line[at] * m_Feedback * m_Mix, second);
        } else {
            second[i] = 0;
        }
        // Written after the tap is read, so a tap of 0 still sees the sample from D ago. The line
        // is fed even while the echo is disabled.
        m_Line[m_Position] = x + w;
        if (++m_Position >= D)
            m_Position = 0;
    }
}
