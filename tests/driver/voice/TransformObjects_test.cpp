// The FFT object, the FFT cache, the spectra built on them and the tap
// delay line, each against a direct computation in double precision.
#include "FftCache.h"
#include "FftObject.h"
#include "Spectrum.h"
#include "TapDelayLine.h"
#include "VoicePoolTags.h"
#include "VoiceScratch.h"
#include "support/VoiceTestSupport.h"

#include <complex>

namespace {

using kx::test::Noise;
using kx::test::VoicePoolTest;

class TransformTest : public VoicePoolTest {};

// X[k] = sum x[t] e^(sign 2 pi i k t / N), in double precision.
std::vector<std::complex<double>> Dft(const std::vector<float>& re, const std::vector<float>& im, int sign)
{
    // The length is taken from re alone, so im must hold at least as many values.
    const size_t n = re.size();
    std::vector<std::complex<double>> out(n);
    for (size_t k = 0; k < n; ++k) {
        std::complex<double> acc = 0;
        // Reducing k * t modulo n keeps the angle within one turn, where the sine and cosine lose
        // no accuracy to a large argument. With n = 8, k = 5, t = 7 the product 35 becomes 3, the
        // same angle.
        for (size_t t = 0; t < n; ++t)
            acc += std::complex<double>(re[t], im[t]) * std::polar(1.0, sign * 2.0 * M_PI * double((k * t) % n) / n);
        out[k] = acc;
    }
    return out;
}

// Largest error relative to the largest magnitude of the reference.
double RelativeError(const std::vector<float>& re, const std::vector<float>& im,
                     const std::vector<std::complex<double>>& want)
{
    // Dividing by the peak of the whole spectrum keeps a bin that is nearly zero from turning
    // harmless rounding into a huge ratio. The reference must have a non-zero bin, or the result
    // is 0 / 0.
    double peak = 0.0, err = 0.0;
    for (size_t k = 0; k < want.size(); ++k) {
        peak = std::max(peak, std::abs(want[k]));
        err = std::max(err, std::abs(std::complex<double>(re[k], im[k]) - want[k]));
    }
    return err / peak;
}

TEST_F(TransformTest, FftObjectSizesByWholeOrders)
{
    struct Case { LONG ask, order, length; };
    // A request is rounded down to a power of two: 300 gives order 8 and length 256. Requests of 0
    // and 1 both end at order 0, whose length reads 0 and not 1.
    const Case cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 2}, {8, 3, 8}, {300, 8, 256}, {512, 9, 512}, {32768, 15, 32768}};
    for (const Case& c : cases) {
        CFftObject fft;
        fft.SetSize(c.ask);
        EXPECT_EQ(fft.Order(), c.order) << c.ask;
        EXPECT_EQ(fft.Length(), c.length) << c.ask;
    }
    CFftObject fft;
    fft.SetSize(256);
    // SetSize only records the order; the first Prepare builds for it, and a second one without a
    // change of order reports that nothing was done.
    EXPECT_EQ(fft.Prepare(), kPrepareRebuilt);
    EXPECT_EQ(fft.Prepare(), kPrepareUnchanged);
    fft.SetSize(300);  // the same order again: nothing to rebuild
    EXPECT_EQ(fft.Prepare(), kPrepareUnchanged);
    CFftObject tiny;
    tiny.SetSize(4);   // below the primitives' smallest transform
    EXPECT_EQ(tiny.Prepare(), kPrepareFailed);
    // After the failed Prepare, Transform must return 0 and leave the caller's buffer as it was,
    // which re[0] still being 1 shows.
    float re[4] = {1, 2, 3, 4}, im[4] = {};
    EXPECT_EQ(tiny.Transform(re, im, re, im, 4), 0);
    EXPECT_EQ(re[0], 1.0f);
}

