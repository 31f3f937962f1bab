// Benchmarks of the dsp primitives, each against a reference in the same
// benchmark: the FFTs against FFTW3's single-precision plans of the same size
// (FFTW_MEASURE; the split form also against FFTW's interleaved plan, its
// fast path), the vector kernels against the same loop kept scalar and built
// at -O3 as the compiler auto-vectorises it.
//
// Each iteration runs a batch of calls of our side and then a batch of the
// reference, so both see the same machine load; a side's time is its fastest
// batch per call. Counters ours_ns, ref_ns and ratio (ours / reference; below
// 1 means ours is faster) are reported per benchmark, and a table of all
// ratios ends the run.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "dsp/Convert.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"
#include "dsp/Vector.h"
#include "PairedTiming.h"
#include "ReferenceLoops.h"

namespace {

using namespace kx::dsp;

std::vector<float> Noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// Aligned float buffer from the dsp allocator, filled with noise.
struct Buffer {
    float* p;
    explicit Buffer(size_t n, uint32_t seed = 1) : p(MallocFloats(n)) {
        std::vector<float> v = Noise(n, seed);
        std::copy(v.begin(), v.end(), p);
    }
    ~Buffer() { Free(p); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

using kx::bench::NanosPerCall;
using kx::bench::RunPair;

// ---- FFT ------------------------------------------------------------------

// SplitVsInterleaved: our split form against FFTW's interleaved plan.
enum class Kind { Interleaved, Split, SplitVsInterleaved, Real };

void FftPair(benchmark::State& state, Kind kind, bool baseline) {
    const int order = int(state.range(0)), n = 1 << order;
    Buffer in(2 * n), out(2 * n);
    float* fin = fftwf_alloc_real(2 * n);
    float* fout = fftwf_alloc_real(2 * n + 2);
    std::copy(in.p, in.p + 2 * n, fin);
    SetFftKernels(baseline ? FftKernels::Baseline : FftKernels::Auto);
    FftSetup* setup = nullptr;
    RealFftSetup* real = nullptr;
    fftwf_plan plan;
    size_t workBytes = 0;
    if (kind == Kind::Real) {
        CreateRealFft(order, FftScale::InverseByN, &real);
        workBytes = RealFftWorkBytes(real);
        plan = fftwf_plan_dft_r2c_1d(n, fin, reinterpret_cast<fftwf_complex*>(fout), FFTW_MEASURE);
    } else {
        CreateFft(order, FftScale::InverseByN, &setup);
        workBytes = FftWorkBytes(setup);
        if (kind == Kind::Split) {
            fftwf_iodim dim{n, 1, 1};
            plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, fin, fin + n, fout, fout + n, FFTW_MEASURE);
        } else {
            plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(fin),
                                     reinterpret_cast<fftwf_complex*>(fout), FFTW_FORWARD, FFTW_MEASURE);
        }
    }
    SetFftKernels(FftKernels::Auto);
    std::copy(in.p, in.p + 2 * n, fin);  // planning may overwrite the arrays
    Buffer work(workBytes / sizeof(float));
    auto ours = [&] {
        if (kind == Kind::Real) {
            RealFftForward(real, in.p, out.p, work.p);
        } else if (kind == Kind::Split || kind == Kind::SplitVsInterleaved) {
            FftForwardSplit(setup, in.p, in.p + n, out.p, out.p + n, work.p);
        } else {
            FftForward(setup, reinterpret_cast<Complex*>(in.p), reinterpret_cast<Complex*>(out.p), work.p);
        }
    };
    auto ref = [&] {
        if (kind == Kind::Split) {
            fftwf_execute_split_dft(plan, fin, fin + n, fout, fout + n);
        } else {
            fftwf_execute(plan);
        }
    };
    RunPair(state, ours, ref);
    fftwf_destroy_plan(plan);
    fftwf_free(fin);
    fftwf_free(fout);
    DestroyFft(setup);
    DestroyRealFft(real);
}

void RegisterFft() {
    struct Set {
        const char* name;
        Kind kind;
        bool baseline;
        int first, last;
    };
    const Set sets[] = {
        {"FFT/complex", Kind::Interleaved, false, kFftMinOrder, kFftMaxOrder},
        {"FFT/split", Kind::Split, false, kFftMinOrder, kFftMaxOrder},
        {"FFT/split-vs-interleaved", Kind::SplitVsInterleaved, false, kFftMinOrder, kFftMaxOrder},
        {"FFT/real", Kind::Real, false, kRealFftMinOrder, kRealFftMaxOrder},
        {"FFT/complex-baseline", Kind::Interleaved, true, 9, 10},
    };
    for (const Set& s : sets) {
        for (int order = s.first; order <= s.last; ++order) {
            char name[64];
            std::snprintf(name, sizeof name, "%s/%d vs fftw", s.name, 1 << order);
            benchmark::RegisterBenchmark(name, FftPair, s.kind, s.baseline)->Arg(order);
        }
    }
}

// ---- vector kernels against the reference loops ----------------------------

constexpr int kVec = 1024;

// Inputs: a in [-1, 1], b in [0.5, 1.5] (safe for divide, sqrt, ln).
struct VectorData {
    Buffer a{kVec, 1}, b{kVec, 2}, d{2 * kVec, 3}, e{2 * kVec, 4};
    VectorData() {
        for (int i = 0; i < kVec; ++i) b.p[i] = std::fabs(b.p[i]) + 0.5f;
    }
};

// Registers the kernel against both builds of its reference loop: `body`
// runs ours, or (reference) the loop of the family its tag names.
struct ScalarTag {};
struct PlainTag {};

template <typename Body>
void RegisterVector(const char* name, Body body) {
    const char* refs[] = {"scalar", "plain -O3"};
    for (int k = 0; k < 2; ++k) {
        char full[80];
        std::snprintf(full, sizeof full, "Vec/%s/%d vs %s", name, kVec, refs[k]);
        benchmark::RegisterBenchmark(full, [body, k](benchmark::State& state) {
            VectorData v;
            if (k == 0) {
                RunPair(state, [&] { body(v, false, ScalarTag{}); }, [&] { body(v, true, ScalarTag{}); });
            } else {
                RunPair(state, [&] { body(v, false, PlainTag{}); }, [&] { body(v, true, PlainTag{}); });
            }
        });
    }
}

// One kernel and its loop: KX_PAIR(ours-call, loop-call) expands to a body
// that runs ours or the loop of the tag's family (namespace `loops`).
#define KX_PAIR(OURS, LOOP)                                                  \
    [](VectorData& v, bool reference, auto tag) {                           \
        if (!reference) {                                                   \
            OURS;                                                           \
        } else if constexpr (std::is_same_v<decltype(tag), ScalarTag>) {    \
            namespace loops = kx::bench::scalar;                            \
            LOOP;                                                           \
        } else {                                                            \
            namespace loops = kx::bench::plain;                             \
            LOOP;                                                           \
        }                                                                   \
    }

void InterleavePair(const float* left, const float* right, float* d, int n) {
    const float* src[2] = {left, right};
    Interleave(src, 2, n, d);
}

void RegisterVectors() {
    RegisterVector("Add", KX_PAIR(Add(v.a.p, v.b.p, v.d.p, kVec), loops::Add(v.a.p, v.b.p, v.d.p, kVec)));
    RegisterVector("MultiplyConst", KX_PAIR(MultiplyConst(v.a.p, 0.7f, v.d.p, kVec),
                                            loops::MultiplyConst(v.a.p, 0.7f, v.d.p, kVec)));
    RegisterVector("AddProduct",
                   KX_PAIR(AddProduct(v.a.p, v.b.p, v.d.p, kVec), loops::AddProduct(v.a.p, v.b.p, v.d.p, kVec)));
    RegisterVector("DotProduct", KX_PAIR(
                                     {
                                         float r;
                                         DotProduct(v.a.p, v.b.p, kVec, &r);
                                         benchmark::DoNotOptimize(r);
                                     },
                                     benchmark::DoNotOptimize(loops::Dot(v.a.p, v.b.p, kVec))));
    RegisterVector("Divide", KX_PAIR(Divide(v.a.p, v.b.p, v.d.p, kVec), loops::Divide(v.a.p, v.b.p, v.d.p, kVec)));
    RegisterVector("Sqrt", KX_PAIR(Sqrt(v.b.p, v.d.p, kVec), loops::Sqrt(v.b.p, v.d.p, kVec)));
    RegisterVector("Ln", KX_PAIR(Ln(v.b.p, v.d.p, kVec), loops::Ln(v.b.p, v.d.p, kVec)));
    RegisterVector("Exp", KX_PAIR(Exp(v.a.p, v.d.p, kVec), loops::Exp(v.a.p, v.d.p, kVec)));
    RegisterVector("MaxWithFloor", KX_PAIR(MaxWithFloor(v.a.p, 0.1f, v.d.p, kVec),
                                           loops::MaxWithFloor(v.a.p, 0.1f, v.d.p, kVec)));
    RegisterVector("FloatToInt16",
                   KX_PAIR(FloatToInt16(v.a.p, reinterpret_cast<int16_t*>(v.d.p), kVec, 32768.0f, Rounding::Nearest),
                           loops::ToInt16(v.a.p, reinterpret_cast<int16_t*>(v.d.p), kVec)));
    RegisterVector("Int16ToFloat",
                   KX_PAIR(Int16ToFloat(reinterpret_cast<int16_t*>(v.e.p), v.d.p, kVec, 1.0f / 32768.0f),
                           loops::FromInt16(reinterpret_cast<int16_t*>(v.e.p), v.d.p, kVec)));
    // A mono 16-bit voice read at 48 -> 44.1 kHz (16.16 step 48000 / 44100).
    constexpr uint32_t kVoiceStep = 0x116A2;
    RegisterVector("InterpolateInt16",
                   KX_PAIR(InterpolateInt16ToFloat(reinterpret_cast<int16_t*>(v.e.p), 1, 0x1234, kVoiceStep, v.d.p,
                                                   kVec, false),
                           loops::InterpolateInt16(reinterpret_cast<int16_t*>(v.e.p), 0x1234, kVoiceStep, v.d.p, kVec)));
    RegisterVector("Interleave2",
                   KX_PAIR(InterleavePair(v.a.p, v.b.p, v.d.p, kVec), loops::Interleave2(v.a.p, v.b.p, v.d.p, kVec)));
    RegisterVector("PackedMultiplyAccumulate", KX_PAIR(PackedMultiplyAccumulate(v.a.p, v.b.p, v.d.p, kVec),
                                                       loops::PackedMultiplyAccumulate(v.a.p, v.b.p, v.d.p, kVec)));
    // 101-tap FIR over a 512-sample block, as the smart-volume weighting filter runs.
    const char* refs[] = {"scalar", "plain -O3"};
    for (int k = 0; k < 2; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "Vec/Fir101/512 vs %s", refs[k]);
        benchmark::RegisterBenchmark(name, [k](benchmark::State& state) {
            Buffer taps(101, 4), line(101, 5), x(512, 6), y(512, 7), refLine(612, 8);
            FirFilter* f = nullptr;
            CreateFir(taps.p, 101, line.p, &f);
            auto loop = k == 0 ? kx::bench::scalar::Fir : kx::bench::plain::Fir;
            RunPair(state, [&] { FirProcess(f, x.p, y.p, 512); }, [&] { loop(taps.p, 101, refLine.p, y.p, 512); });
            DestroyFir(f);
        });
    }
}

