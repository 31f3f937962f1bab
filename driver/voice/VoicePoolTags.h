// Pool tags of the voice engine and its DSP classes.
#pragma once

#include "nt/ntddk.h"

inline constexpr ULONG kVoiceEngineTag = KX_POOL_TAG("VOIP");        // engine and its stages
inline constexpr ULONG kFramePrepTag = KX_POOL_TAG("PREP");          // frame processor buffers
inline constexpr ULONG kIirFilterTag = KX_POOL_TAG("IIRF");
inline constexpr ULONG kSampleDelayTag = KX_POOL_TAG("SAMP");        // sample and fractional delays
inline constexpr ULONG kSpectralGainTag = KX_POOL_TAG("GAUS");
inline constexpr ULONG kNoiseEstimatorTag = KX_POOL_TAG("CONF");
inline constexpr ULONG kPostFilterEstimatorTag = KX_POOL_TAG("BRRC");
inline constexpr ULONG kNlmsTag = KX_POOL_TAG("TDBN");
inline constexpr ULONG kAutoGainTag = KX_POOL_TAG("AGC ");
inline constexpr ULONG kPeakLimiterTag = KX_POOL_TAG("HS_S");
