#include "Listener3D.h"
#include "ReverbListener.h"
#include "VoiceNode3D.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// A mono upstream that hands out a prepared signal frame by frame.
class CTestMonoSource : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    explicit CTestMonoSource(std::vector<float> signal) : m_Signal(std::move(signal)) {}
    STDMETHODIMP SetSink(IAudioNode*) override { return S_OK; }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& pair, ULONG frames, ULONG) override
    {
        for (ULONG i = 0; i < frames; ++i) {
            const float v = m_At < m_Signal.size() ? m_Signal[m_At] : 0.0f;
            ++m_At;
            pair.Left[i] = v;
            pair.Right[i] = v;
        }
        *pair.Valid = 1;
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override { return 0; }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, const AUDIO_PAIR&, ULONG, ULONG) override
    {
        return 0;
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

    std::vector<float> m_Signal;
    size_t m_At = 0;
};

STDMETHODIMP CTestMonoSource::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

// A multichannel upstream that reads as a voice does: pairs in reader order
// (front; back for two pairs; front, centre/LFE, back, side for three and
// four), every sample of engine channel c worth c + 1.
class CTestChannelSource : public IAudioNodeOutput, public CEngineUnknown {
public:
    DECLARE_STD_UNKNOWN();
    STDMETHODIMP SetSink(IAudioNode*) override { return S_OK; }
    STDMETHODIMP ReadStereo(float*, float*) override { return E_NOTIMPL; }
    STDMETHODIMP_(LONG) ReadPair(const AUDIO_PAIR& p, ULONG frames, ULONG) override
    {
        Fill(p, 0, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG) ReadTwoPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, ULONG frames, ULONG) override
    {
        Fill(p1, 0, frames);
        Fill(p2, 2, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG)
    ReadThreePairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, ULONG frames, ULONG) override
    {
        Fill(p1, 0, frames);
        Fill(p2, 4, frames);
        Fill(p3, 2, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP_(LONG)
    ReadFourPairs(const AUDIO_PAIR& p1, const AUDIO_PAIR& p2, const AUDIO_PAIR& p3, const AUDIO_PAIR& p4,
                  ULONG frames, ULONG) override
    {
        Fill(p1, 0, frames);
        Fill(p2, 4, frames);
        Fill(p3, 2, frames);
        Fill(p4, 6, frames);
        return static_cast<LONG>(frames);
    }
    STDMETHODIMP FetchThreePairs(float* const*, ULONG) override { return E_NOTIMPL; }
    STDMETHODIMP FetchFourPairs(float* const*, ULONG) override { return E_NOTIMPL; }

private:
    static VOID Fill(const AUDIO_PAIR& p, ULONG channel, ULONG frames)
    {
        for (ULONG i = 0; i < frames; ++i) {
            p.Left[i] = static_cast<float>(channel + 1);
            p.Right[i] = static_cast<float>(channel + 2);
        }
        *p.Valid = 1;
    }
};

STDMETHODIMP CTestChannelSource::NonDelegatingQueryInterface(REFIID iid, PVOID* object)
{
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioNodeOutput)) {
        *object = static_cast<IAudioNodeOutput*>(this);
        AddRef();
        return STATUS_SUCCESS;
    }
    return E_NOINTERFACE;
}

class ThreeDTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NtSimReset();
        m_Listener.Reset();
        m_Listener.Commit(1);
        Init3DState(&m_Voice);
        for (ULONG i = 0; i < 128; ++i) {
            m_Up[i] = i / 128.0f;
            m_Down[i] = (128 - i) / 128.0f;
        }
    }
    void TearDown() override { EXPECT_EQ(NtPoolOutstandingBlocks(NT_POOL_OWNER_ANY), 0u); }

    void Place(float x, float y, float z)
    {
        ASSERT_EQ(Set3DBufferPosition(&m_Voice, {x, y, z}), S_OK);
        Compute3DBuffer(&m_Voice, &m_Listener);
    }

    C3DListener m_Listener;
    VOICE_3D_STATE m_Voice;
    float m_Up[128];
    float m_Down[128];
};

struct AngleCase {
    const char* name;
    DS3D_VECTOR position;
    float azimuth;
    float elevation;
    ULONG frontWeight;
};

class ThreeDAngles : public ThreeDTest, public ::testing::WithParamInterface<AngleCase> {};

