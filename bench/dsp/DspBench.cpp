// Benchmarks of the dsp primitives, each against a reference in the same
// benchmark: the FFTs against FFTW3's single-precision plans of the same size
// (FFTW_MEASURE), the vector kernels against the same loop kept scalar.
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
#include <vector>

#include "dsp/Convert.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"
#include "dsp/Vector.h"
#include "PairedTiming.h"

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

enum class Kind { Interleaved, Split, Real };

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
        } else if (kind == Kind::Split) {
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

// ---- vector kernels against scalar loops ------------------------------------

#define KX_SCALAR __attribute__((noinline, optimize("no-tree-vectorize")))

KX_SCALAR void ScalarAdd(const float* a, const float* b, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = a[i] + b[i];
}
KX_SCALAR void ScalarMultiplyConst(const float* a, float k, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = a[i] * k;
}
KX_SCALAR void ScalarAddProduct(const float* a, const float* b, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] += a[i] * b[i];
}
KX_SCALAR float ScalarDot(const float* a, const float* b, int n) {
    float s = 0;
    for (int i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}
KX_SCALAR void ScalarDivide(const float* a, const float* b, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = a[i] / b[i];
}
KX_SCALAR void ScalarSqrt(const float* a, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = std::sqrt(a[i]);
}
KX_SCALAR void ScalarLn(const float* a, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = std::log(a[i]);
}
KX_SCALAR void ScalarExp(const float* a, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = std::exp(a[i]);
}
KX_SCALAR void ScalarMaxWithFloor(const float* a, float f, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = a[i] < f ? f : a[i];
}
KX_SCALAR void ScalarToInt16(const float* a, int16_t* d, int n) {
    for (int i = 0; i < n; ++i) {
        float v = a[i] * 32768.0f;
        v = v > 32767.0f ? 32767.0f : (v < -32768.0f ? -32768.0f : v);
        d[i] = int16_t(std::nearbyint(v));
    }
}
KX_SCALAR void ScalarFromInt16(const int16_t* a, float* d, int n) {
    for (int i = 0; i < n; ++i) d[i] = float(a[i]) * (1.0f / 32768.0f);
}
KX_SCALAR void ScalarInterleave2(const float* l, const float* r, float* d, int n) {
    for (int i = 0; i < n; ++i) {
        d[2 * i] = l[i];
        d[2 * i + 1] = r[i];
    }
}
KX_SCALAR void ScalarFir(const float* taps, int t, const float* line, float* d, int n) {
    for (int i = 0; i < n; ++i) {
        float s = 0;
        for (int k = 0; k < t; ++k) s += taps[k] * line[i + t - 1 - k];
        d[i] = s;
    }
}
KX_SCALAR void ScalarPackedMultiplyAccumulate(const float* a, const float* b, float* acc, int n) {
    acc[0] += a[0] * b[0];
    acc[1] += a[1] * b[1];
    for (int i = 2; i < n; i += 2) {
        acc[i] += a[i] * b[i] - a[i + 1] * b[i + 1];
        acc[i + 1] += a[i] * b[i + 1] + a[i + 1] * b[i];
    }
}

constexpr int kVec = 1024;

// Inputs: a in [-1, 1], b in [0.5, 1.5] (safe for divide, sqrt, ln).
struct VectorData {
    Buffer a{kVec, 1}, b{kVec, 2}, d{2 * kVec, 3}, e{2 * kVec, 4};
    VectorData() {
        for (int i = 0; i < kVec; ++i) b.p[i] = std::fabs(b.p[i]) + 0.5f;
    }
};

template <typename Ours, typename Ref>
void RegisterVector(const char* name, Ours ours, Ref ref) {
    char full[64];
    std::snprintf(full, sizeof full, "Vec/%s/%d vs scalar", name, kVec);
    benchmark::RegisterBenchmark(full, [ours, ref](benchmark::State& state) {
        VectorData v;
        RunPair(state, [&] { ours(v); }, [&] { ref(v); });
    });
}

void RegisterVectors() {
    RegisterVector("Add", [](VectorData& v) { Add(v.a.p, v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarAdd(v.a.p, v.b.p, v.d.p, kVec); });
    RegisterVector("MultiplyConst", [](VectorData& v) { MultiplyConst(v.a.p, 0.7f, v.d.p, kVec); },
                   [](VectorData& v) { ScalarMultiplyConst(v.a.p, 0.7f, v.d.p, kVec); });
    RegisterVector("AddProduct", [](VectorData& v) { AddProduct(v.a.p, v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarAddProduct(v.a.p, v.b.p, v.d.p, kVec); });
    RegisterVector("DotProduct",
                   [](VectorData& v) {
                       float r;
                       DotProduct(v.a.p, v.b.p, kVec, &r);
                       benchmark::DoNotOptimize(r);
                   },
                   [](VectorData& v) { benchmark::DoNotOptimize(ScalarDot(v.a.p, v.b.p, kVec)); });
    RegisterVector("Divide", [](VectorData& v) { Divide(v.a.p, v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarDivide(v.a.p, v.b.p, v.d.p, kVec); });
    RegisterVector("Sqrt", [](VectorData& v) { Sqrt(v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarSqrt(v.b.p, v.d.p, kVec); });
    RegisterVector("Ln", [](VectorData& v) { Ln(v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarLn(v.b.p, v.d.p, kVec); });
    RegisterVector("Exp", [](VectorData& v) { Exp(v.a.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarExp(v.a.p, v.d.p, kVec); });
    RegisterVector("MaxWithFloor", [](VectorData& v) { MaxWithFloor(v.a.p, 0.1f, v.d.p, kVec); },
                   [](VectorData& v) { ScalarMaxWithFloor(v.a.p, 0.1f, v.d.p, kVec); });
    RegisterVector("FloatToInt16",
                   [](VectorData& v) {
                       FloatToInt16(v.a.p, reinterpret_cast<int16_t*>(v.d.p), kVec, 32768.0f, Rounding::Nearest);
                   },
                   [](VectorData& v) { ScalarToInt16(v.a.p, reinterpret_cast<int16_t*>(v.d.p), kVec); });
    RegisterVector("Int16ToFloat",
                   [](VectorData& v) { Int16ToFloat(reinterpret_cast<int16_t*>(v.e.p), v.d.p, kVec, 1.0f / 32768.0f); },
                   [](VectorData& v) { ScalarFromInt16(reinterpret_cast<int16_t*>(v.e.p), v.d.p, kVec); });
    RegisterVector("Interleave2",
                   [](VectorData& v) {
                       const float* src[2] = {v.a.p, v.b.p};
                       Interleave(src, 2, kVec, v.d.p);
                   },
                   [](VectorData& v) { ScalarInterleave2(v.a.p, v.b.p, v.d.p, kVec); });
    RegisterVector("PackedMultiplyAccumulate",
                   [](VectorData& v) { PackedMultiplyAccumulate(v.a.p, v.b.p, v.d.p, kVec); },
                   [](VectorData& v) { ScalarPackedMultiplyAccumulate(v.a.p, v.b.p, v.d.p, kVec); });
    // 101-tap FIR over a 512-sample block, as the smart-volume weighting filter runs.
    benchmark::RegisterBenchmark("Vec/Fir101/512 vs scalar", [](benchmark::State& state) {
        Buffer taps(101, 4), line(101, 5), x(512, 6), y(512, 7), scalarLine(612, 8);
        FirFilter* f = nullptr;
        CreateFir(taps.p, 101, line.p, &f);
        RunPair(state, [&] { FirProcess(f, x.p, y.p, 512); },
                [&] { ScalarFir(taps.p, 101, scalarLine.p, y.p, 512); });
        DestroyFir(f);
    });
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
