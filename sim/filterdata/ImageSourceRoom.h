// Binaural room responses of a shoebox room by the image-source method
// (J. B. Allen and D. A. Berkley, "Image method for efficiently simulating
// small-room acoustics", JASA 65, 1979), with a spherical-head shadow at
// each ear (C. P. Brown and R. O. Duda, "A structural model for binaural
// sound synthesis", IEEE Trans. Speech and Audio Processing 6, 1998).
//
// Every image of each of the five loudspeakers within the response length
// adds, at each ear, a band-limited impulse at its fractional delay, scaled
// by 1 / distance and the walls' reflection factor per reflection, through
// a one-pole low-pass for the walls' high-frequency absorption (cut-off
// falling with the number of reflections) and the head-shadow filter of its
// angle to the ear.
#pragma once

#include "FilterDataWriter.h"

#include <array>
#include <vector>

namespace kx::filterdata {

struct RoomDesign {
    uint8_t room;
    const char* label;
    double size[3];          // m: x forward, y to the left, z up
    double head[3];          // centre of the listener's head, m
    double reflection;       // pressure reflection factor of every wall, 0..1
    double wallCutoffHz;     // high-frequency absorption of one reflection
    double speakerDistance;  // from the head centre, m
};

// Speaker azimuths in input order (front left, centre, front right, side
// left, side right), degrees, positive to the left.
inline constexpr std::array<double, kRoomInputs> kSpeakerAzimuths = {30.0, 0.0, -30.0, 110.0, -110.0};

// Reverberation time by Sabine's formula, s.
double SabineRt60(const RoomDesign& design);

// The response of input i at ear e (0 left, 1 right), the common
// propagation delay removed so the earliest direct sound lands a few taps
// after 0; `taps` long. False when the head or a speaker is outside the room.
using EarResponses = std::array<std::array<std::vector<double>, kRoomEars>, kRoomInputs>;
bool SimulateRoom(const RoomDesign& design, double rate, size_t taps, EarResponses* out);

// The record contents of a room at a rate code: early parts of every
// input, the late part shared by all inputs (their tails summed over
// sqrt(5), each input sent at unity), faded out over its last quarter, the
// whole scaled so the front left input's response carries unit energy.
// False for an unknown rate code or a room SimulateRoom refuses.
bool RoomResponseOf(const RoomDesign& design, uint8_t rateCode, RoomResponse* room);

}  // namespace kx::filterdata