// Azimuth and elevation by the octant approximation, and the front / back
// weights, for sources around a listener facing +z with +y up.
TEST_P(ThreeDAngles, PositionGivesTheAnglesAndWeights)
{
    const AngleCase& c = GetParam();
    Place(c.position.x, c.position.y, c.position.z);
    EXPECT_NEAR(m_Voice.Azimuth, c.azimuth, 1e-4) << c.name;
    EXPECT_NEAR(m_Voice.Elevation, c.elevation, 1e-4) << c.name;
    EXPECT_EQ(m_Voice.FrontWeight, c.frontWeight) << c.name;
    EXPECT_EQ(m_Voice.FrontWeight + m_Voice.BackWeight, 0x10000u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThreeDAngles,
    ::testing::Values(AngleCase{"front", {0, 0, 10}, 0, 0, 0x10000}, AngleCase{"right", {10, 0, 0}, 90, 0, 0x8000},
                      AngleCase{"left", {-10, 0, 0}, -90, 0, 0x8000}, AngleCase{"behind", {0, 0, -10}, 180, 0, 0},
                      AngleCase{"above", {0, 10, 0}, 0, 90, 0x8000}, AngleCase{"below", {0, -10, 0}, 0, -90, 0x8000},
                      AngleCase{"front-left", {-5, 0, 5}, -45, 0, 0x10000},
                      AngleCase{"half-right", {5, 0, 10}, 22.5f, 0, 0x10000},
                      AngleCase{"raised-front", {0, 5, 10}, 0, 22.5f, 0x10000},
                      AngleCase{"back-right", {10, 0, -10}, 135, 0, 0},
                      AngleCase{"right-front", {10, 0, 4}, 72, 0, 45875},
                      // Closer than 0.5 m: weights drawn toward 0x8000.
                      AngleCase{"near-front", {0, 0, 0.25f}, 0, 0, 0xC000},
                      AngleCase{"at-listener", {0, 0, 0}, 0, 0, 0x8000}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '-')
                ch = '_';
        return n;
    });

// The octant approximation in double from the exact offset: azimuth and
// elevation in degrees (listener axes front f, right r = top x front, top t).
struct OctantAngles {
    double azimuth;
    double elevation;
};
OctantAngles ReferenceAngles(double f, double s, double u)
{
    const double g = std::sqrt(f * f + s * s), au = std::fabs(u), af = std::fabs(f), as = std::fabs(s);
    double el = au < g ? au / g * 45.0 : 90.0 - g / au * 45.0;
    double az = af > as ? as / af * 45.0 : as == 0.0 ? 0.0 : 90.0 - af / as * 45.0;
    if (f < 0.0)
        az = 180.0 - az;
    if (s < 0.0)
        az = -az;
    return {az == -180.0 ? 180.0 : az, u < 0.0 ? -el : el};
}

// Sources anywhere around a moved and turned listener (axes of any length):
// the stored angles and lateral/frontal sines against a double reference.
TEST_F(ThreeDTest, AnglesMatchADoubleReferenceAnywhere)
{
    struct Listener {
        DS3D_VECTOR position;
        DS3D_VECTOR front;
        DS3D_VECTOR top;
    };
    const Listener listeners[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{3.5f, -1.25f, 20}, {0.6f, 0, 0.8f}, {0, 1, 0}},
        {{-7, 2, 0.5f}, {0, 0, 3}, {0, 0.5f, 0}},  // axes longer and shorter than 1
        {{100, 50, -25}, {0.36f, 0.48f, -0.8f}, {0.8f, -0.6f, 0}},
    };
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) / double(1u << 24) * 2.0 - 1.0;
    };
    double worstAngle = 0.0, worstSine = 0.0;
    for (const Listener& l : listeners) {
        ASSERT_EQ(m_Listener.SetPosition(l.position), S_OK);
        ASSERT_EQ(m_Listener.SetOrientation(l.front, l.top), S_OK);
        m_Listener.Commit(0);
        const DS3D_VECTOR& f = l.front;
        const DS3D_VECTOR& t = l.top;
        const double r[3] = {double(t.y) * f.z - double(t.z) * f.y, double(t.z) * f.x - double(t.x) * f.z,
                             double(t.x) * f.y - double(t.y) * f.x};
        for (int i = 0; i < 2000; ++i) {
            // Distances from millimetres to kilometres.
            const double scale = std::pow(10.0, 3.0 * next());
            const DS3D_VECTOR p = {float(l.position.x + scale * next()), float(l.position.y + scale * next()),
                                   float(l.position.z + scale * next())};
            Place(p.x, p.y, p.z);
            const double o[3] = {double(p.x) - l.position.x, double(p.y) - l.position.y,
                                 double(p.z) - l.position.z};
            const double length = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
            const double df = o[0] * f.x + o[1] * f.y + o[2] * f.z;
            const double ds = o[0] * r[0] + o[1] * r[1] + o[2] * r[2];
            const double du = o[0] * t.x + o[1] * t.y + o[2] * t.z;
            const OctantAngles ref = ReferenceAngles(df, ds, du);
            // Around +-180 degrees the azimuth may land on either side.
            double da = std::fabs(m_Voice.Azimuth - ref.azimuth);
            da = std::min(da, 360.0 - da);
            worstAngle = std::max({worstAngle, da, std::fabs(m_Voice.Elevation - ref.elevation)});
            worstSine = std::max({worstSine, std::fabs(m_Voice.DotFront - df / length),
                                  std::fabs(m_Voice.DotRight - ds / length)});
        }
    }
    EXPECT_LT(worstAngle, 1e-4);
    // The sines are taken with the axes as they are (not unit): within a
    // few float steps of their size.
    EXPECT_LT(worstSine, 3 * 9.0 * 1.2e-7);
}

