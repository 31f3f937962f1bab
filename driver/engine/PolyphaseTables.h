// Phase tables of the 44.1 <-> 48 kHz polyphase converters
// (tools/design_polyphase.py designs them).
#pragma once

inline constexpr unsigned kPhases44To48 = 160;  // output step 147 phases
inline constexpr unsigned kTaps44To48 = 20;
inline constexpr unsigned kPhases48To44 = 147;  // output step 160 phases
inline constexpr unsigned kTaps48To44 = 24;
static_assert(kTaps44To48 % 4 == 0 && kTaps48To44 % 4 == 0);

extern const float g_Polyphase44To48[kPhases44To48][kTaps44To48];
extern const float g_Polyphase48To44[kPhases48To44][kTaps48To44];