TEST_F(TransformTest, FftObjectIsTheUnscaledForwardTransformInOrOutOfPlace)
{
    for (LONG n : {8, 16, 512, 4096}) {
        Noise noise{uint32_t(n)};
        std::vector<float> re(n), im(n);
        for (LONG i = 0; i < n; ++i) {
            re[i] = float(noise.Next());
            im[i] = float(noise.Next());
        }
        // The reference is computed before Process below overwrites re and im with their own
        // transform.
        const auto want = Dft(re, im, -1);
        CFftObject fft;
        fft.SetSize(n);
        std::vector<float> outRe(n), outIm(n);
        // No Prepare comes first here: Transform has to get the object ready by itself after
        // SetSize.
        ASSERT_EQ(fft.Transform(re.data(), im.data(), outRe.data(), outIm.data(), n), n);
        EXPECT_LT(RelativeError(outRe, outIm, want), 2e-6) << n;
        ASSERT_EQ(fft.Process(re.data(), im.data(), n), n);
        // Exact equality is meant: in place and out of place must agree to the last bit, not just
        // within the tolerance above.
        EXPECT_EQ(re, outRe) << n;
        EXPECT_EQ(im, outIm) << n;
        EXPECT_EQ(fft.Transform(re.data(), im.data(), re.data(), im.data(), n / 2), 0) << "a length other than the order's";
    }
}

TEST_F(TransformTest, CacheServesPreparedSizesOnlyAndKeepsRecentOnesInFront)
{
    CFftCache cache;
    std::vector<float> re(1024, 1.0f), im(1024, 0.0f);
    EXPECT_EQ(cache.Transform(re.data(), im.data(), re.data(), im.data(), 1024), 0) << "not prepared: no allocation on the way";
    EXPECT_EQ(re[0], 1.0f);
    EXPECT_FALSE(cache.Prepare(1000)) << "not a size of the table";
    EXPECT_FALSE(cache.Prepare(4));
    ASSERT_TRUE(cache.Prepare(1024));
    // Neither the refused calls nor Prepare reorder the table; 8 is still in front until a
    // Transform succeeds.
    EXPECT_EQ(cache.SizeAt(0), 8);
    EXPECT_EQ(cache.Transform(re.data(), im.data(), re.data(), im.data(), 1024), 1024);
    // Bin 0 is the plain sum of 1024 ones, so the value also shows that the cache applies no 1/N
    // scaling.
    EXPECT_FLOAT_EQ(re[0], 1024.0f);
    // 1024 sat at position 7; it moves to the front, the others shift down.
    const LONG want[] = {1024, 8, 16, 32, 64, 128, 256, 512, 2048};
    for (ULONG i = 0; i < 9; ++i)
        EXPECT_EQ(cache.SizeAt(i), want[i]) << i;
    // After the move above, 64 is at position 4, and a successful transform from there must leave
    // the order alone.
    ASSERT_TRUE(cache.Prepare(64));  // position 4: stays
    cache.Transform(re.data(), im.data(), re.data(), im.data(), 64);
    EXPECT_EQ(cache.SizeAt(4), 64);
}

TEST_F(TransformTest, ForwardSpectrumConjugatesAndTheInverseRestoresTheFrame)
{
    CFftCache cache;
    for (LONG n : {8, 256, 512, 1024}) {
        ASSERT_TRUE(cache.Prepare(n));
        Noise noise(7 + LONG(n));
        std::vector<float> x(n), zero(n, 0.0f);
        for (float& v : x)
            v = float(1000.0 * noise.Next());
        // The imaginary part starts as 5 on purpose. The reference uses zeros, so the check fails
        // if ForwardSpectrum lets the old contents of im into the transform.
        std::vector<float> re = x, im(n, 5.0f);
        ASSERT_TRUE(ForwardSpectrum(cache, re.data(), im.data(), n));
        // For a real frame the conjugate of the forward transform equals the sum with the positive
        // exponent, hence sign +1.
        EXPECT_LT(RelativeError(re, im, Dft(x, zero, +1)), 2e-6) << n;
        // Getting the frame back at its own level means that the inverse carries the 1/N factor
        // which the forward direction lacks.
        ASSERT_TRUE(InverseSpectrum(cache, re.data(), im.data(), n));
        double err = 0.0;
        for (LONG i = 0; i < n; ++i)
            err = std::max(err, std::fabs(double(re[i]) - x[i]));
        EXPECT_LT(err, 1e-3) << n;
    }
    std::vector<float> re(128, 1.0f), im(128, 0.0f);
    EXPECT_FALSE(ForwardSpectrum(cache, re.data(), im.data(), 128)) << "128 was never prepared";
}

