// Benchmarks of the dsp primitives, each next to a reference:
//   FFT/<kind>/<size>/kx      our transform
//   FFT/<kind>/<size>/fftw    FFTW3 single precision, FFTW_MEASURE plan
//   Vec/<op>/<n>/kx           our kernel
//   Vec/<op>/<n>/scalar       the same loop, kept scalar
// After the run a table gives each pair's time ratio (kx / reference; below
// 1 means ours is faster).
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dsp/Convert.h"
#include "dsp/Fft.h"
#include "dsp/Fir.h"
#include "dsp/Memory.h"
#include "dsp/Vector.h"

namespace {

using namespace kx::dsp;

std::vector<float> Noise(size_t n, uint32_t seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) x = d(gen);
    return v;
}

// Aligned float buffer from the dsp allocator.
struct Buffer {
    float* p;
    explicit Buffer(size_t n, uint32_t seed = 1) : p(MallocFloats(n)) {
        std::vector<float> v = Noise(n, seed);
        for (size_t i = 0; i < n; ++i) p[i] = v[i];
    }
    ~Buffer() { Free(p); }
};

// ---- FFT ------------------------------------------------------------------

void ComplexKx(benchmark::State& state, bool split, bool baseline) {
    const int order = int(state.range(0)), n = 1 << order;
    SetFftKernels(baseline ? FftKernels::Baseline : FftKernels::Auto);
    FftSpec* spec = nullptr;
    CreateFft(order, FftScale::InverseByN, &spec);
    SetFftKernels(FftKernels::Auto);
    Buffer in(2 * n), out(2 * n), work(FftWorkBytes(spec) / sizeof(float));
    for (auto _ : state) {
        if (split) {
            FftForwardSplit(spec, in.p, in.p + n, out.p, out.p + n, work.p);
        } else {
            FftForward(spec, reinterpret_cast<Complex*>(in.p), reinterpret_cast<Complex*>(out.p), work.p);
        }
        benchmark::DoNotOptimize(out.p[0]);
        benchmark::ClobberMemory();
    }
    DestroyFft(spec);
}