// Keeps the counters of every run (the median aggregate when repeated) for
// the closing table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (!median && r.run_type != Run::RT_Iteration) continue;
            std::string name = r.run_name.function_name;
            Row& row = m_rows[name];
            if (median || !row.fromMedian) {
                row = {Get(r, "ours_ns"), Get(r, "ref_ns"), Get(r, "ratio"), median};
            }
        }
    }

    void PrintRatios() const {
        std::printf("\n%-44s %12s %12s %8s\n", "pair (ours vs reference)", "ours (ns)", "ref (ns)", "ratio");
        for (const auto& [name, row] : m_rows) {
            std::printf("%-44s %12.1f %12.1f %8.2f\n", name.c_str(), row.ours, row.ref, row.ratio);
        }
    }

private:
    struct Row {
        double ours = 0, ref = 0, ratio = 0;
        bool fromMedian = false;
    };
    static double Get(const Run& r, const char* key) {
        auto it = r.counters.find(key);
        return it == r.counters.end() ? 0.0 : double(it->second);
    }
    std::map<std::string, Row> m_rows;
};

}  // namespace

// Unless told otherwise every benchmark runs three times and the table uses
// the medians.
int main(int argc, char** argv) {
    RegisterFft();
    RegisterVectors();
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=3";
    std::string aggregates = "--benchmark_display_aggregates_only=true";
    bool hasRepetitions = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0) hasRepetitions = true;
    }
    if (!hasRepetitions) {
        args.push_back(repetitions.data());
        args.push_back(aggregates.data());
    }
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
