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
inline constexpr ULONG kNoiseReducerTag = KX_POOL_TAG("SPXE");       // noise reducer and its estimator
inline constexpr ULONG kBeamFormerTag = KX_POOL_TAG("TDMA");         // beam former base
inline constexpr ULONG kEndfireTag = KX_POOL_TAG("TDEF");
inline constexpr ULONG kBroadsideTag = KX_POOL_TAG("TDBS");
inline constexpr ULONG kCrossSpectrumTag = KX_POOL_TAG("GCC\0");
inline constexpr ULONG kNoiseCancellerTag = KX_POOL_TAG("HEA1");     // noise canceller and speech enhancer
inline constexpr ULONG kNoiseTrackerTag = KX_POOL_TAG("HEA3");
inline constexpr ULONG kEchoCancellerTag = KX_POOL_TAG("TD_A");      // one-microphone echo canceller
inline constexpr ULONG kEchoCanceller2MicTag = KX_POOL_TAG("AEC_");
inline constexpr ULONG kEchoDelayTag = KX_POOL_TAG("ESTD");
