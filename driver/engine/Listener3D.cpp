// 3D listener with deferred commit and the per-voice 3D computation.
#include "Listener3D.h"

#include "ReverbListener.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr double kPi = 3.1415927;

LONG Nearest(double v)
{
    LONG t = static_cast<LONG>(v + 0.5);
    return t < 0 ? t - 1 : t;
}

bool Same(const DS3D_VECTOR& a, const DS3D_VECTOR& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Finite(const DS3D_VECTOR& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
double Dot(const DS3D_VECTOR& a, const DS3D_VECTOR& b)
{
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}
double Length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Published ranges of the listener factors.
constexpr float kMaxDistanceFactor = 3.402823466e38f;
constexpr float kMaxRolloff = 10.0f;
constexpr float kMaxDoppler = 10.0f;

// 10^(mB / 2000) as one exponential (cheaper than the power).
double GainOfLevel(double mB)
{
    constexpr double kLn10Over2000 = 2.302585092994045684 / 2000.0;
    return std::exp(mB * kLn10Over2000);
}

// q(v, k) of the grid rounding.
LONG GridRound(double v, double k)
{
    if (v >= 0.0)
        return static_cast<LONG>(v + k + 0.5);
    LONG t = static_cast<LONG>(v - k + 0.5);
    return t < 0 ? t - 1 : t;
}

}  // namespace

const DS3D_LISTENER_RECORD kDs3dListenerDefault = {
    64, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f, 1.0f};
const DS3D_BUFFER_RECORD kDs3dBufferDefault = {
    64, {0, 0, 0}, {0, 0, 0}, 360, 360, {0, 0, 1}, 0, 1.0f, 1000000000.0f, kDs3dModeNormal};

bool Ds3dListenerRecordValid(const DS3D_LISTENER_RECORD& r)
{
    if (!Finite(r.vPosition) || !Finite(r.vVelocity) || !Finite(r.vOrientFront) || !Finite(r.vOrientTop))
        return false;
    if (Length(r.vOrientFront.x, r.vOrientFront.y, r.vOrientFront.z) == 0.0 ||
        Length(r.vOrientTop.x, r.vOrientTop.y, r.vOrientTop.z) == 0.0)
        return false;
    if (!(r.flDistanceFactor > 0.0f && r.flDistanceFactor <= kMaxDistanceFactor))
        return false;
    if (!(r.flRolloffFactor >= 0.0f && r.flRolloffFactor <= kMaxRolloff))
        return false;
    return r.flDopplerFactor >= 0.0f && r.flDopplerFactor <= kMaxDoppler;
}

bool Ds3dBufferRecordValid(const DS3D_BUFFER_RECORD& r)
{
    if (!Finite(r.vPosition) || !Finite(r.vVelocity) || !Finite(r.vConeOrientation))
        return false;
    if (r.dwInsideConeAngle > 360 || r.dwOutsideConeAngle > 360 || r.dwInsideConeAngle > r.dwOutsideConeAngle)
        return false;
    if (r.lConeOutsideVolume < -10000 || r.lConeOutsideVolume > 0)
        return false;
    if (!(r.flMinDistance > 0.0f) || !std::isfinite(r.flMinDistance) || !(r.flMaxDistance >= r.flMinDistance) ||
        !std::isfinite(r.flMaxDistance))
        return false;
    return r.dwMode <= kDs3dModeDisable;
}

double NormaliseVector(DS3D_VECTOR* out, double x, double y, double z)
{
    const double length = Length(x, y, z);
    if (length == 0.0) {
        *out = {0.0f, 0.0f, 0.0f};
        return 0.0;
    }
    *out = {static_cast<float>(x / length), static_cast<float>(y / length), static_cast<float>(z / length)};
    return length;
}

// ---- listener ----

C3DListener::C3DListener()
    : m_Pending(kDs3dListenerDefault), m_Committed(kDs3dListenerDefault), m_Right{1, 0, 0}, m_RotatedFront{0, 0, 1},
      m_FocusPending{1.0f, 0, 0, 0, 0, 0}, m_FocusCommitted{1.0f, 0, 0, 0, 0, 0}
{
}

VOID C3DListener::Init(PVOID context, ULONG id, const FOCUS_SETTINGS& focus, LISTENER_CHANGED_FN notify)
{
    m_Pending = m_Committed = kDs3dListenerDefault;
    m_FocusPending = m_FocusCommitted = focus;
    m_Deferred = m_PreviousDeferred = 0;
    m_Dirty = 0;
    m_Right = {1, 0, 0};
    m_RotatedFront = {0, 0, 1};
    m_Context = context;
    m_Id = id;
    m_Notify = notify;
}

VOID C3DListener::Reset()
{
    Init(nullptr, 0, FOCUS_SETTINGS{1.0f, 0, 0, 0, 0, 0}, nullptr);
}

VOID C3DListener::Commit(LONG all)
{
    ULONG dirty = all ? 0x76F : 0;
    DS3D_LISTENER_RECORD& p = m_Pending;
    DS3D_LISTENER_RECORD& c = m_Committed;
    if (!Same(p.vPosition, c.vPosition)) {
        c.vPosition = p.vPosition;
        dirty |= 0x76E;
    }
    if (!Same(p.vVelocity, c.vVelocity)) {
        c.vVelocity = p.vVelocity;
        dirty |= 0x100;
    }
    if (!Same(p.vOrientFront, c.vOrientFront) || !Same(p.vOrientTop, c.vOrientTop)) {
        c.vOrientFront = p.vOrientFront;
        c.vOrientTop = p.vOrientTop;
        dirty |= 0x60D;
    }
    if (p.flDistanceFactor != c.flDistanceFactor) {
        c.flDistanceFactor = p.flDistanceFactor;
        dirty |= 0x100;
    }
    if (p.flRolloffFactor != c.flRolloffFactor) {
        c.flRolloffFactor = p.flRolloffFactor;
        dirty |= 0x408;
    }
    if (p.flDopplerFactor != c.flDopplerFactor) {
        c.flDopplerFactor = p.flDopplerFactor;
        dirty |= 0x100;
    }
    if (m_FocusPending.RolloffScale != m_FocusCommitted.RolloffScale) {
        m_FocusCommitted.RolloffScale = m_FocusPending.RolloffScale;
        dirty |= 0x408;
    }
    const FOCUS_SETTINGS& fp = m_FocusPending;
    FOCUS_SETTINGS& fc = m_FocusCommitted;
    if (fp.Enable != fc.Enable || fp.Mirror != fc.Mirror || fp.ZoneWidth != fc.ZoneWidth ||
        fp.ZoneLevel != fc.ZoneLevel || fp.Rotation != fc.Rotation) {
        const float scale = fc.RolloffScale;
        fc = fp;
        fc.RolloffScale = scale;
        dirty |= 0x600;
    }
    if (dirty & 0x201) {
        const DS3D_VECTOR& t = c.vOrientTop;
        const DS3D_VECTOR& f = c.vOrientFront;
        m_Right = {t.y * f.z - t.z * f.y, t.z * f.x - t.x * f.z, t.x * f.y - t.y * f.x};
        const double r = fc.Rotation * kPi / 180.0;
        const double cr = std::cos(r), sr = std::sin(r);
        m_RotatedFront = {static_cast<float>(f.x * cr + m_Right.x * sr), static_cast<float>(f.y * cr + m_Right.y * sr),
                          static_cast<float>(f.z * cr + m_Right.z * sr)};
    }
    m_Dirty = dirty;
}

VOID C3DListener::Update()
{
    if (m_Deferred)
        return;
    Commit(0);
    if (m_Notify && m_Dirty)
        m_Notify(m_Context, m_Id);
    m_Dirty = 0;
}

VOID C3DListener::SetDeferred(LONG value)
{
    m_PreviousDeferred = m_Deferred;
    m_Deferred = value;
    if (m_PreviousDeferred && !value) {
        Commit(0);
        if (m_Notify && m_Dirty)
            m_Notify(m_Context, m_Id);
        m_Dirty = 0;
    }
}

HRESULT C3DListener::SetAll(const DS3D_LISTENER_RECORD* record)
{
    if (!record)
        return E_POINTER;
    if (record->dwSize != sizeof(DS3D_LISTENER_RECORD) || !Ds3dListenerRecordValid(*record))
        return E_INVALIDARG;
    m_Pending = *record;
    return S_OK;
}

HRESULT C3DListener::GetAll(DS3D_LISTENER_RECORD* record) const
{
    if (!record)
        return E_POINTER;
    *record = m_Pending;
    record->dwSize = sizeof(DS3D_LISTENER_RECORD);
    return S_OK;
}

HRESULT C3DListener::SetPosition(const DS3D_VECTOR& v)
{
    if (!Finite(v))
        return E_INVALIDARG;
    m_Pending.vPosition = v;
    return S_OK;
}

HRESULT C3DListener::SetVelocity(const DS3D_VECTOR& v)
{
    if (!Finite(v))
        return E_INVALIDARG;
    m_Pending.vVelocity = v;
    return S_OK;
}

HRESULT C3DListener::SetOrientation(const DS3D_VECTOR& front, const DS3D_VECTOR& top)
{
    if (!Finite(front) || !Finite(top) || Length(front.x, front.y, front.z) == 0.0 ||
        Length(top.x, top.y, top.z) == 0.0)
        return E_INVALIDARG;
    m_Pending.vOrientFront = front;
    m_Pending.vOrientTop = top;
    return S_OK;
}

HRESULT C3DListener::SetDistanceFactor(float v)
{
    if (!(v > 0.0f && v <= kMaxDistanceFactor))
        return E_INVALIDARG;
    m_Pending.flDistanceFactor = v;
    return S_OK;
}

HRESULT C3DListener::SetRolloffFactor(float v)
{
    if (!(v >= 0.0f && v <= kMaxRolloff))
        return E_INVALIDARG;
    m_Pending.flRolloffFactor = v;
    return S_OK;
}

HRESULT C3DListener::SetDopplerFactor(float v)
{
    if (!(v >= 0.0f && v <= kMaxDoppler))
        return E_INVALIDARG;
    m_Pending.flDopplerFactor = v;
    return S_OK;
}

HRESULT C3DListener::SetFocus(const FOCUS_SETTINGS& focus)
{
    if (!std::isfinite(focus.RolloffScale) || focus.RolloffScale < 0.0f || focus.ZoneWidth < 0 ||
        focus.ZoneWidth > 360 || focus.ZoneLevel < -10000 || focus.ZoneLevel > 10000)
        return E_INVALIDARG;
    m_FocusPending = focus;
    return S_OK;
}

// ---- buffers ----

VOID Init3DState(VOICE_3D_STATE* s)
{
    std::memset(s, 0, sizeof(*s));
    s->Committed = kDs3dBufferDefault;
    s->Pending = kDs3dBufferDefault;
    s->Gain16 = 0xFFFF;
    s->FinalGain = 1.0f;
    s->SourceGain = 1.0f;
    s->DopplerRatio = 0x10000;
    s->FrontWeight = 0x10000;
    s->DirectGain = 1.0;  // for DirectLevel 0
    s->DistanceLaw = 1.0;
    s->DistanceGain = 1.0;
    s->ConeGain = 1.0;  // for ConeLevel 0
}

HRESULT Set3DBufferAll(VOICE_3D_STATE* s, const DS3D_BUFFER_RECORD* r)
{
    if (!s || !r)
        return E_POINTER;
    if (r->dwSize != sizeof(DS3D_BUFFER_RECORD) || !Ds3dBufferRecordValid(*r))
        return E_INVALIDARG;
    s->Pending = *r;
    return S_OK;
}

HRESULT Get3DBufferAll(const VOICE_3D_STATE* s, DS3D_BUFFER_RECORD* r)
{
    if (!s || !r)
        return E_POINTER;
    *r = s->Pending;
    r->dwSize = sizeof(DS3D_BUFFER_RECORD);
    return S_OK;
}

HRESULT Set3DBufferPosition(VOICE_3D_STATE* s, const DS3D_VECTOR& v)
{
    if (!s)
        return E_POINTER;
    if (!Finite(v))
        return E_INVALIDARG;
    s->Pending.vPosition = v;
    return S_OK;
}

HRESULT Set3DBufferVelocity(VOICE_3D_STATE* s, const DS3D_VECTOR& v)
{
    if (!s)
        return E_POINTER;
    if (!Finite(v))
        return E_INVALIDARG;
    s->Pending.vVelocity = v;
    return S_OK;
}

HRESULT Set3DBufferConeAngles(VOICE_3D_STATE* s, ULONG inside, ULONG outside)
{
    if (!s)
        return E_POINTER;
    if (inside > 360 || outside > 360 || inside > outside)
        return E_INVALIDARG;
    s->Pending.dwInsideConeAngle = inside;
    s->Pending.dwOutsideConeAngle = outside;
    return S_OK;
}

HRESULT Set3DBufferConeOrientation(VOICE_3D_STATE* s, const DS3D_VECTOR& v)
{
    if (!s)
        return E_POINTER;
    if (!Finite(v))
        return E_INVALIDARG;
    s->Pending.vConeOrientation = v;
    return S_OK;
}

HRESULT Set3DBufferConeOutsideVolume(VOICE_3D_STATE* s, LONG volume)
{
    if (!s)
        return E_POINTER;
    if (volume < -10000 || volume > 0)
        return E_INVALIDARG;
    s->Pending.lConeOutsideVolume = volume;
    return S_OK;
}

HRESULT Set3DBufferMinDistance(VOICE_3D_STATE* s, float v)
{
    if (!s)
        return E_POINTER;
    if (!(v > 0.0f) || !std::isfinite(v))
        return E_INVALIDARG;
    s->Pending.flMinDistance = v;
    return S_OK;
}

HRESULT Set3DBufferMaxDistance(VOICE_3D_STATE* s, float v)
{
    if (!s)
        return E_POINTER;
    if (!(v > 0.0f) || !std::isfinite(v))
        return E_INVALIDARG;
    s->Pending.flMaxDistance = v;
    return S_OK;
}

HRESULT Set3DBufferMode(VOICE_3D_STATE* s, ULONG mode)
{
    if (!s)
        return E_POINTER;
    if (mode > kDs3dModeDisable)
        return E_INVALIDARG;
    s->Pending.dwMode = mode;
    return S_OK;
}

LONG Compute3DBuffer(VOICE_3D_STATE* v, const C3DListener* listener)
{
    if (!v || !listener)
        return 0;
    const DS3D_LISTENER_RECORD& L = listener->Committed();
    const FOCUS_SETTINGS& focus = listener->Focus();
    DS3D_BUFFER_RECORD& c = v->Committed;
    const DS3D_BUFFER_RECORD& p = v->Pending;

    ULONG dirty = v->Computed ? 0 : 0x76F | 0x100;
    if (!Same(p.vPosition, c.vPosition)) {
        c.vPosition = p.vPosition;
        dirty |= 0x76E;
    }
    if (p.dwMode != c.dwMode) {
        c.dwMode = p.dwMode;
        if (p.dwMode == kDs3dModeNormal)
            dirty |= 0x76F;
        else
            dirty |= 0x76E;
    } else if (p.dwMode == kDs3dModeDisable && v->Computed) {
        v->Dirty = 0;
        v->ListenerDirty = 0;
        return 0;
    }
    if (!Same(p.vVelocity, c.vVelocity)) {
        c.vVelocity = p.vVelocity;
        dirty |= 0x100;
    }
    if (p.dwInsideConeAngle != c.dwInsideConeAngle || p.dwOutsideConeAngle != c.dwOutsideConeAngle) {
        c.dwInsideConeAngle = p.dwInsideConeAngle;
        c.dwOutsideConeAngle = p.dwOutsideConeAngle;
        dirty |= 0x460;
    }
    if (!Same(p.vConeOrientation, c.vConeOrientation)) {
        c.vConeOrientation = p.vConeOrientation;
        dirty |= 0x460;
    }
    if (p.lConeOutsideVolume != c.lConeOutsideVolume) {
        c.lConeOutsideVolume = p.lConeOutsideVolume;
        dirty |= 0x440;
    }
    if (p.flMinDistance != c.flMinDistance || p.flMaxDistance != c.flMaxDistance) {
        c.flMinDistance = p.flMinDistance;
        c.flMaxDistance = p.flMaxDistance;
        dirty |= 0x408;
    }
    dirty |= v->ListenerDirty | listener->Dirty();
    // A head-relative position turns with the listener.
    if (c.dwMode == kDs3dModeHeadRelative && (dirty & 0x4))
        dirty |= 0x2;
    v->ListenerDirty = 0;
    v->Computed = 1;
    v->Dirty = dirty;
    if (!dirty)
        return 0;

    const DS3D_VECTOR& front = L.vOrientFront;
    const DS3D_VECTOR& top = L.vOrientTop;
    const DS3D_VECTOR& right = listener->Right();

    // Source position and velocity seen from the listener, in world axes.
    double sx, sy, sz;
    DS3D_VECTOR sourceVelocity = c.vVelocity;
    if (c.dwMode == kDs3dModeHeadRelative) {
        // The position already is listener-relative, in the listener's own
        // axes (x right, y top, z front): turn it into world axes only.
        DS3D_VECTOR f, t, r;
        NormaliseVector(&f, front.x, front.y, front.z);
        NormaliseVector(&t, top.x, top.y, top.z);
        NormaliseVector(&r, right.x, right.y, right.z);
        const DS3D_VECTOR& q = c.vPosition;
        sx = q.x * r.x + q.y * t.x + q.z * f.x;
        sy = q.x * r.y + q.y * t.y + q.z * f.y;
        sz = q.x * r.z + q.y * t.z + q.z * f.z;
        const DS3D_VECTOR& w = c.vVelocity;
        // Velocity relative to the moving listener: add the listener's back.
        sourceVelocity = {static_cast<float>(w.x * r.x + w.y * t.x + w.z * f.x + L.vVelocity.x),
                          static_cast<float>(w.x * r.y + w.y * t.y + w.z * f.y + L.vVelocity.y),
                          static_cast<float>(w.x * r.z + w.y * t.z + w.z * f.z + L.vVelocity.z)};
    } else if (c.dwMode == kDs3dModeDisable) {
        sx = sy = sz = 0.0;
        sourceVelocity = L.vVelocity;
    } else {
        sx = static_cast<double>(c.vPosition.x) - L.vPosition.x;
        sy = static_cast<double>(c.vPosition.y) - L.vPosition.y;
        sz = static_cast<double>(c.vPosition.z) - L.vPosition.z;
    }

    if (dirty & 0x2)
        v->Distance = NormaliseVector(&v->Direction, sx, sy, sz);
    const DS3D_VECTOR& d = v->Direction;
    bool ran = false;

    if (dirty & 0x4) {
        ran = true;
        v->DotFront = static_cast<float>(Dot(d, front));
        v->DotRight = static_cast<float>(Dot(d, right));
        if (v->Distance != 0.0) {
            // The angles take only ratios of the components, which the
            // length does not change: from the offset itself, so they need
            // not wait for the normalisation's root and divisions.
            const double f = sx * front.x + sy * front.y + sz * front.z;
            const double s = sx * right.x + sy * right.y + sz * right.z;
            const double u = sx * top.x + sy * top.y + sz * top.z;
            const double g = std::sqrt(f * f + s * s);
            const double au = std::fabs(u);
            // A listener whose front and top are parallel has no right axis: a
            // source on their perpendicular lies on no axis at all and takes
            // elevation 0, as it takes azimuth 0 (not 0 / 0).
            double el = au < g ? au / g * 45.0 : au > 0.0 ? 90.0 - g / au * 45.0 : 0.0;
            if (u < 0.0)
                el = -el;
            const double af = std::fabs(f), as = std::fabs(s);
            double az;
            if (af > as)
                az = as / af * 45.0;
            else if (as == 0.0)
                az = 0.0;
            else
                az = 90.0 - af / as * 45.0;
            if (f < 0.0)
                az = 180.0 - az;
            if (s < 0.0)
                az = -az;
            if (az == -180.0)
                az = 180.0;
            v->Azimuth = static_cast<float>(az);
            v->Elevation = static_cast<float>(el);
        } else {
            v->Azimuth = 0.0f;
            v->Elevation = 0.0f;
        }
    }
    // Without an outside (inside angle 360) every angle, 0..360, is inside:
    // the cone's readers give 0 whatever the angle holds, so it is made
    // only when the cone has one (a change of the cone's angles makes it).
    if ((dirty & 0x20) && c.dwInsideConeAngle < 360) {
        // The ratio of the distances to -d and d, as the root of the ratio
        // of their squares (one root in place of two).
        const DS3D_VECTOR& o = c.vConeOrientation;
        const double mx = o.x - d.x, my = o.y - d.y, mz = o.z - d.z;
        const double px = o.x + d.x, py = o.y + d.y, pz = o.z + d.z;
        const double dm2 = mx * mx + my * my + mz * mz;
        const double dp2 = px * px + py * py + pz * pz;
        double angle;
        if (dm2 > dp2)
            angle = std::sqrt(dp2 / dm2) * 180.0;
        else if (dp2 > 0.0)
            angle = 360.0 - std::sqrt(dm2 / dp2) * 180.0;
        else
            angle = 0.0;
        v->ConeAngle = static_cast<float>(angle);
    }
    if (dirty & 0x40) {
        const float inside = static_cast<float>(c.dwInsideConeAngle);
        const float outside = static_cast<float>(c.dwOutsideConeAngle);
        const float a = v->ConeAngle;
        if (a <= inside)
            v->ConeAttenuation = 0.0f;
        else if (a >= outside)
            v->ConeAttenuation = static_cast<float>(c.lConeOutsideVolume);
        else
            v->ConeAttenuation = (a - inside) / (outside - inside) * static_cast<float>(c.lConeOutsideVolume);
    }
    if (dirty & 0x100) {
        ran = true;
        const DS3D_VECTOR rel = {sourceVelocity.x - L.vVelocity.x, sourceVelocity.y - L.vVelocity.y,
                                 sourceVelocity.z - L.vVelocity.z};
        double ratio = 1.0 - Dot(rel, d) * L.flDopplerFactor * L.flDistanceFactor / 342.0;
        if (ratio > 10.0)
            ratio = 10.0;
        LONG r16 = Nearest(ratio * 65536.0);
        v->DopplerRatio = static_cast<ULONG>(r16 < 0 ? 0 : r16);
    }
    if (dirty & 0x200) {
        if (!focus.Enable) {
            v->FocusLevel = 0.0f;
        } else {
            double cosine = Dot(listener->RotatedFront(), d);
            cosine = cosine > 1.0 ? 1.0 : cosine < -1.0 ? -1.0 : cosine;
            double angle = std::acos(cosine) * 180.0 / kPi;
            if (angle > 90.0 && focus.Mirror)
                angle = 180.0 - angle;
            const double W = focus.ZoneWidth;
            const double F = focus.ZoneLevel;
            if (angle > W / 2.0)
                v->FocusLevel = 0.0f;
            else if (angle < W / 4.0)
                v->FocusLevel = static_cast<float>(F);
            else
                v->FocusLevel = static_cast<float>((W / 2.0 - angle) * F / (W / 4.0));
        }
    }
    if (!(dirty & 0x400) && !ran && !(dirty & 0x8))
        return (dirty & 0x104) ? 1 : 0;

    const double X = v->Distance * L.flDistanceFactor;
    // HRTF grid.
    LONG ge = GridRound(v->Elevation, 3) / 6 * 6;
    LONG ga;
    if (ge == 90 || ge == -90)
        ga = 0;
    else if (ge > 60 || ge < -60)
        ga = GridRound(v->Azimuth, 6) / 12 * 12;
    else if (ge > 30 || ge < -30)
        ga = GridRound(v->Azimuth, 3) / 6 * 6;
    else
        ga = GridRound(v->Azimuth, 1.5) / 3 * 3;
    if (ga < -177)
        ga += 360;
    v->GridElevation = ge;
    v->GridAzimuth = ga;
    // Front / back weights.
    double fb = ((1.0 - std::fabs(v->Elevation) / 90.0) * (std::fabs(v->Azimuth) / 90.0 - 1.0) + 1.0) * 0.5;
    fb = fb < 0.25 ? 0.25 : fb > 0.75 ? 0.75 : fb;
    if (X < 0.5)
        fb = (fb - 0.5) * X * 2.0 + 0.5;
    LONG fw = Nearest((0.75 - fb) * 131072.0);
    fw = fw < 0 ? 0 : fw > 0x10000 ? 0x10000 : fw;
    v->FrontWeight = static_cast<ULONG>(fw);
    v->BackWeight = 0x10000 - v->FrontWeight;

    if (dirty & 0x8) {
        const double m = c.flMinDistance > 0.01f ? c.flMinDistance : 0.01;
        const double M = c.flMaxDistance;
        if (v->Distance <= m || M <= m) {
            v->DistanceLaw = 1.0;
            v->DistanceGain = 1.0;
        } else {
            double R = static_cast<double>(L.flRolloffFactor) * focus.RolloffScale;
            if (focus.Enable && L.flRolloffFactor == 0.0f)
                R = focus.RolloffScale;
            const double dist = v->Distance < M ? v->Distance : M;
            const double law = 1.0 + R * (dist / m - 1.0);
            v->DistanceLaw = law;
            v->DistanceGain = 1.0 / law;
        }
    }
    {
        double gain;
        const double cone = v->ConeAttenuation;
        if (!focus.Enable) {
            // The product of the two gains, the distance law's taken as it
            // stands and the cone's kept until its level changes, in place
            // of a power of the levels' sum.
            if (v->ConeAttenuation != v->ConeLevel) {
                v->ConeLevel = v->ConeAttenuation;
                v->ConeGain = GainOfLevel(cone);
            }
            gain = v->ConeGain * v->DistanceGain;
        } else if (L.flRolloffFactor != 0.0f) {
            gain = GainOfLevel(cone + DistanceAttenuation(*v) + v->FocusLevel);
            gain = (gain < 1.0 ? gain : 1.0) * 0.1;
        } else {
            // The focus boost offsets at most the attenuation it meets.
            double offset = DistanceAttenuation(*v) + v->FocusLevel;
            offset = offset < 0.0 ? offset : 0.0;
            gain = GainOfLevel(cone + offset);
            gain = (gain < 1.0 ? gain : 1.0) * 0.1;
        }
        gain *= v->SourceGain;
        v->FinalGain = static_cast<float>(gain);
        LONG g16 = Nearest(gain * 65535.0);
        v->Gain16 = static_cast<ULONG>(g16 < 0 ? 0 : g16 > 0xFFFF ? 0xFFFF : g16);
    }
    return 1;
}

float DistanceAttenuation(const VOICE_3D_STATE& state)
{
    return state.DistanceLaw == 1.0 ? 0.0f : static_cast<float>(-2000.0 * std::log10(state.DistanceLaw));
}

LONG Update3D(VOICE_3D_STATE* v, const C3DListener* listener)
{
    const LONG changed = Compute3DBuffer(v, listener);
    CReverbSource* source = v ? v->Reverb : nullptr;
    if (!source)
        return changed;
    const ULONG dirty = v->Dirty;
    if (dirty & 0x2)
        source->SetDistance(static_cast<float>(v->Distance));
    const bool eax2 = source->Mode() == kReverbModeEax2;
    if ((dirty & 0x4) && eax2) {
        float dir[3] = {0.0f, 0.0f, 0.0f};
        if (v->Distance != 0.0) {
            dir[0] = v->DotRight / 2.0f;
            dir[2] = v->DotFront / 2.0f;
        }
        source->SetDirectionVector(dir);
    }
    if ((dirty & 0x460) && eax2) {
        const float inside = static_cast<float>(v->Committed.dwInsideConeAngle);
        const float outside = static_cast<float>(v->Committed.dwOutsideConeAngle);
        float f = 0.0f;
        if (v->ConeAngle <= inside)
            f = 0.0f;
        else if (v->ConeAngle >= outside)
            f = 1.0f;
        else
            f = (v->ConeAngle - inside) / (outside - inside);
        source->SetConeOutsideFactor(f);
    }
    if ((dirty & 0x400) || source->Dirty()) {
        source->Apply();
        // The direct level changes only with its property: its gain is
        // kept rather than raised to a power every frame.
        const LONG direct = source->DirectLevel();
        if (direct != v->DirectLevel) {
            v->DirectLevel = direct;
            v->DirectGain = direct <= -10000 ? 0.0 : std::pow(10.0, direct / 2000.0);
        }
        LONG g16 = Nearest(v->FinalGain * 65535.0 * v->DirectGain);
        v->Gain16 = static_cast<ULONG>(g16 < 0 ? 0 : g16 > 0xFFFF ? 0xFFFF : g16);
    }
    return changed;
}

namespace {

// The lateral sine a = |DotRight| (at most 1) of a computed state.
double LateralSine(const VOICE_3D_STATE* s)
{
    const double lateral = s->Distance != 0.0 ? s->DotRight : 0.0;
    return std::fabs(lateral) > 1.0 ? 1.0 : std::fabs(lateral);
}

// Spherical head, radius 8.75 cm: far-ear lag (r / c)(theta + sin theta)
// for the lateral angle theta, a = sin theta, so theta + sin theta =
// asin(a) + a; in whole samples at `rate`, at most 64.
ULONG FarEarDelay(double a, ULONG rate)
{
    double lag = 0.0875 / 343.0 * (std::asin(a) + a) * rate;
    if (lag > 64.0)
        lag = 64.0;
    return static_cast<ULONG>(lag + 0.5);
}

// The far ear loses up to 6 dB: 10^(-6 a / 20) as one exponential, in
// float (its error, under 2^-23, moves the 16-bit level by at most one).
VOID EarsOfDelay(const VOICE_3D_STATE* s, double a, ULONG delay, VOICE_3D_EARS* ears)
{
    constexpr float kFarPerLateral = static_cast<float>(-6.0 / 20.0 * 2.302585092994045684);  // ln 10
    const double lateral = s->Distance != 0.0 ? s->DotRight : 0.0;
    const double far = std::exp(kFarPerLateral * static_cast<float>(a));
    const ULONG nearLevel = s->Gain16;
    const ULONG farLevel = static_cast<ULONG>(s->Gain16 * far + 0.5);
    if (lateral > 0.0) {
        ears->DelayLeft = delay;
        ears->DelayRight = 0;
        ears->LevelLeft = farLevel;
        ears->LevelRight = nearLevel;
    } else {
        ears->DelayLeft = 0;
        ears->DelayRight = delay;
        ears->LevelLeft = nearLevel;
        ears->LevelRight = lateral < 0.0 ? farLevel : nearLevel;
    }
    ears->LevelFront = s->FrontWeight;
    ears->LevelRear = s->BackWeight;
}

}  // namespace

VOID Ears3D(const VOICE_3D_STATE* s, ULONG rate, VOICE_3D_EARS* ears)
{
    const double a = LateralSine(s);
    EarsOfDelay(s, a, FarEarDelay(a, rate), ears);
}

VOID InitEarsDelayTable(EARS_DELAY_TABLE* table, ULONG rate)
{
    // The delay never falls as a grows: for each k, the least float a in
    // [0, 1] with a delay of k or more, found by halving over the floats'
    // bit patterns (ordered as integers for non-negative floats).
    const uint32_t one = std::bit_cast<uint32_t>(1.0f);
    for (ULONG k = 1; k <= kEarsMostDelay; ++k) {
        if (FarEarDelay(1.0, rate) < k) {
            table->Threshold[k - 1] = 2.0f;
            continue;
        }
        uint32_t lo = 0, hi = one;  // delay(lo) < k unless lo = 0; delay(hi) >= k
        if (FarEarDelay(0.0, rate) >= k) {
            hi = 0;
        } else {
            while (hi - lo > 1) {
                const uint32_t mid = lo + (hi - lo) / 2;
                if (FarEarDelay(std::bit_cast<float>(mid), rate) >= k)
                    hi = mid;
                else
                    lo = mid;
            }
        }
        table->Threshold[k - 1] = std::bit_cast<float>(hi);
    }
    table->Rate = rate;
}

VOID Ears3D(const VOICE_3D_STATE* s, const EARS_DELAY_TABLE& delays, VOICE_3D_EARS* ears)
{
    const double a = LateralSine(s);
    // The number of thresholds at or below a, by halving.
    ULONG lo = 0, hi = kEarsMostDelay;
    while (lo < hi) {
        const ULONG mid = (lo + hi) / 2;
        if (delays.Threshold[mid] <= a)
            lo = mid + 1;
        else
            hi = mid;
    }
    EarsOfDelay(s, a, lo, ears);
}
