// The speaker surround engine's virtualiser against a double-precision
// reference of its ear filters, canceller and centre; and the spread,
// whose setting 0..10 moves that tenth of each front into the surround
// filters (0 leaves the inputs as they are, 10 moves them whole).
#include "CrosstalkVirtualizer.h"
#include "support/SurroundSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kx::test::Noise;

namespace {

constexpr ULONG N = surround::kSurroundBlock;
constexpr ULONG kBlocks = 4;
enum { FL = 0, FR = 1, SL = 2, SR = 3, C = 4, LFE = 5 };

using Channels = std::vector<float>[8];

// Runs a fresh engine over kBlocks blocks of `in` at `spread`.
VOID RunEngine(const Channels& in, float spread, BOOLEAN canceller, std::vector<float>* left,
               std::vector<float>* right)
{
    auto* engine = new surround::CCrosstalkVirtualizer();
    engine->Init();
    engine->SetCanceller(canceller);
    left->assign(kBlocks * N, 0.0f);
    right->assign(kBlocks * N, 0.0f);
    for (ULONG b = 0; b < kBlocks; ++b) {
        std::vector<float> block[8];
        float* pointers[8];
        for (ULONG c = 0; c < 8; ++c) {
            block[c].assign(in[c].begin() + b * N, in[c].begin() + (b + 1) * N);
            pointers[c] = block[c].data();
        }
        engine->Process(pointers, spread, left->data() + b * N, right->data() + b * N);
    }
    delete engine;
}

std::vector<double> Fir(const float* h, const std::vector<double>& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t n = 0; n < x.size(); ++n)
        for (size_t k = 0; k < surround::kCrosstalkTaps && k <= n; ++k)
            y[n] += h[k] * x[n - k];
    return y;
}

double SnrDb(const std::vector<float>& y, const std::vector<double>& reference)
{
    double error = 0, power = 0;
    for (size_t i = 0; i < y.size(); ++i) {
        error += (y[i] - reference[i]) * (y[i] - reference[i]);
        power += reference[i] * reference[i];
    }
    return 10 * std::log10(power / std::max(error, 1e-300));
}

TEST(CrosstalkVirtualizer, MatchesItsEarFiltersCancellerAndCentreInDoublePrecision)
{
    Channels in;
    for (ULONG c = 0; c < 8; ++c)
        in[c] = Noise(70 + c, kBlocks * N, c < 6 ? 7000.0 : 0.0, true);  // whole numbers: the history keeps them
    using surround::g_CrosstalkEarFilters;
    auto d = [&](ULONG c) { return std::vector<double>(in[c].begin(), in[c].end()); };
    const auto add = [](std::vector<double> a, const std::vector<double>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] += b[i];
        return a;
    };
    const auto& h = g_CrosstalkEarFilters;
    const std::vector<double> earLeft =
        add(add(Fir(h[surround::EarFrontIpsilateral], d(FL)), Fir(h[surround::EarFrontContralateral], d(FR))),
            add(Fir(h[surround::EarSurroundIpsilateral], d(SL)), Fir(h[surround::EarSurroundContralateral], d(SR))));
    const std::vector<double> earRight =
        add(add(Fir(h[surround::EarFrontIpsilateral], d(FR)), Fir(h[surround::EarFrontContralateral], d(FL))),
            add(Fir(h[surround::EarSurroundIpsilateral], d(SR)), Fir(h[surround::EarSurroundContralateral], d(SL))));
    std::vector<double> centre(kBlocks * N);
    for (size_t i = 0; i < centre.size(); ++i)
        centre[i] = 0.707 * in[C][i] + 0.707 * in[LFE][i];
    for (BOOLEAN canceller : {TRUE, FALSE}) {
        SCOPED_TRACE(canceller ? "canceller on" : "canceller off");
        const float* Hd = surround::g_CrosstalkCancellerMasters[0];
        const float* Hx = surround::g_CrosstalkCancellerMasters[1];
        const std::vector<double> left =
            add(canceller ? add(Fir(Hd, earLeft), Fir(Hx, earRight)) : earLeft, centre);
        const std::vector<double> right =
            add(canceller ? add(Fir(Hd, earRight), Fir(Hx, earLeft)) : earRight, centre);
        std::vector<float> l, r;
        RunEngine(in, 0.0f, canceller, &l, &r);
        EXPECT_GT(SnrDb(l, left), 110.0);
        EXPECT_GT(SnrDb(r, right), 110.0);
    }
}

TEST(CrosstalkVirtualizer, SpreadMovesItsTenthOfTheFrontsIntoTheSurround)
{
    Channels front, surround;
    for (ULONG c = 0; c < 8; ++c) {
        front[c].assign(kBlocks * N, 0.0f);
        surround[c].assign(kBlocks * N, 0.0f);
    }
    front[FL] = surround[SL] = Noise(3, kBlocks * N, 9000.0, true);
    front[FR] = surround[SR] = Noise(4, kBlocks * N, 9000.0, true);
    std::vector<float> frontL, frontR, surroundL, surroundR;
    RunEngine(front, 0.0f, TRUE, &frontL, &frontR);
    RunEngine(surround, 0.0f, TRUE, &surroundL, &surroundR);
    for (float spread : {0.0f, 1.0f, 2.5f, 5.0f, 7.5f, 10.0f}) {
        SCOPED_TRACE(spread);
        const double v = spread / 10.0;
        std::vector<float> l, r;
        RunEngine(front, spread, TRUE, &l, &r);
        std::vector<double> expectedL(l.size()), expectedR(r.size());
        for (size_t i = 0; i < l.size(); ++i) {
            expectedL[i] = (1 - v) * frontL[i] + v * surroundL[i];
            expectedR[i] = (1 - v) * frontR[i] + v * surroundR[i];
        }
        // The integer history of a spread front carries its truncation.
        EXPECT_GT(SnrDb(l, expectedL), spread == 0.0f ? 200.0 : 75.0);
        EXPECT_GT(SnrDb(r, expectedR), spread == 0.0f ? 200.0 : 75.0);
    }
}

}  // namespace