TEST_F(ThreeDTest, DistanceLawFollowsRolloffAndMinimum)
{
    struct Case {
        float minDistance;
        float maxDistance;
        float rolloff;
        float z;
        double attenuation;  // mB
    };
    const Case cases[] = {
        {1, 1e9f, 1, 10, -2000},        // inverse distance: -20 dB per decade
        {1, 1e9f, 1, 0.5f, 0},          // inside the minimum
        {1, 5, 1, 10, -2000 * std::log10(5.0)},  // held at the maximum
        {1, 1e9f, 2, 10, -2000 * std::log10(19.0)},
        {1, 1e9f, 0, 10, 0},
        {0, 1e9f, 1, 1, -4000},         // a minimum of 0 counts as 0.01 m
    };
    for (const Case& c : cases) {
        Init3DState(&m_Voice);
        m_Voice.Pending.flMinDistance = c.minDistance;  // past the setters: 0 is refused there
        m_Voice.Pending.flMaxDistance = c.maxDistance;
        ASSERT_EQ(m_Listener.SetRolloffFactor(c.rolloff), S_OK);
        m_Listener.Commit(0);
        Place(0, 0, c.z);
        EXPECT_NEAR(DistanceAttenuation(m_Voice), c.attenuation, 0.5) << c.z << " " << c.rolloff;
        const double gain = std::pow(10.0, c.attenuation / 2000.0);
        EXPECT_NEAR(double(m_Voice.Gain16), std::min(65535.0, gain * 65535.0), 1.0);
    }
}

TEST_F(ThreeDTest, ConeAttenuationByAngleFromTheAxis)
{
    struct Case {
        DS3D_VECTOR orientation;
        double angle;
        double attenuation;
    };
    // Source 5 m in front; inside 90, outside 270 degrees, -3000 mB outside.
    const Case cases[] = {
        {{0, 0, -1}, 0, 0},       // pointing at the listener
        {{1, 0, 0}, 180, -1500},  // listener at 90 degrees off the axis
        {{0, 0, 1}, 360, -3000},  // pointing away
    };
    for (const Case& c : cases) {
        Init3DState(&m_Voice);
        ASSERT_EQ(Set3DBufferConeAngles(&m_Voice, 90, 270), S_OK);
        ASSERT_EQ(Set3DBufferConeOutsideVolume(&m_Voice, -3000), S_OK);
        ASSERT_EQ(Set3DBufferConeOrientation(&m_Voice, c.orientation), S_OK);
        Place(0, 0, 5);
        EXPECT_NEAR(m_Voice.ConeAngle, c.angle, 1e-3);
        EXPECT_NEAR(m_Voice.ConeAttenuation, c.attenuation, 0.5);
    }
}

// The final gain follows the cone and the distance law together while the
// source moves and its cone changes between frames: it stays the power of
// the two levels' sum, and leaving the law's range gives the cone's alone.
TEST_F(ThreeDTest, FinalGainFollowsConeAndDistanceAcrossFrames)
{
    struct Step {
        DS3D_VECTOR orientation;
        LONG outsideVolume;
        float z;
        double cone;  // mB, the level for the orientation's angle
    };
    // Inside 90, outside 270 degrees; the source ahead of the listener at z.
    const Step steps[] = {
        {{0, 0, 1}, -3000, 10, -3000},  // pointing away
        {{0, 0, 1}, -3000, 12.5f, -3000},
        {{1, 0, 0}, -3000, 3, -1500},  // 90 degrees off the axis
        {{1, 0, 0}, -600, 3, -300},    // the same angle, a new outside volume
        {{1, 0, 0}, -600, 0.5f, -300}, // inside the minimum distance
        {{0, 0, -1}, -600, 40, 0},     // pointing at the listener
        {{0, 0, 1}, -10000, 7, -10000},
    };
    ASSERT_EQ(m_Listener.SetRolloffFactor(1.5f), S_OK);
    m_Listener.Commit(0);
    ASSERT_EQ(Set3DBufferConeAngles(&m_Voice, 90, 270), S_OK);
    for (const Step& s : steps) {
        ASSERT_EQ(Set3DBufferConeOutsideVolume(&m_Voice, s.outsideVolume), S_OK);
        ASSERT_EQ(Set3DBufferConeOrientation(&m_Voice, s.orientation), S_OK);
        Place(0, 0, s.z);
        const double law = s.z <= 1.0f ? 1.0 : 1.0 + 1.5 * (s.z - 1.0);
        const double level = s.cone - 2000.0 * std::log10(law);
        const double gain = std::pow(10.0, level / 2000.0);
        EXPECT_NEAR(m_Voice.FinalGain / gain, 1.0, 1e-5) << s.z << " " << s.cone;
        EXPECT_NEAR(double(m_Voice.Gain16), gain * 65535.0, 1.0) << s.z << " " << s.cone;
    }
}

