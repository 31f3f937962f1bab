// Inner loops shared by the FIR filters.
#pragma once

namespace kx::dsp::detail {

// sum a[i] x b[i] over eight independent lanes (vectorises without
// reassociating the float sum).
inline float Dot(const float* a, const float* b, int n) {
    float lane[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int l = 0; l < 8; ++l) lane[l] += a[i + l] * b[i + l];
    }
    float sum = ((lane[0] + lane[4]) + (lane[1] + lane[5])) + ((lane[2] + lane[6]) + (lane[3] + lane[7]));
    for (; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace kx::dsp::detail
