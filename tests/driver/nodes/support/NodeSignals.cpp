#include "NodeSignals.h"

#include <algorithm>

namespace nodetest {

std::vector<float> BandLimitedNoise(size_t n, double rate, double maxHz, uint32_t seed)
{
    return BandNoise(n, rate, 20.0, maxHz, seed);
}

std::vector<float> BandNoise(size_t n, double rate, double loHz, double hiHz, uint32_t seed)
{
    CNoise noise(seed);
    std::vector<double> acc(n, 0.0);
    const int components = 48;
    for (int k = 0; k < components; ++k) {
        const double hz = loHz + (0.5 + 0.5 * noise.Next()) * (hiHz - loHz);
        const double phase = M_PI * noise.Next();
        const double w = 2.0 * M_PI * hz / rate;
        for (size_t t = 0; t < n; ++t)
            acc[t] += std::sin(w * static_cast<double>(t) + phase);
    }
    std::vector<float> out(n);
    for (size_t t = 0; t < n; ++t)
        out[t] = static_cast<float>(acc[t] / components);
    return out;
}

std::vector<float> Tone(size_t n, double rate, double hz, double amplitude)
{
    std::vector<float> out(n);
    for (size_t t = 0; t < n; ++t)
        out[t] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(t) / rate));
    return out;
}

std::vector<float> SpeechLike(size_t n, double rate, double amplitude, uint32_t seed)
{
    CNoise noise(seed);
    const double formants[3][2] = {{700.0, 130.0}, {1200.0, 150.0}, {2600.0, 250.0}};  // centre, bandwidth
    std::vector<double> acc(n, 0.0);
    double phase[40] = {};
    double peak = 0.0;
    // Syllables of 150..250 ms with 60..120 ms pauses.
    size_t syllableStart = 0, syllableLength = 0, pause = 0;
    for (size_t t = 0; t < n; ++t) {
        if (t >= syllableStart + syllableLength + pause) {
            syllableStart = t;
            syllableLength = static_cast<size_t>(rate * (0.2 + 0.05 * noise.Next()));
            pause = static_cast<size_t>(rate * (0.09 + 0.03 * noise.Next()));
        }
        const double inSyllable = static_cast<double>(t - syllableStart) / syllableLength;
        const double envelope = inSyllable < 1.0 ? 0.5 - 0.5 * std::cos(2.0 * M_PI * inSyllable) : 0.0;
        const double seconds = static_cast<double>(t) / rate;
        const double f0 = 120.0 * (1.0 + 0.08 * std::sin(2.0 * M_PI * 1.3 * seconds));
        double v = 0.0;
        for (int h = 1; h < 40 && h * f0 < 4000.0; ++h) {
            const double f = h * f0;
            double weight = 0.0;
            for (const auto& formant : formants)
                weight += 1.0 / (1.0 + std::pow((f - formant[0]) / formant[1], 2.0));
            phase[h] += 2.0 * M_PI * f / rate;
            v += weight / h * std::sin(phase[h]);
        }
        acc[t] = envelope * v;
        peak = std::max(peak, std::fabs(acc[t]));
    }
    std::vector<float> out(n);
    for (size_t t = 0; t < n; ++t)
        out[t] = static_cast<float>(amplitude * acc[t] / (peak > 0 ? peak : 1.0));
    return out;
}

std::vector<float> WhiteNoise(size_t n, double rms, uint32_t seed)
{
    CNoise noise(seed);
    std::vector<float> out(n);
    // Uniform in [-a, a) has RMS a / sqrt(3).
    const double a = rms * std::sqrt(3.0);
    for (float& v : out)
        v = static_cast<float>(a * noise.Next());
    return out;
}

double DelayedSnrDb(const std::vector<float>& out, const std::vector<float>& ref, long lag, size_t from, size_t to)
{
    double signal = 0.0, error = 0.0;
    for (size_t t = from; t < to && t < out.size(); ++t) {
        const long s = static_cast<long>(t) - lag;
        const double r = s >= 0 && static_cast<size_t>(s) < ref.size() ? ref[static_cast<size_t>(s)] : 0.0;
        signal += r * r;
        error += (out[t] - r) * (out[t] - r);
    }
    return 10.0 * std::log10(signal / (error + 1e-300));
}

long BestLag(const std::vector<float>& out, const std::vector<float>& ref, long lo, long hi, size_t from, size_t to,
             double* snrDb)
{
    long best = lo;
    double bestSnr = -1e300;
    for (long lag = lo; lag <= hi; ++lag) {
        const double snr = DelayedSnrDb(out, ref, lag, from, to);
        if (snr > bestSnr) {
            bestSnr = snr;
            best = lag;
        }
    }
    if (snrDb)
        *snrDb = bestSnr;
    return best;
}

double AmplitudeAt(const std::vector<float>& x, double rate, double hz, size_t from, size_t to)
{
    double cc = 0, ss = 0, cs = 0, xc = 0, xs = 0;
    const double w = 2.0 * M_PI * hz / rate;
    for (size_t t = from; t < to && t < x.size(); ++t) {
        const double c = std::cos(w * static_cast<double>(t)), s = std::sin(w * static_cast<double>(t));
        cc += c * c;
        ss += s * s;
        cs += c * s;
        xc += x[t] * c;
        xs += x[t] * s;
    }
    const double det = cc * ss - cs * cs;
    const double a = (xc * ss - xs * cs) / det;
    const double b = (xs * cc - xc * cs) / det;
    return std::sqrt(a * a + b * b);
}

}  // namespace nodetest