TEST_F(ThreeDTest, DopplerRatioFromTheRelativeVelocity)
{
    struct Case {
        DS3D_VECTOR source;
        DS3D_VECTOR listener;
        float doppler;
        ULONG ratio;
    };
    const Case cases[] = {
        {{0, 0, 34.2f}, {0, 0, 0}, 1, 58982},   // receding at a tenth of the speed of sound
        {{0, 0, -34.2f}, {0, 0, 0}, 1, 72090},  // approaching
        {{0, 0, 0}, {0, 0, -34.2f}, 1, 58982},  // the listener receding instead
        {{0, 0, 34.2f}, {0, 0, 0}, 0, 65536},   // Doppler off
        {{0, 0, -3420}, {0, 0, 0}, 1, 655360},  // capped at 10
    };
    for (const Case& c : cases) {
        Init3DState(&m_Voice);
        ASSERT_EQ(m_Listener.SetVelocity(c.listener), S_OK);
        ASSERT_EQ(m_Listener.SetDopplerFactor(c.doppler), S_OK);
        m_Listener.Commit(0);
        ASSERT_EQ(Set3DBufferVelocity(&m_Voice, c.source), S_OK);
        Place(0, 0, 10);
        EXPECT_NEAR(double(m_Voice.DopplerRatio), double(c.ratio), 1.0);
    }
}

// Head-relative positions are already relative to the listener: moving the
// listener does not move the source.
TEST_F(ThreeDTest, HeadRelativePositionIgnoresTheListenerPosition)
{
    ASSERT_EQ(m_Listener.SetPosition({100, 0, 50}), S_OK);
    m_Listener.Commit(0);
    ASSERT_EQ(Set3DBufferMode(&m_Voice, kDs3dModeHeadRelative), S_OK);
    Place(2, 0, 0);
    EXPECT_NEAR(m_Voice.Distance, 2.0, 1e-6);
    EXPECT_NEAR(m_Voice.Azimuth, 90.0, 1e-4);
    // Turning the listener to face +x keeps a head-relative source on its right.
    ASSERT_EQ(m_Listener.SetOrientation({1, 0, 0}, {0, 1, 0}), S_OK);
    m_Listener.Commit(0);
    Compute3DBuffer(&m_Voice, &m_Listener);
    EXPECT_NEAR(m_Voice.Azimuth, 90.0, 1e-4);
    // The same world position in normal mode is far away and behind-left.
    ASSERT_EQ(Set3DBufferMode(&m_Voice, kDs3dModeNormal), S_OK);
    Compute3DBuffer(&m_Voice, &m_Listener);
    EXPECT_GT(m_Voice.Distance, 100.0);
}

// Front and top parallel leave the listener no right axis; a source on
// their perpendicular still gets finite angles and the distance law's gain.
TEST_F(ThreeDTest, ParallelListenerAxesGiveFiniteAngles)
{
    ASSERT_EQ(m_Listener.SetOrientation({0, 0, 1}, {0, 0, 1}), S_OK);
    m_Listener.Commit(0);
    Place(2, 0, 0);
    EXPECT_EQ(m_Voice.Elevation, 0.0f);
    EXPECT_EQ(m_Voice.Azimuth, 0.0f);
    EXPECT_NEAR(m_Voice.FinalGain, 0.5, 1e-6);  // rolloff 1, minimum 1: 1 / 2
    EXPECT_EQ(m_Voice.GridElevation, 0);
    EXPECT_EQ(m_Voice.GridAzimuth, 0);
}

TEST_F(ThreeDTest, DeferredListenerChangesWaitForTheCommit)
{
    struct Counter {
        static VOID Changed(PVOID context, ULONG) { ++*static_cast<int*>(context); }
    };
    int changes = 0;
    m_Listener.Init(&changes, 1, FOCUS_SETTINGS{1.0f, 0, 0, 0, 0, 0}, &Counter::Changed);
    m_Listener.SetDeferred(1);
    ASSERT_EQ(m_Listener.SetPosition({1, 2, 3}), S_OK);
    m_Listener.Update();
    EXPECT_EQ(m_Listener.Committed().vPosition.x, 0.0f);
    EXPECT_EQ(changes, 0);
    m_Listener.SetDeferred(0);
    EXPECT_EQ(m_Listener.Committed().vPosition.z, 3.0f);
    EXPECT_EQ(changes, 1);
    // Orientation changes derive the right vector (top x front).
    ASSERT_EQ(m_Listener.SetOrientation({-1, 0, 0}, {0, 1, 0}), S_OK);
    m_Listener.Update();
    EXPECT_FLOAT_EQ(m_Listener.Right().z, 1.0f);
}

