#include "LevelDetector.h"

#include <cmath>

namespace {

constexpr ULONG kNarrowbandRate = 8000;
constexpr float kFloorRise = 0.999908f;
constexpr float kOnRatio = 2.0f;
constexpr float kOffRatio = 1.414f;
constexpr float kOffsetOfScale = 0.01f;
constexpr float kStartOfScale = 0.1f;

float Follow(float envelope, float a, float release)
{
    return a >= envelope ? a : a + release * (envelope - a);
}

}  // namespace

CLevelDetector::CLevelDetector(ULONG rate, float scale)
    : m_FastRelease(rate == kNarrowbandRate ? 0.998002f : 0.999f),
      m_SlowRelease(rate == kNarrowbandRate ? 0.992218f : 0.996101f),
      m_Offset(kOffsetOfScale * scale),
      m_Fast(kStartOfScale * scale),
      m_Slow(kStartOfScale * scale),
      m_Floor(kStartOfScale * scale),
      m_Active(0)
{
}

LONG CLevelDetector::Update(float v)
{
    const float a = std::fabs(v);
    m_Fast = Follow(m_Fast, a, m_FastRelease);
    m_Slow = Follow(m_Slow, a, m_SlowRelease);
    m_Floor = m_Floor > m_Slow ? m_Slow : m_Slow + kFloorRise * (m_Floor - m_Slow);
    if (m_Fast > kOnRatio * m_Floor + m_Offset)
        m_Active = 1;
    else if (m_Fast < kOffRatio * m_Floor + m_Offset)
        m_Active = 0;
    return m_Active;
}
