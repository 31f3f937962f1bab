// Phase table of the voices' low-rate converters (tools/design_voice_polyphase.py
// designs it): 441 phases, so a client rate below the internal rate converts
// by 441 / M with an output step of M phases.
#pragma once

inline constexpr unsigned kVoicePolyphasePhases = 441;
inline constexpr unsigned kVoicePolyphaseTaps = 96;

extern const float g_VoicePolyphase[kVoicePolyphasePhases][kVoicePolyphaseTaps];