TEST_F(ThreeDTest, PropertyEntryPointsRefuseBadValues)
{
    const float nan = std::nanf("");
    EXPECT_EQ(m_Listener.SetPosition({nan, 0, 0}), E_INVALIDARG);
    EXPECT_EQ(m_Listener.SetOrientation({0, 0, 0}, {0, 1, 0}), E_INVALIDARG);
    EXPECT_EQ(m_Listener.SetDistanceFactor(0), E_INVALIDARG);
    EXPECT_EQ(m_Listener.SetRolloffFactor(10.5f), E_INVALIDARG);
    EXPECT_EQ(m_Listener.SetDopplerFactor(-1), E_INVALIDARG);
    EXPECT_EQ(m_Listener.SetAll(nullptr), E_POINTER);
    DS3D_LISTENER_RECORD l = kDs3dListenerDefault;
    l.dwSize = 60;
    EXPECT_EQ(m_Listener.SetAll(&l), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferConeAngles(&m_Voice, 200, 100), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferConeAngles(&m_Voice, 10, 361), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferConeOutsideVolume(&m_Voice, 1), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferMinDistance(&m_Voice, 0), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferMaxDistance(&m_Voice, std::numeric_limits<float>::infinity()), E_INVALIDARG);
    EXPECT_EQ(Set3DBufferMode(&m_Voice, 3), E_INVALIDARG);
    DS3D_BUFFER_RECORD b = kDs3dBufferDefault;
    b.flMinDistance = 10;
    b.flMaxDistance = 5;
    EXPECT_EQ(Set3DBufferAll(&m_Voice, &b), E_INVALIDARG);
    // Nothing refused reached the pending records.
    EXPECT_EQ(std::memcmp(&m_Listener.Pending(), &kDs3dListenerDefault, sizeof(l)), 0);
    EXPECT_EQ(std::memcmp(&m_Voice.Pending, &kDs3dBufferDefault, sizeof(b)), 0);
}

TEST_F(ThreeDTest, ReverbSourceGetsDistanceAndDirectLevel)
{
    CReverbListener listener;
    CReverbSource source(&listener);
    source.ResetEax2Source();
    m_Voice.Reverb = &source;
    ASSERT_EQ(source.SetDirect(-2000), S_OK);
    source.CommitEax2();
    ASSERT_EQ(Set3DBufferPosition(&m_Voice, {3, 0, 4}), S_OK);
    Update3D(&m_Voice, &m_Listener);
    EXPECT_FLOAT_EQ(source.Distance(), 5.0f);
    EXPECT_NEAR(source.Direction()[0], 0.3f, 1e-6);  // s / 2
    EXPECT_NEAR(source.Direction()[2], 0.4f, 1e-6);  // f / 2
    // Distance law (-2000 log10 5) and the direct level (-20 dB).
    EXPECT_NEAR(double(m_Voice.Gain16), 65535.0 / 5.0 * 0.1, 1.0);
}

// Voice node --------------------------------------------------------------

struct Rendered {
    std::vector<float> left, right;
};

Rendered RenderVoice(C3DVoiceNode* node, ULONG frames, ULONG blocks, ULONG pass = 1)
{
    Rendered r;
    std::vector<float> l(frames), rr(frames);
    for (ULONG b = 0; b < blocks; ++b) {
        LONG valid = 0;
        AUDIO_PAIR pair{l.data(), rr.data(), &valid};
        node->ReadPair(pair, frames, pass);
        if (!valid) {
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(rr.begin(), rr.end(), 0.0f);
        }
        r.left.insert(r.left.end(), l.begin(), l.end());
        r.right.insert(r.right.end(), rr.begin(), rr.end());
    }
    return r;
}

size_t Peak(const std::vector<float>& v)
{
    size_t at = 0;
    for (size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > std::fabs(v[at]))
            at = i;
    return at;
}

