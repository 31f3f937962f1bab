#include "RoomRecords.h"

namespace kx::test {

Ears DirectConvolution(const RoomResponse& room, const Inputs& x)
{
    const size_t n = x[0].size();
    std::vector<double> send(n, 0.0);
    for (size_t i = 0; i < kRoomInputs; ++i)
        for (size_t t = 0; t < n; ++t)
            send[t] += room.send[i] * x[i][t];
    Ears y;
    for (size_t e = 0; e < 2; ++e) {
        y[e].assign(n, 0.0);
        double* out = y[e].data();
        for (size_t i = 0; i < kRoomInputs; ++i) {
            const std::vector<double>& h = room.early[i][e];
            for (size_t k = 0; k < h.size() && k < n; ++k)
                for (size_t t = k; t < n; ++t)
                    out[t] += h[k] * x[i][t - k];
        }
        const std::vector<double>& late = room.late[e];
        for (size_t k = 0; k < late.size() && k + 1024 < n; ++k)
            for (size_t t = k + 1024; t < n; ++t)
                out[t] += late[k] * send[t - 1024 - k];
    }
    return y;
}

Ears MatrixMix(const RoomResponse& room, const Inputs& x)
{
    Ears y;
    for (size_t e = 0; e < 2; ++e) {
        y[e].assign(x[0].size(), 0.0);
        for (size_t i = 0; i < kRoomInputs; ++i)
            for (size_t t = 0; t < x[0].size(); ++t)
                y[e][t] += room.matrix[i][e] * x[i][t];
    }
    return y;
}

}  // namespace kx::test
