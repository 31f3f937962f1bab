#include "ImageSourceRoom.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kx::filterdata {
namespace {

constexpr double kSoundSpeed = 343.0;  // m/s
constexpr double kHeadRadius = 0.0875; // m
constexpr int kSincHalf = 16;          // band-limited impulse: 2 x 16 taps
constexpr double kPi = 3.14159265358979323846;

struct Vec {
    double x, y, z;
};

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Length(const Vec& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Blackman-windowed sinc impulse at fractional position `frac` (0..1) of
// tap kSincHalf - 1 + frac.
void BandLimitedImpulse(double frac, double* out)
{
    for (int k = 0; k < 2 * kSincHalf; ++k) {
        const double t = k - (kSincHalf - 1) - frac;
        const double sinc = std::fabs(t) < 1e-12 ? 1.0 : std::sin(kPi * 0.95 * t) / (kPi * t) / 0.95;
        const double u = (t + kSincHalf) / (2.0 * kSincHalf);
        const double window = u <= 0 || u >= 1 ? 0.0 : 0.42 - 0.5 * std::cos(2 * kPi * u) + 0.08 * std::cos(4 * kPi * u);
        out[k] = 0.95 * sinc * window;
    }
}

// The head shadow of an ear for a source at `angle` (radians) from the
// ear's outward axis: H(s) = (alpha s + b) / (s + b), b = 2 c / a, by the
// bilinear transform. Coefficients {b0, b1, a1} of y = b0 x + b1 x' - a1 y'.
std::array<double, 3> HeadShadow(double angle, double rate)
{
    constexpr double kAlphaMin = 0.1;
    constexpr double kThetaMin = 150.0 * kPi / 180.0;
    const double alpha = (1 + kAlphaMin / 2) + (1 - kAlphaMin / 2) * std::cos(angle / kThetaMin * kPi);
    const double b = 2 * kSoundSpeed / kHeadRadius;
    const double k = 2 * rate;
    const double norm = k + b;
    return {(alpha * k + b) / norm, (b - alpha * k) / norm, (b - k) / norm};
}

double SpeakerCoordinate(const RoomDesign& d, size_t input, int axis)
{
    const double azimuth = kSpeakerAzimuths[input] * kPi / 180.0;
    const double offset[3] = {std::cos(azimuth) * d.speakerDistance, std::sin(azimuth) * d.speakerDistance, 0.0};
    return d.head[axis] + offset[axis];
}

}  // namespace

double SabineRt60(const RoomDesign& d)
{
    const double volume = d.size[0] * d.size[1] * d.size[2];
    const double surface = 2 * (d.size[0] * d.size[1] + d.size[0] * d.size[2] + d.size[1] * d.size[2]);
    const double absorption = 1 - d.reflection * d.reflection;
    return 0.161 * volume / (absorption * surface);
}

bool SimulateRoom(const RoomDesign& d, double rate, size_t taps, EarResponses* responses)
{
    for (size_t i = 0; i < kRoomInputs; ++i)
        for (int axis = 0; axis < 3; ++axis) {
            const double c = SpeakerCoordinate(d, i, axis);
            if (c <= 0 || c >= d.size[axis] || d.head[axis] <= 0 || d.head[axis] >= d.size[axis])
                return false;
        }
    const Vec head = {d.head[0], d.head[1], d.head[2]};
    const Vec ears[kRoomEars] = {{head.x, head.y + kHeadRadius, head.z}, {head.x, head.y - kHeadRadius, head.z}};
    const double earAxis[kRoomEars] = {1.0, -1.0};  // the y direction each ear faces
    // The common delay: no direct path is shorter than `lead`; it lands
    // just after the impulse's lead-in.
    const double lead = d.speakerDistance - kHeadRadius;
    const double shift = lead / kSoundSpeed * rate - (kSincHalf + 1);
    const size_t kernel = static_cast<size_t>(64 * rate / 48000.0) + 2 * kSincHalf;
    const double reach = (taps + shift) / rate * kSoundSpeed;  // farthest image that still lands
    EarResponses& out = *responses;
    for (auto& input : out)
        for (auto& ear : input)
            ear.assign(taps + kernel, 0.0);
    std::vector<double> pulse(kernel);
    for (size_t i = 0; i < kRoomInputs; ++i) {
        const double source[3] = {SpeakerCoordinate(d, i, 0), SpeakerCoordinate(d, i, 1), SpeakerCoordinate(d, i, 2)};
        int limit[3];
        for (int axis = 0; axis < 3; ++axis)
            limit[axis] = static_cast<int>(std::ceil(reach / (2 * d.size[axis]))) + 1;
        for (int nx = -limit[0]; nx <= limit[0]; ++nx)
            for (int ny = -limit[1]; ny <= limit[1]; ++ny)
                for (int nz = -limit[2]; nz <= limit[2]; ++nz)
                    for (int mirror = 0; mirror < 8; ++mirror) {
                        const int n[3] = {nx, ny, nz};
                        double image[3];
                        int reflections = 0;
                        for (int axis = 0; axis < 3; ++axis) {
                            const int p = (mirror >> axis) & 1;
                            image[axis] = (1 - 2 * p) * source[axis] + 2 * n[axis] * d.size[axis];
                            reflections += std::abs(n[axis] - p) + std::abs(n[axis]);
                        }
                        const Vec position = {image[0], image[1], image[2]};
                        const Vec direction = Sub(position, head);
                        const double centre = Length(direction);
                        if (centre > reach)
                            continue;
                        const double gain = std::pow(d.reflection, reflections);
                        // Wall absorption: one pole whose cut-off is that of
                        // `reflections` cascaded poles at wallCutoffHz.
                        const double cutoff =
                            reflections ? d.wallCutoffHz * std::sqrt(std::pow(2.0, 1.0 / reflections) - 1) : 0;
                        const double pole = reflections ? std::exp(-2 * kPi * cutoff / rate) : 0;
                        for (size_t e = 0; e < kRoomEars; ++e) {
                            const double r = Length(Sub(position, ears[e]));
                            const double at = r / kSoundSpeed * rate - shift - (kSincHalf - 1);
                            if (at < 0 || at >= static_cast<double>(taps))
                                continue;
                            const size_t first = static_cast<size_t>(at);
                            std::fill(pulse.begin(), pulse.end(), 0.0);
                            BandLimitedImpulse(at - static_cast<double>(first), pulse.data());
                            const double cosine = std::clamp(direction.y / centre * earAxis[e], -1.0, 1.0);
                            const auto shadow = HeadShadow(std::acos(cosine), rate);
                            double x1 = 0, y1 = 0, lp = 0;
                            for (size_t k = 0; k < kernel; ++k) {
                                lp = (1 - pole) * pulse[k] + pole * lp;
                                const double y = shadow[0] * lp + shadow[1] * x1 - shadow[2] * y1;
                                x1 = lp;
                                y1 = y;
                                out[i][e][first + k] += gain / r * y;
                            }
                        }
                    }
    }
    for (auto& input : out)
        for (auto& ear : input)
            ear.resize(taps);
    return true;
}

bool RoomResponseOf(const RoomDesign& d, uint8_t rateCode, RoomResponse* out)
{
    const double rate = RoomRateOfCode(rateCode);
    EarResponses ears;
    if (rate == 0 || !SimulateRoom(d, rate, kEarlyTaps + kLateTaps, &ears))
        return false;
    double energy = 0;
    for (const auto& ear : ears[0])
        for (double t : ear)
            energy += t * t;
    const double scale = 1 / std::sqrt(energy);
    RoomResponse& room = *out;
    room = RoomResponse();
    room.room = d.room;
    room.rateCode = rateCode;
    room.label = std::string(d.label) + " " + std::to_string(static_cast<int>(rate)) + " Hz";
    room.rt60Ms = static_cast<uint16_t>(std::lround(1000 * SabineRt60(d)));
    room.flags = kRoomHasLate | kRoomHasFrontPair | kRoomHasCentre | kRoomHasSideLeft | kRoomHasSideRight;
    room.coverage = FullCoverage();
    const size_t fade = kLateTaps / 4;
    for (size_t e = 0; e < kRoomEars; ++e) {
        room.late[e].assign(kLateTaps, 0.0);
        for (size_t i = 0; i < kRoomInputs; ++i) {
            room.send[i] = 1.0;
            room.early[i][e].assign(ears[i][e].begin(), ears[i][e].begin() + kEarlyTaps);
            for (double& t : room.early[i][e])
                t *= scale;
            for (size_t k = 0; k < kLateTaps; ++k)
                room.late[e][k] += ears[i][e][kEarlyTaps + k] * scale / std::sqrt(double(kRoomInputs));
        }
        for (size_t k = kLateTaps - fade; k < kLateTaps; ++k)
            room.late[e][k] *= 0.5 + 0.5 * std::cos(kPi * double(k - (kLateTaps - fade)) / double(fade));
    }
    return true;
}

}  // namespace kx::filterdata