// A source to the right: the right ear is louder and the left ear hears it
// later by the interaural delay.
TEST_F(ThreeDTest, SourceToTheRightIsLouderRightAndLateLeft)
{
    constexpr ULONG kRate = 48000;
    std::vector<float> signal(4096, 0.0f);
    signal[300] = 1.0f;
    auto* source = new CTestMonoSource(signal);
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, kRate, 1, 1, 0, m_Up, m_Down, 2, 1), S_OK);
    Place(10, 0, 0);
    VOICE_3D_EARS ears;
    Ears3D(&m_Voice, kRate, &ears);
    EXPECT_GT(ears.DelayLeft, 20u);
    EXPECT_EQ(ears.DelayRight, 0u);
    node->SetPosition3D(m_Voice.Azimuth, m_Voice.Elevation, ears.DelayLeft, ears.DelayRight, ears.LevelLeft,
                        ears.LevelRight, ears.LevelFront, ears.LevelRear);
    ASSERT_EQ(node->Start(), S_OK);
    const Rendered r = RenderVoice(node, node->Frames(), 8);
    const size_t peakRight = Peak(r.right);
    EXPECT_EQ(peakRight, 300u);
    double el = 0, er = 0;
    for (size_t i = 0; i < r.left.size(); ++i) {
        el += double(r.left[i]) * r.left[i];
        er += double(r.right[i]) * r.right[i];
    }
    EXPECT_GT(er, 4 * el);
    if (el > 1e-12) {
        EXPECT_EQ(Peak(r.left), 300u + ears.DelayLeft);
    }
    // Without the front/back weighting the far ear still gets the delayed,
    // quieter copy.
    auto* plain = new C3DVoiceNode();
    plain->AddRef();
    source->m_At = 0;
    ASSERT_EQ(plain->Init(nullptr, source, kRate, 1, 1, 0, m_Up, m_Down, 2, 0), S_OK);
    plain->SetPosition3D(m_Voice.Azimuth, m_Voice.Elevation, ears.DelayLeft, ears.DelayRight, ears.LevelLeft,
                         ears.LevelRight, 0x10000, 0);
    ASSERT_EQ(plain->Start(), S_OK);
    const Rendered p = RenderVoice(plain, plain->Frames(), 8);
    EXPECT_EQ(Peak(p.left), 300u + ears.DelayLeft);
    EXPECT_EQ(Peak(p.right), 300u);
    EXPECT_LT(std::fabs(p.left[Peak(p.left)]), std::fabs(p.right[300]));
    plain->Release();
    node->Release();
    source->Release();
}

// The delay table gives the arcsine's ears exactly: on a spread of lateral
// sines over all of [0, 1], and on every float within 64 steps of each
// threshold, at the engine's rates, both sides.
TEST_F(ThreeDTest, DelayTableGivesTheArcsineEars)
{
    m_Voice.Distance = 3.0;
    m_Voice.Gain16 = 40000;
    m_Voice.FrontWeight = 0x9000;
    m_Voice.BackWeight = 0x7000;
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    for (ULONG rate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u}) {
        EARS_DELAY_TABLE table{};
        InitEarsDelayTable(&table, rate);
        ASSERT_EQ(table.Rate, rate);
        std::vector<uint32_t> bits;
        for (uint32_t b = 0; b <= one; b += 16411)
            bits.push_back(b);
        bits.push_back(one);
        for (float t : table.Threshold)
            if (t <= 1.0f)
                for (int d = -64; d <= 64; ++d) {
                    const int64_t b = int64_t(std::bit_cast<uint32_t>(t)) + d;
                    if (b >= 0 && b <= int64_t(one))
                        bits.push_back(uint32_t(b));
                }
        ULONG mismatches = 0, largest = 0;
        for (uint32_t b : bits)
            for (float sign : {1.0f, -1.0f}) {
                m_Voice.DotRight = sign * std::bit_cast<float>(b);
                VOICE_3D_EARS byArcsine{}, byTable{};
                Ears3D(&m_Voice, rate, &byArcsine);
                Ears3D(&m_Voice, table, &byTable);
                largest = std::max(largest, std::max(byArcsine.DelayLeft, byArcsine.DelayRight));
                if (std::memcmp(&byArcsine, &byTable, sizeof(byTable)) != 0)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0u) << rate;
        // The table spans the whole range of delays at this rate.
        EXPECT_EQ(largest, std::min<ULONG>(64, ULONG(0.0875 / 343.0 * (std::asin(1.0) + 1.0) * rate + 0.5))) << rate;
    }
}

// The far ear's level is the near level less 6 dB at the side, 10^(-6 a /
// 20) for the lateral sine a, rounded: against a double reference, both
// sides, over the whole range of a and of the 16-bit gain.
TEST_F(ThreeDTest, FarEarLevelFollowsTheLateralSine)
{
    m_Voice.Distance = 2.0;
    EARS_DELAY_TABLE table{};
    InitEarsDelayTable(&table, 48000);
    double worst = 0.0;
    for (ULONG gain : {0u, 1u, 255u, 32768u, 40000u, 65535u}) {
        m_Voice.Gain16 = gain;
        for (int i = 0; i <= 4096; ++i) {
            const float a = i == 4096 ? 1.0f : std::ldexp(float(i) + 0.37f, -12);
            for (float sign : {1.0f, -1.0f}) {
                m_Voice.DotRight = sign * a;
                VOICE_3D_EARS ears{};
                Ears3D(&m_Voice, table, &ears);
                const double far = gain * std::pow(10.0, -6.0 * a / 20.0);
                const ULONG farLevel = sign > 0 ? ears.LevelLeft : ears.LevelRight;
                const ULONG nearLevel = sign > 0 ? ears.LevelRight : ears.LevelLeft;
                ASSERT_EQ(nearLevel, gain);
                worst = std::max(worst, std::fabs(farLevel - far));
            }
        }
    }
    // Rounded to the nearest level: half a step, and one at most where a
    // value lies on a half.
    EXPECT_LE(worst, 1.0);
}