TEST_F(TransformTest, ConjugateSymmetryFillsTheUpperBins)
{
    const LONG n = 8;
    float re[n] = {1, 2, 3, 4, 5, 0, 0, 0}, im[n] = {0, 6, 7, 8, 0, 0, 0, 0};
    // Bins 0 to n/2 are the input; each bin k above takes the conjugate of bin n - k. Bin 5
    // becomes 4 - 8i from bin 3, which holds 4 + 8i.
    CompleteConjugateSymmetry(re, im, n);
    const float wantRe[n] = {1, 2, 3, 4, 5, 4, 3, 2}, wantIm[n] = {0, 6, 7, 8, 0, -8, -7, -6};
    for (LONG k = 0; k < n; ++k) {
        EXPECT_EQ(re[k], wantRe[k]) << k;
        EXPECT_EQ(im[k], wantIm[k]) << k;
    }
}

// The line against a plain history: window, energy, output and the NLMS
// update, over enough samples for many slides, for lengths from 1 up.
TEST_F(TransformTest, TapDelayLineMatchesADirectComputation)
{
    for (LONG taps : {1, 2, 3, 5, 16, 128}) {
        auto* line = new (NonPagedPool, kNlmsTag) CTapDelayLine(taps);
        ASSERT_NE(line, nullptr);
        ASSERT_TRUE(line->IsValid());
        Noise noise{uint32_t(taps)};
        // Taps()[k] weighs Window()[k], and the window runs oldest first, so the last tap belongs
        // to the newest sample.
        for (LONG k = 0; k < taps; ++k)
            line->Taps()[k] = float(noise.Next());
        std::vector<double> history(size_t(taps), 0.0);  // oldest first
        std::vector<double> w(line->Taps(), line->Taps() + taps);
        double worstEnergy = 0.0, worstOutput = 0.0, worstUpdate = 0.0, worstTaps = 0.0;
        const int samples = 20 * int(taps) + 500;
        for (int s = 0; s < samples; ++s) {
            const float x = float(1000.0 * noise.Next());
            history.erase(history.begin());
            history.push_back(x);
            // Push puts the sample into the window; Energy, Output and Update are then read on
            // that window, and Advance closes the step before the next Push.
            line->Push(x);
            double energy = 0.0, y = 0.0, tapEnergy = 0.0;
            for (LONG k = 0; k < taps; ++k) {
                energy += history[k] * history[k];
                y += w[k] * history[k];
                tapEnergy += w[k] * w[k];
                ASSERT_EQ(line->Window()[k], float(history[k])) << taps << " sample " << s;
            }
            // Errors against the scale of the quantity: the mean window
            // energy, and the Cauchy-Schwarz bound of the output.
            const double energyScale = double(taps) * 1e6 / 3.0;
            // Samples spread evenly over -1000..1000 have a mean square of 1e6 / 3, which times
            // the number of taps gives the scale.
            worstEnergy = std::max(worstEnergy, std::fabs(line->Energy() - energy) / energyScale);
            worstOutput = std::max(worstOutput, std::fabs(line->Output() - y) / std::sqrt(energy * tapEnergy + 1.0));
            // Updating on every third sample tests Output with freshly changed taps as well as
            // with taps left alone.
            if (s % 3 == 0) {
                const float mu = 1e-7f;
                const float updated = line->Update(mu);
                for (LONG k = 0; k < taps; ++k)
                    w[k] += double(mu) * history[k];
                // Output is read after Update but before Advance, so it applies the new taps to
                // the same window that the returned value refers to.
                worstUpdate = std::max(worstUpdate, std::fabs(double(updated) - line->Output()) /
                                                        std::sqrt(energy * tapEnergy + 1.0));
            }
            line->Advance();
        }
        for (LONG k = 0; k < taps; ++k)
            worstTaps = std::max(worstTaps, std::fabs(line->Taps()[k] - w[k]));
        EXPECT_LT(worstEnergy, 1e-4) << taps;
        EXPECT_LT(worstOutput, 1e-4) << taps;
        EXPECT_LT(worstUpdate, 1e-3) << taps << ": Update predicts what Output gives on the same window";
        EXPECT_LT(worstTaps, 1e-5) << taps;
        // L non-zero samples and then L zeros: the running energy returns to 0.
        for (LONG k = 0; k < taps; ++k) {
            line->Push(0.0f);
            line->Advance();
        }
        // A running sum keeps some rounding residue, so the tolerance is 1 per tap: 128 for 128
        // taps, against a full window's energy of about 4.3e7. ResetLine, in contrast, must give
        // exactly 0.
        EXPECT_NEAR(line->Energy(), 0.0f, 1e-6f * 1000.0f * 1000.0f * taps) << taps;
        line->ResetLine();
        EXPECT_EQ(line->Energy(), 0.0f);
        EXPECT_EQ(line->Output(), 0.0f);
        delete line;
    }
}

