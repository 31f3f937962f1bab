/*
 * Filters several inputs into several outputs by multiplying spectra, one block of m_P frames at a
 * time. AddFilter stores each filter's partition spectra and sizes the input history. Process
 * gathers frames until a block is full, then ProcessBlock transforms the input windows, sums
 * history times filter spectra per output and transforms back. m_Time and m_Spectrum are scratch
 * shared by both plans, so each result is copied out before the next transform.
 */
#include "ReferenceConvolver.h"

#include <algorithm>
#include <cstring>

namespace kx::bench {
namespace {

// acc += x h over `bins` interleaved complex values; built for AVX2 and the
// baseline as the project's vector kernels are, so both sides of a
// comparison use the same instructions.
#if defined(__x86_64__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void MultiplyAccumulate(const float* x, const float* h, float* acc, int bins)
{
    for (int k = 0; k < 2 * bins; k += 2) {
        acc[k] += x[k] * h[k] - x[k + 1] * h[k + 1];
        acc[k + 1] += x[k] * h[k + 1] + x[k + 1] * h[k];
    }
}

}  // namespace

// The header declares the buffers before the plans, so they are allocated first. FFTW_MEASURE
// overwrites them while planning, which is harmless as they hold no data yet.
CReferenceConvolver::CReferenceConvolver(int partition, int inputs, int outputs)
    : m_P(partition), m_Bins(partition + 1), m_Inputs(inputs), m_Outputs(outputs),
      m_Time(fftwf_alloc_real(2 * partition)), m_Spectrum(fftwf_alloc_complex(partition + 1)),
      m_Forward(fftwf_plan_dft_r2c_1d(2 * partition, m_Time, m_Spectrum, FFTW_MEASURE)),
      m_Inverse(fftwf_plan_dft_c2r_1d(2 * partition, m_Spectrum, m_Time, FFTW_MEASURE)),
      m_Window(inputs, std::vector<float>(2 * partition, 0.0f)),
      m_Acc(outputs, std::vector<float>(2 * (partition + 1))), m_Out(outputs, std::vector<float>(partition, 0.0f))
{
}

CReferenceConvolver::~CReferenceConvolver()
{
    fftwf_destroy_plan(m_Forward);
    fftwf_destroy_plan(m_Inverse);
    fftwf_free(m_Time);
    fftwf_free(m_Spectrum);
}

void CReferenceConvolver::AddFilter(int input, int output, const float* taps, size_t count, int delayPartitions,
                                    float gain)
{
    // Rounds up: 1000 taps with m_P = 512 give (1000 + 511) / 512 = 2 partitions.
    Filter f{input, output, delayPartitions, {}, static_cast<int>((count + m_P - 1) / m_P)};
    f.spectra.resize(2 * static_cast<size_t>(f.partitions) * m_Bins);
    for (int p = 0; p < f.partitions; ++p) {
        // The zero second half keeps the last m_P points of the cyclic product free of wrap-round.
        std::fill(m_Time, m_Time + 2 * m_P, 0.0f);
        for (int k = 0; k < m_P && static_cast<size_t>(p * m_P + k) < count; ++k)
            m_Time[k] = taps[p * m_P + k] * gain / (2.0f * m_P);  // the inverse is unscaled
        fftwf_execute(m_Forward);
        std::memcpy(&f.spectra[2 * static_cast<size_t>(p) * m_Bins], m_Spectrum, sizeof(fftwf_complex) * m_Bins);
    }
    m_Depth = std::max(m_Depth, delayPartitions + f.partitions);
    m_Filters.push_back(std::move(f));
    // Clears all past input, as the ring's length may have changed.
    m_History.assign(m_Inputs, std::vector<float>(2 * static_cast<size_t>(m_Depth) * m_Bins));
}

void CReferenceConvolver::Process(const float* const* in, float* const* out, int frames)
{
    for (int i = 0; i < m_Inputs; ++i)
        std::memcpy(&m_Window[i][m_P + m_Fill], in[i], sizeof(float) * frames);
    m_Fill += frames;
    // With m_P = 512 and 128-frame calls the fourth call runs the block, and the reset lets that
    // same call return its first 128 frames: a lag of 384.
    if (m_Fill == m_P) {
        ProcessBlock();
        m_Fill = 0;
    }
    for (int o = 0; o < m_Outputs; ++o)
        std::memcpy(out[o], &m_Out[o][m_Fill], sizeof(float) * frames);
}

void CReferenceConvolver::ProcessBlock()
{
    m_Slot = (m_Slot + 1) % m_Depth;
    for (int i = 0; i < m_Inputs; ++i) {
        std::memcpy(m_Time, m_Window[i].data(), sizeof(float) * 2 * m_P);
        fftwf_execute(m_Forward);
        std::memcpy(&m_History[i][2 * static_cast<size_t>(m_Slot) * m_Bins], m_Spectrum,
                    sizeof(fftwf_complex) * m_Bins);
        std::memmove(m_Window[i].data(), m_Window[i].data() + m_P, sizeof(float) * m_P);
    }
    for (auto& acc : m_Acc)
        std::fill(acc.begin(), acc.end(), 0.0f);
    for (const Filter& f : m_Filters) {
        float* acc = m_Acc[f.output].data();
        for (int p = 0; p < f.partitions; ++p) {
            // C++ remainders keep the sign, hence the second wrap: depth 4, slot 1, delay 2, p = 1
            // gives -2, then slot 2.
            const int slot = ((m_Slot - f.delay - p) % m_Depth + m_Depth) % m_Depth;
            const float* x = &m_History[f.input][2 * static_cast<size_t>(slot) * m_Bins];
            MultiplyAccumulate(x, &f.spectra[2 * static_cast<size_t>(p) * m_Bins], acc, m_Bins);
        }
    }
    for (int o = 0; o < m_Outputs; ++o) {
        std::memcpy(m_Spectrum, m_Acc[o].data(), sizeof(fftwf_complex) * m_Bins);
        fftwf_execute(m_Inverse);
        // The first half holds wrapped-round samples and is dropped.
        std::memcpy(m_Out[o].data(), m_Time + m_P, sizeof(float) * m_P);
    }
}

}  // namespace kx::bench