// A cone that gets an outside after frames without one (whose angle is not
// made) attenuates by the source's angle at once, without moving it.
TEST_F(ThreeDTest, ConeGivenAnOutsideTakesTheCurrentAngle)
{
    m_Listener.Update();  // no listener change pending: only the voice's own bits
    ASSERT_EQ(m_Listener.Dirty(), 0u);
    ASSERT_EQ(Set3DBufferConeOrientation(&m_Voice, {1, 0, 0}), S_OK);
    for (float z : {3.0f, 4.0f, 5.0f})
        Place(0, 0, z);
    EXPECT_EQ(m_Voice.ConeAttenuation, 0.0f);
    ASSERT_EQ(Set3DBufferConeAngles(&m_Voice, 90, 270), S_OK);
    ASSERT_EQ(Set3DBufferConeOutsideVolume(&m_Voice, -3000), S_OK);
    Compute3DBuffer(&m_Voice, &m_Listener);
    EXPECT_NEAR(m_Voice.ConeAngle, 180.0, 1e-3);  // the listener 90 degrees off the axis
    EXPECT_NEAR(m_Voice.ConeAttenuation, -1500.0, 0.5);
}

// With focus on, the gain takes the distance law's level with the zone's:
// 0.1 x min(1, 10^((law + zone) / 2000)); with a rolloff of 0, the zone's
// boost offsets at most the attenuation of the focus rolloff.
TEST_F(ThreeDTest, FocusGainTakesTheDistanceLevel)
{
    struct Case {
        float rolloff;
        float z;
        double zone;  // mB, the level the zone gives the source ahead
    };
    const Case cases[] = {
        {1, 10, 600}, {1, 0.5f, 600}, {2, 4, 600}, {0, 10, 600}, {0, 3, 300}, {0, 0.5f, 600},
    };
    FOCUS_SETTINGS focus{0.5f, 1, 0, 60, 600, 0};
    for (const Case& c : cases) {
        focus.ZoneLevel = LONG(c.zone);
        ASSERT_EQ(m_Listener.SetFocus(focus), S_OK);
        ASSERT_EQ(m_Listener.SetRolloffFactor(c.rolloff), S_OK);
        m_Listener.Commit(0);
        Init3DState(&m_Voice);
        Place(0, 0, c.z);
        const double R = c.rolloff != 0.0f ? c.rolloff * 0.5 : 0.5;
        const double law = c.z <= 1.0f ? 1.0 : 1.0 + R * (c.z - 1.0);
        const double distance = -2000.0 * std::log10(law);
        EXPECT_NEAR(DistanceAttenuation(m_Voice), distance, 1e-3) << c.z << " " << c.rolloff;
        const double level = c.rolloff != 0.0f ? distance + c.zone : std::min(0.0, distance + c.zone);
        const double gain = std::min(1.0, std::pow(10.0, level / 2000.0)) * 0.1;
        EXPECT_NEAR(m_Voice.FinalGain / gain, 1.0, 1e-5) << c.z << " " << c.rolloff;
    }
}

TEST_F(ThreeDTest, DelaysAreClampedToTheHistory)
{
    std::vector<float> signal(2048, 0.0f);
    signal[600] = 1.0f;
    auto* source = new CTestMonoSource(signal);
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, 48000, 1, 1, 0, m_Up, m_Down, 2, 0), S_OK);
    node->SetPosition3D(90, 0, 100000, 5000, 0x10000, 0x10000, 0x10000, 0);
    EXPECT_EQ(node->TargetDelay(0), 64u);
    EXPECT_EQ(node->TargetDelay(1), 64u);
    ASSERT_EQ(node->Start(), S_OK);
    const Rendered r = RenderVoice(node, node->Frames(), 6);
    EXPECT_EQ(Peak(r.left), 664u);
    node->Release();
    source->Release();
}

TEST_F(ThreeDTest, SmallGainChangesDoNotCrossFade)
{
    auto* source = new CTestMonoSource(std::vector<float>(100, 0.5f));
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, 44100, 1, 0, 0, m_Up, m_Down, 2, 0), S_OK);
    ASSERT_EQ(node->Start(), S_OK);
    node->SetChannelGain(-1, 0x8000);
    RenderVoice(node, node->Frames(), 1, 0);
    EXPECT_EQ(node->State(), 0);
    node->SetChannelGain(0, 0x8001);
    EXPECT_EQ(node->State(), 0);  // within 1: ignored
    node->SetChannelGain(0, 1);
    EXPECT_EQ(node->State(), 2);
    RenderVoice(node, node->Frames(), 1, 0);
    node->SetChannelGain(0, 0);  // becoming 0 always counts
    EXPECT_EQ(node->State(), 2);
    // Indices past the eight outputs (or below -1) change nothing.
    node->SetChannelGain(8, 0x100);
    node->SetChannelGain(-2, 0x100);
    for (ULONG i = 1; i < 8; ++i)
        EXPECT_EQ(node->TargetGain(i), 0x8000u) << i;
    node->Release();
    source->Release();
}

