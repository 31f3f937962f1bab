// A uniformly partitioned overlap-save convolution (UPOLS) on FFTW3's
// single-precision real transforms: the reference the effect benchmarks
// compare their convolutions with.
//
// Inputs and outputs are planar float channels; every (input, output) pair
// may carry a filter, cut into partitions of P taps and optionally delayed
// by whole partitions (leading zero partitions cost nothing). Each block of
// P frames costs one forward transform of 2P points per input, a complex
// multiply-accumulate per partition and one inverse transform per output.
// Like the effect chain's convolvers it takes any number of frames that
// divides P per call and lags by P - frames.
#pragma once

#include <fftw3.h>

#include <vector>

namespace kx::bench {

class CReferenceConvolver {
public:
    CReferenceConvolver(int partition, int inputs, int outputs);
    ~CReferenceConvolver();
    CReferenceConvolver(const CReferenceConvolver&) = delete;
    CReferenceConvolver& operator=(const CReferenceConvolver&) = delete;

    // Adds taps (scaled by gain) from `input` to `output`, starting
    // `delayPartitions` partitions late. Before the first Process.
    void AddFilter(int input, int output, const float* taps, size_t count, int delayPartitions = 0,
                   float gain = 1.0f);
    void Process(const float* const* in, float* const* out, int frames);

private:
    struct Filter {
        int input, output, delay;
        std::vector<float> spectra;  // partitions x bins, interleaved complex
        int partitions;
    };
    void ProcessBlock();

    int m_P, m_Bins, m_Inputs, m_Outputs, m_Depth = 1, m_Slot = 0, m_Fill = 0;
    std::vector<Filter> m_Filters;
    float* m_Time;
    fftwf_complex* m_Spectrum;
    fftwf_plan m_Forward, m_Inverse;
    std::vector<std::vector<float>> m_Window;            // per input: [previous, current]
    std::vector<std::vector<float>> m_History;  // per input: depth x bins (complex), a ring
    std::vector<std::vector<float>> m_Acc;      // per output: bins (complex)
    std::vector<std::vector<float>> m_Out;               // per output: P frames
};

}  // namespace kx::bench
