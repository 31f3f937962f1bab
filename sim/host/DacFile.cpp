#include "DacFile.h"

#include "InputWav.h"
#include "WavWriter.h"

#include "ks/wave_format.h"
#include "usb/usbaudio.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace kx::sim {

namespace {

constexpr LONG kVolumeSilence = -32768;  // 0x8000 as the device reads it

// The feature units from the streaming interface's terminal to an output
// terminal, in path order.
std::vector<const headset::UnitInfo*> PlaybackFeatureUnits(const headset::Headset& headset, UCHAR interfaceNumber)
{
    std::vector<const headset::UnitInfo*> units;
    const headset::DeviceModel& model = headset.Model();
    const headset::InterfaceInfo* info = model.FindInterface(interfaceNumber);
    UCHAR at = 0;
    if (info)
        for (const headset::AltSettingInfo& alternate : info->alternates)
            if (alternate.hasFormat)
                at = alternate.terminalLink;
    // Downstream one unit at a time; bounded by the unit count.
    for (size_t step = 0; at != 0 && step < model.units.size(); ++step) {
        const headset::UnitInfo* next = nullptr;
        for (const headset::UnitInfo& u : model.units)
            for (UCHAR source : u.sources)
                if (source == at && !next)
                    next = &u;
        if (!next)
            break;
        if (next->subtype == uac::AC_FEATURE_UNIT)
            units.push_back(next);
        at = next->subtype == uac::AC_OUTPUT_TERMINAL ? 0 : next->id;
    }
    return units;
}

std::string Db(double db)
{
    if (std::isinf(db))
        return "silent";
    char text[24];
    std::snprintf(text, sizeof(text), "%.2f dB", db);
    return text;
}

}  // namespace

HeadsetOutputLevel ReadHeadsetOutputLevel(const headset::Headset& headset, UCHAR playbackInterface, ULONG channels)
{
    HeadsetOutputLevel level;
    level.gainDb.assign(channels, 0.0);
    level.muted.assign(channels, false);
    for (const headset::UnitInfo* unit : PlaybackFeatureUnits(headset, playbackInterface)) {
        for (ULONG c = 0; c < channels; ++c) {
            for (USHORT channel : {USHORT(0), USHORT(c + 1)}) {
                LONG value = 0;
                if (headset.ControlValue(unit->id, USHORT(uac::FU_VOLUME << 8 | channel), &value)) {
                    level.hasVolume = true;
                    level.gainDb[c] += value == kVolumeSilence ? -INFINITY : value / 256.0;
                }
                if (headset.ControlValue(unit->id, USHORT(uac::FU_MUTE << 8 | channel), &value)) {
                    level.hasMute = true;
                    level.muted[c] = level.muted[c] || value != 0;
                }
            }
        }
    }
    return level;
}

std::string HeadsetLevelText(const HeadsetOutputLevel& level)
{
    std::string text = "volume ";
    if (!level.hasVolume) {
        text += "none";
    } else {
        bool same = true;
        for (double g : level.gainDb)
            same = same && (g == level.gainDb[0] || (std::isinf(g) && std::isinf(level.gainDb[0])));
        if (same) {
            text += level.gainDb.empty() ? "none" : Db(level.gainDb[0]);
        } else {
            for (size_t c = 0; c < level.gainDb.size(); ++c)
                text += (c ? ", " : "") + Db(level.gainDb[c]);
        }
    }
    bool anyMuted = false, allMuted = !level.muted.empty();
    for (bool m : level.muted) {
        anyMuted = anyMuted || m;
        allMuted = allMuted && m;
    }
    text += !level.hasMute ? ", no mute" : allMuted ? ", muted" : anyMuted ? ", some channels muted" : ", mute off";
    return text;
}

bool WriteDacFile(const std::string& wirePath, const HeadsetOutputLevel& level, const std::string& dacPath,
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
        gain[c] = level.muted[c] || std::isinf(level.gainDb[c]) ? 0.0 : std::pow(10.0, level.gainDb[c] / 20.0);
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