// Readers pass front, centre/LFE, back and side: a 5.1 source in the
// channel-gain pass keeps every engine channel on its own output.
TEST_F(ThreeDTest, ChannelGainPassKeepsEachChannelOnItsOwnOutput)
{
    auto* source = new CTestChannelSource();
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, 44100, 6, 0, 0, m_Up, m_Down, 6, 0), S_OK);
    ASSERT_EQ(node->Start(), S_OK);
    const ULONG F = node->Frames();
    std::vector<float> buffers(8 * F, -1.0f);
    LONG valid[4] = {};
    AUDIO_PAIR front{&buffers[0], &buffers[F], &valid[0]};
    AUDIO_PAIR centre{&buffers[4 * F], &buffers[5 * F], &valid[1]};
    AUDIO_PAIR back{&buffers[2 * F], &buffers[3 * F], &valid[2]};
    ASSERT_EQ(node->ReadThreePairs(front, centre, back, F, 0), LONG(F));
    for (ULONG c = 0; c < 6; ++c)
        EXPECT_NEAR(buffers[c * F + F / 2], (c + 1) * (65535.0 / 65536.0), 1e-3) << c;
    node->Release();
    source->Release();
}

// A source behind a four-output positional node plays from the back pair
// (the reader's third), not the centre pair.
TEST_F(ThreeDTest, SourceBehindPlaysFromTheBackPair)
{
    auto* source = new CTestMonoSource(std::vector<float>(2048, 0.5f));
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, 44100, 1, 1, 1, m_Up, m_Down, 2, 0), S_OK);
    Place(0, 0, -10);
    VOICE_3D_EARS ears;
    Ears3D(&m_Voice, 44100, &ears);
    node->SetPosition3D(m_Voice.Azimuth, m_Voice.Elevation, ears.DelayLeft, ears.DelayRight, ears.LevelLeft,
                        ears.LevelRight, ears.LevelFront, ears.LevelRear);
    ASSERT_EQ(node->Start(), S_OK);
    const ULONG F = node->Frames();
    std::vector<float> b(8 * F, 0.0f);
    LONG valid[4] = {};
    AUDIO_PAIR p[4] = {{&b[0], &b[F], &valid[0]},
                       {&b[4 * F], &b[5 * F], &valid[1]},
                       {&b[2 * F], &b[3 * F], &valid[2]},
                       {&b[6 * F], &b[7 * F], &valid[3]}};
    for (int r = 0; r < 3; ++r) {
        std::fill(std::begin(valid), std::end(valid), 0);
        node->ReadFourPairs(p[0], p[1], p[2], p[3], F, 1);
    }
    const float rear = 0.5f * float(m_Voice.Gain16) / 65536.0f * float(m_Voice.BackWeight) / 65536.0f;
    ASSERT_GT(rear, 0.01f);
    EXPECT_NEAR(b[2 * F + F - 1], rear, 1e-4);  // back left
    EXPECT_NEAR(b[3 * F + F - 1], rear, 1e-4);  // back right
    EXPECT_LT(std::fabs(b[F - 1]), 1e-6f);      // front
    EXPECT_EQ(valid[1], 0);                     // centre pair untouched
    node->Release();
    source->Release();
}

TEST_F(ThreeDTest, SixSpeakerCentreFromTheTables)
{
    auto* source = new CTestMonoSource({});
    source->AddRef();
    auto* node = new C3DVoiceNode();
    node->AddRef();
    ASSERT_EQ(node->Init(nullptr, source, 48000, 1, 1, 1, m_Up, m_Down, 6, 0), S_OK);
    node->SetPosition3D(0, 0, 0, 0, 0x10000, 0x10000, 0x10000, 0);
    // centre = max(g0, g1) x T1[0]^2 x 100 / 128, front scaled by 1 - T2[0]^2.
    const ULONG64 centre = ((((0x10000ull * 55109) >> 16) * 55109) >> 16) * 100 >> 7;
    EXPECT_EQ(node->TargetGain(4), std::min<ULONG64>(centre, 0x7FFF));
    EXPECT_EQ(node->TargetGain(0), ((0x10000ull - ((46341ull * 46341) >> 16)) * 0x10000) >> 16);
    node->SetPosition3D(60, 0, 0, 0, 0x10000, 0x10000, 0x10000, 0);
    EXPECT_EQ(node->TargetGain(4), 0u);
    EXPECT_EQ(kCentreT1[44], 1923u);
    EXPECT_EQ(kCentreT2[44], 56u);
    node->Release();
    source->Release();
}

}  // namespace
