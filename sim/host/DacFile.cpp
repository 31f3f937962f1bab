#include "DacFile.h"

#include "InputWav.h"
#include "WavWriter.h"

#include "ks/wave_format.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kx::sim {

namespace {

std::string Db(double db)
{
    if (std::isinf(db))
        return "silent";
    char text[24];
    std::snprintf(text, sizeof(text), "%.2f dB", db);
    return text;
}

// One level for channels that agree, else each channel's.
std::string ChannelsText(const std::vector<double>& db)
{
    if (db.empty())
        return "none";
    bool same = true;
    for (double g : db)
        same = same && (g == db[0] || (std::isinf(g) && std::isinf(db[0])));
    if (same)
        return Db(db[0]);
    std::string text;
    for (size_t c = 0; c < db.size(); ++c)
        text += (c ? ", " : "") + Db(db[c]);
    return text;
}

}  // namespace

std::string HeadsetLevelText(const headset::StreamLevel& level)
{
    std::string text = "volume " + (level.hasVolume ? ChannelsText(level.gainDb) : "none");
    if (level.hasInputGain)
        text += ", input gain " + ChannelsText(level.inputGainDb);
    bool anyMuted = false, allMuted = !level.muted.empty();
    for (bool m : level.muted) {
        anyMuted = anyMuted || m;
        allMuted = allMuted && m;
    }
    text += !level.hasMute ? ", no mute" : allMuted ? ", muted" : anyMuted ? ", some channels muted" : ", mute off";
    return text;
}

bool WriteDacFile(const std::string& wirePath, const headset::StreamLevel& level, const std::string& dacPath,
                  std::string* error)
{
    kx::ksclient::WavFileReader wire;
    if (!OpenInputWav(wirePath, &wire, error)) {
        *error = "the wire: " + *error;
        return false;
    }
    const WAVEFORMATEXTENSIBLE& in = wire.Format();
    const ULONG channels = in.Format.nChannels;
    if (ks::EffectiveFormatTag(in.Format) != WAVE_FORMAT_PCM || level.gainDb.size() != channels) {
        *error = "the wire is not the headset's PCM";
        return false;
    }
    std::vector<double> gain(channels);
    for (ULONG c = 0; c < channels; ++c)
        gain[c] = level.LinearGain(c);
    KSDATAFORMAT_WAVEFORMATEX out = ks::MakeWaveFormat(in.Format.nSamplesPerSec, static_cast<WORD>(channels), 32, 32,
                                                       KSDATAFORMAT_SUBTYPE_IEEE_FLOAT);
    if (in.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE)
        out.WaveFormatExt.dwChannelMask = in.dwChannelMask;
    WavWriter writer;
    if (!writer.Open(dacPath, out.WaveFormatExt.Format)) {
        *error = "cannot write " + dacPath;
        return false;
    }
    const ULONG bytes = in.Format.wBitsPerSample / 8;
    std::vector<BYTE> piece(static_cast<size_t>(in.Format.nBlockAlign) * 4096);
    std::vector<float> scaled;
    for (SIZE_T got; (got = wire.Read(piece.data(), piece.size())) > 0;) {
        const size_t samples = got / bytes;
        scaled.resize(samples);
        for (size_t i = 0; i < samples; ++i) {
            const double sample = SampleValue(&piece[i * bytes], in);
            scaled[i] = static_cast<float>(sample * gain[i % channels]);
        }
        if (!writer.Append(reinterpret_cast<const BYTE*>(scaled.data()), samples * sizeof(float))) {
            *error = "cannot write " + dacPath;
            return false;
        }
    }
    if (wire.Failed() || !writer.Close(true)) {
        *error = wire.Failed() ? "reading the wire failed" : "cannot write " + dacPath;
        return false;
    }
    return true;
}

}  // namespace kx::sim