TEST_F(TransformTest, FrontHeavyTapsAreTheLongLagHalf)
{
    struct Case { float front, back; LONG want; };
    // The first half must exceed a share of the second to count: 0.5 against 1.0 still gives 0,
    // 0.6 gives -1. Signs do not matter, as the back tap is stored negated, and all-zero taps give
    // 0.
    const Case cases[] = {{0.1f, 1.0f, 0}, {0.5f, 1.0f, 0}, {0.6f, 1.0f, -1}, {-1.0f, 0.1f, -1}, {0.0f, 0.0f, 0}};
    for (const Case& c : cases) {
        CTapDelayLine line(8);
        for (LONG k = 0; k < 4; ++k) {
            line.Taps()[k] = k == 0 ? c.front : 0.0f;
            line.Taps()[4 + k] = k == 0 ? -c.back : 0.0f;
        }
        EXPECT_EQ(line.TapsFrontHeavy(), c.want) << c.front << " vs " << c.back;
    }
}

TEST_F(TransformTest, ScratchKeepsItsSizeWhenGrowingFailsAndCallersSeeNoBlock)
{
    CVoiceScratch scratch;
    EXPECT_EQ(scratch.Region(0, 1), nullptr) << "nothing reserved";
    // The divisors 0 and -1 lie below the floor of 0.25 and are replaced by it: 2 / 0.25 = 8 and 4
    // / 0.25 = 16.
    float a[4] = {1, 2, 3, 4}, b[4] = {0.5f, 0.0f, 4.0f, -1.0f}, c[4] = {9, 9, 9, 9};
    EXPECT_FALSE(scratch.DivideWithFloor(a, b, 0.25f, c, 4));
    EXPECT_EQ(c[0], 9.0f) << "left as it was";
    ASSERT_TRUE(scratch.Reserve(4));
    float* held = scratch.Region(0, 4);
    ASSERT_NE(held, nullptr);
    // Regions lie end to end, each as long as the count asked for, so region 1 of 4 floats starts
    // 4 floats in. One that would run past the block is refused.
    EXPECT_EQ(scratch.Region(1, 4), held + 4);
    EXPECT_EQ(scratch.Region(3, 4), nullptr);
    // The next allocation fails, so Reserve must not give up the old block before it has the new
    // one; otherwise the pointer in held would dangle.
    NtVerifierFailNthAllocation(1);
    EXPECT_FALSE(scratch.Reserve(1000));
    NtVerifierClearFaultInjection();
    EXPECT_EQ(scratch.Size(), 4u) << "the size of the block still held";
    EXPECT_EQ(scratch.Region(0, 4), held);
    EXPECT_EQ(scratch.Region(0, 5), nullptr);
    ASSERT_TRUE(scratch.DivideWithFloor(a, b, 0.25f, c, 4));
    const float want[4] = {2.0f, 8.0f, 0.75f, 16.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(c[i], want[i]) << i;
    // The first division wrote to c, so a still holds 1 to 4, all above the floor, and each value
    // divided by itself gives 1.
    ASSERT_TRUE(scratch.DivideWithFloor(a, a, 0.25f, a, 4)) << "in place";
    EXPECT_FLOAT_EQ(a[3], 1.0f);
}

}  // namespace