void ComplexFftw(benchmark::State& state, bool split) {
    const int n = 1 << int(state.range(0));
    float* in = fftwf_alloc_real(2 * n);
    float* out = fftwf_alloc_real(2 * n);
    fftwf_plan plan;
    if (split) {
        fftwf_iodim dim{n, 1, 1};
        plan = fftwf_plan_guru_split_dft(1, &dim, 0, nullptr, in, in + n, out, out + n, FFTW_MEASURE);
    } else {
        plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(in),
                                 reinterpret_cast<fftwf_complex*>(out), FFTW_FORWARD, FFTW_MEASURE);
    }
    std::vector<float> v = Noise(2 * n, 1);
    for (int i = 0; i < 2 * n; ++i) in[i] = v[i];
    for (auto _ : state) {
        if (split) {
            fftwf_execute_split_dft(plan, in, in + n, out, out + n);
        } else {
            fftwf_execute(plan);
        }
        benchmark::DoNotOptimize(out[0]);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void RealKx(benchmark::State& state) {
    const int order = int(state.range(0)), n = 1 << order;
    RealFftSpec* spec = nullptr;
    CreateRealFft(order, FftScale::InverseByN, &spec);
    Buffer in(n), out(n), work(RealFftWorkBytes(spec) / sizeof(float));
    for (auto _ : state) {
        RealFftForward(spec, in.p, out.p, work.p);
        benchmark::DoNotOptimize(out.p[0]);
        benchmark::ClobberMemory();
    }
    DestroyRealFft(spec);
}

void RealFftw(benchmark::State& state) {
    const int n = 1 << int(state.range(0));
    float* in = fftwf_alloc_real(n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
    std::vector<float> v = Noise(n, 1);
    for (int i = 0; i < n; ++i) in[i] = v[i];
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out[0][0]);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

std::string PairName(const char* kind, int size, const char* who) {
    char name[96];
    std::snprintf(name, sizeof name, "%s/%d/%s", kind, size, who);
    return name;
}

// Each size's pair is registered next to each other, so both sides of a
// ratio run under the same machine conditions.
void RegisterFftPairs() {
    for (int order = 3; order <= 15; ++order) {
        benchmark::RegisterBenchmark(PairName("FFT/complex", 1 << order, "kx").c_str(), ComplexKx, false, false)->Arg(order);
        benchmark::RegisterBenchmark(PairName("FFT/complex", 1 << order, "fftw").c_str(), ComplexFftw, false)->Arg(order);
    }
    for (int order = 3; order <= 15; ++order) {
        benchmark::RegisterBenchmark(PairName("FFT/split", 1 << order, "kx").c_str(), ComplexKx, true, false)->Arg(order);
        benchmark::RegisterBenchmark(PairName("FFT/split", 1 << order, "fftw").c_str(), ComplexFftw, true)->Arg(order);
    }
    for (int order : {9, 10}) {
        benchmark::RegisterBenchmark(PairName("FFT/complex-baseline", 1 << order, "kx").c_str(), ComplexKx, false, true)->Arg(order);
        benchmark::RegisterBenchmark(PairName("FFT/complex-baseline", 1 << order, "fftw").c_str(), ComplexFftw, false)->Arg(order);
    }
    for (int order = 4; order <= 15; ++order) {
        benchmark::RegisterBenchmark(PairName("FFT/real", 1 << order, "kx").c_str(), RealKx)->Arg(order);
        benchmark::RegisterBenchmark(PairName("FFT/real", 1 << order, "fftw").c_str(), RealFftw)->Arg(order);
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
KX_SCALAR void ScalarFir(const float* taps, int t, const float* line, float* d, int n) {
    for (int i = 0; i < n; ++i) {
        float s = 0;
        for (int k = 0; k < t; ++k) s += taps[k] * line[i + t - 1 - k];
        d[i] = s;
    }
}

constexpr int kVec = 1024;

template <typename Kx, typename Scalar>
void RegisterPair(const char* name, Kx kx, Scalar scalar) {
    benchmark::RegisterBenchmark(PairName((std::string("Vec/") + name).c_str(), kVec, "kx").c_str(),
                                 [kx](benchmark::State& s) {
                                     Buffer a(kVec, 1), b(kVec, 2), d(kVec, 3);
                                     for (int i = 0; i < kVec; ++i) b.p[i] = std::fabs(b.p[i]) + 0.5f;
                                     for (auto _ : s) {
                                         kx(a.p, b.p, d.p);
                                         benchmark::ClobberMemory();
                                     }
                                 });
    benchmark::RegisterBenchmark(PairName((std::string("Vec/") + name).c_str(), kVec, "scalar").c_str(),
                                 [scalar](benchmark::State& s) {
                                     Buffer a(kVec, 1), b(kVec, 2), d(kVec, 3);
                                     for (int i = 0; i < kVec; ++i) b.p[i] = std::fabs(b.p[i]) + 0.5f;
                                     for (auto _ : s) {
                                         scalar(a.p, b.p, d.p);
                                         benchmark::ClobberMemory();
                                     }
                                 });
}

void RegisterVectorPairs() {
    RegisterPair("Add", [](float* a, float* b, float* d) { Add(a, b, d, kVec); },
                 [](float* a, float* b, float* d) { ScalarAdd(a, b, d, kVec); });
    RegisterPair("MultiplyConst", [](float* a, float*, float* d) { MultiplyConst(a, 0.7f, d, kVec); },
                 [](float* a, float*, float* d) { ScalarMultiplyConst(a, 0.7f, d, kVec); });
    RegisterPair("AddProduct", [](float* a, float* b, float* d) { AddProduct(a, b, d, kVec); },
                 [](float* a, float* b, float* d) { ScalarAddProduct(a, b, d, kVec); });
    RegisterPair("DotProduct",
                 [](float* a, float* b, float* d) { DotProduct(a, b, kVec, d); benchmark::DoNotOptimize(*d); },
                 [](float* a, float* b, float* d) { *d = ScalarDot(a, b, kVec); benchmark::DoNotOptimize(*d); });
    RegisterPair("Divide", [](float* a, float* b, float* d) { Divide(a, b, d, kVec); },
                 [](float* a, float* b, float* d) { ScalarDivide(a, b, d, kVec); });
    RegisterPair("Sqrt", [](float*, float* b, float* d) { Sqrt(b, d, kVec); },
                 [](float*, float* b, float* d) { ScalarSqrt(b, d, kVec); });
    RegisterPair("Ln", [](float*, float* b, float* d) { Ln(b, d, kVec); },
                 [](float*, float* b, float* d) { ScalarLn(b, d, kVec); });
    RegisterPair("Exp", [](float* a, float*, float* d) { Exp(a, d, kVec); },
                 [](float* a, float*, float* d) { ScalarExp(a, d, kVec); });
    RegisterPair("MaxWithFloor", [](float* a, float*, float* d) { MaxWithFloor(a, 0.1f, d, kVec); },
                 [](float* a, float*, float* d) { ScalarMaxWithFloor(a, 0.1f, d, kVec); });
    RegisterPair("FloatToInt16",
                 [](float* a, float*, float* d) {
                     FloatToInt16(a, reinterpret_cast<int16_t*>(d), kVec, 32768.0f, Rounding::Nearest);
                 },
                 [](float* a, float*, float* d) { ScalarToInt16(a, reinterpret_cast<int16_t*>(d), kVec); });
    RegisterPair("Int16ToFloat",
                 [](float* a, float*, float* d) {
                     Int16ToFloat(reinterpret_cast<int16_t*>(a), d, kVec, 1.0f / 32768.0f);
                 },
                 [](float* a, float*, float* d) { ScalarFromInt16(reinterpret_cast<int16_t*>(a), d, kVec); });
    // 101-tap FIR over a 512-sample block (the smart-volume weighting filter).
    benchmark::RegisterBenchmark("Vec/Fir101/512/kx", [](benchmark::State& s) {
        Buffer taps(101, 4), line(101, 5), x(512, 6), y(512, 7);
        FirFilter* f = nullptr;
        CreateFir(taps.p, 101, line.p, &f);
        for (auto _ : s) {
            FirProcess(f, x.p, y.p, 512);
            benchmark::ClobberMemory();
        }
        DestroyFir(f);
    });
    benchmark::RegisterBenchmark("Vec/Fir101/512/scalar", [](benchmark::State& s) {
        Buffer taps(101, 4), line(612, 5), y(512, 7);
        for (auto _ : s) {
            ScalarFir(taps.p, 101, line.p, y.p, 512);
            benchmark::ClobberMemory();
        }
    });
}

// Collects the mean time of every run for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                m_times[r.run_name.str()] = r.GetAdjustedRealTime();
                m_fromMin.insert(r.run_name.str());
            } else if (r.run_type == Run::RT_Iteration && !m_fromMin.count(r.run_name.str())) {
                m_times[r.run_name.str()] = r.GetAdjustedRealTime();
            }
        }
    }

    // Name "A/B/C/kx" pairs with "A/B/C/fftw" or "A/B/C/scalar"; the
    // argument suffix Google Benchmark adds ("/9") is dropped first.
    void PrintRatios() const {
        std::printf("\n%-34s %12s %12s %8s\n", "pair", "kx (ns)", "ref (ns)", "kx/ref");
        std::map<std::string, double> times;
        for (const auto& [name, time] : m_times) times[Stem(name)] = time;
        for (const auto& [name, time] : times) {
            const std::string suffix = "/kx";
            if (name.size() < suffix.size() || name.compare(name.size() - 3, 3, suffix) != 0) continue;
            const std::string stem = name.substr(0, name.size() - 3);
            for (const char* ref : {"/fftw", "/scalar"}) {
                auto it = times.find(stem + ref);
                if (it != times.end()) {
                    std::printf("%-34s %12.1f %12.1f %8.2f  (vs %s)\n", stem.c_str(), time, it->second,
                                time / it->second, ref + 1);
                }
            }
        }
    }

private:
    static std::string Stem(const std::string& name) {
        size_t slash = name.rfind('/');
        if (slash != std::string::npos && slash + 1 < name.size() &&
            name.find_first_not_of("0123456789", slash + 1) == std::string::npos) {
            return name.substr(0, slash);
        }
        return name;
    }

    std::map<std::string, double> m_times;
    std::set<std::string> m_fromMin;
};

}  // namespace

// Unless told otherwise, every benchmark runs five times and the ratios use
// the medians, which other work on the machine disturbs least.
int main(int argc, char** argv) {
    RegisterFftPairs();
    RegisterVectorPairs();
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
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
