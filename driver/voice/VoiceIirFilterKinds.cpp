// The fixed filters of the frame processor.
#include "VoiceIirFilter.h"

#include "VoicePoolTags.h"

namespace {

// Third-order high-pass pre-filters, b then a.
const float kPreFilter16kB[] = {0.965463221f, -2.895987749f, 2.895987749f, -0.965463221f};
// The numerator above sums to zero, so a constant offset in the input is removed once the filter
// settles.
const float kPreFilter16kA[] = {1.0f, -2.929303646f, 2.861479044f, -0.93211925f};
const float kPreFilterOtherB[] = {0.932130456f, -2.794839144f, 2.794839144f, -0.932130456f};
const float kPreFilterOtherA[] = {1.0f, -2.857885838f, 2.727185965f, -0.868867218f};

// Ninth-order low-pass of the half-rate decimator and interpolator.
const float kHalfRateB[] = {0.000301138f, 0.002710243f, 0.010840971f, 0.025295598f, 0.037943397f,
                            0.037943397f, 0.025295598f, 0.010840971f, 0.002710243f, 0.000301138f};
// The numerator is symmetric with an even count, so its alternating sum is zero and a signal at
// half the sample rate is cancelled.
const float kHalfRateA[] = {1.0f,          -3.769901276f, 8.618412018f,  -13.656609535f, 16.244667053f,
                            -14.803638458f, 10.312673569f, -5.324203968f, 1.878015637f,   -0.365343899f};

// Fifth-order low-passes passing to about 800 Hz, at least 20 dB down above
// 1200 Hz.
const float kLowPass8kB[] = {0.10739116f, -0.07684068f, 0.09395849f, 0.09395849f, -0.07684068f, 0.10739116f};
// Numerator and denominator both sum to about 0.249, giving unity gain for a steady input;
// changing one set alone breaks that.
const float kLowPass8kA[] = {1.0f, -2.19377255f, 2.41255164f, -1.35770655f, 0.43042409f, -0.04247884f};
const float kLowPass16kB[] = {0.06531288f, -0.15078709f, 0.09193221f, 0.09193221f, -0.15078709f, 0.06531288f};
const float kLowPass16kA[] = {1.0f, -3.60410094f, 5.35062265f, -4.04851103f, 1.55433595f, -0.23943076f};

constexpr ULONG kPreFilterRate = 16000;
constexpr ULONG kLowPass8kRate = 8000;

// Lengths come from the array types, so they cannot drift from the tables; four coefficients make
// a third-order filter.
template <SIZE_T B, SIZE_T A>
CVoiceIirFilter* Make(const float (&b)[B], const float (&a)[A])
{
    // If a coefficient block cannot be allocated, the object still comes back non-null and only
    // IsValid tells.
    return new (NonPagedPool, kIirFilterTag) CVoiceIirFilter(b, LONG(B), a, LONG(A));
}

}  // namespace

CVoiceIirFilter* CreateIirFilterOfKind(IIR_FILTER_KIND kind, ULONG rate)
{
    switch (kind) {
    case IirPreFilter:
        return rate == kPreFilterRate ? Make(kPreFilter16kB, kPreFilter16kA) : Make(kPreFilterOtherB, kPreFilterOtherA);
    case IirHalfRateLowPass:
        // The rate is ignored because this cut-off is a fraction of whatever rate the filter runs
        // at.
        return Make(kHalfRateB, kHalfRateA);
    case IirVoiceBandLowPass:
        return rate == kLowPass8kRate ? Make(kLowPass8kB, kLowPass8kA) : Make(kLowPass16kB, kLowPass16kA);
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return nullptr;
}
