// kelvanex-sim play: a WAV file through a render pin, the wire back, and
// what was seen on the way.
//
//   wire file: OUT.wav
//   wire: bit-exact (the input's 132300 frames from wire frame 441)
//   frames sent 140272 (132300 of the input), packets 3180, ... feedback rate 44111.022 Hz
//   driver: port underruns 0, ring underruns 0, ...; bus: late packets 0, lost packets 0
//   headset: volume -12.00 dB, mute off
//   glitch: port underruns 1                 (only with a glitch: exit 3)
//
// Exit codes: 0 clean, 1 an error, 3 a glitch (any counter of the path not
// zero), 4 with --check-wire, a wire that is not the input (not bit-exact
// where nothing converts, or below kMinimumConvertedSnrDb where something
// does).
#include "CommandLine.h"

#include "DacFile.h"
#include "InputWav.h"
#include "PlayFaults.h"
#include "PlaySwitches.h"
#include "PlayWav.h"
#include "StateReport.h"
#include "ValueText.h"
#include "WireCheck.h"

#include <cstdio>

namespace kx::sim {

namespace {

// A converting path that keeps the input this far above its noise holds it.
constexpr double kMinimumConvertedSnrDb = 60.0;
constexpr int kGlitchExit = 3;
constexpr int kWireExit = 4;

bool WireHoldsTheInput(const WireVerdict& verdict)
{
    return verdict.kind == WireVerdict::Kind::BitExact ||
           (verdict.kind == WireVerdict::Kind::Converted && verdict.snrDb >= kMinimumConvertedSnrDb);
}

void PrintStatistics(const PlayResult& r)
{
    const PlayCounters& c = r.counters;
    std::printf("frames sent %llu (%llu of the input), packets %llu, underruns %u, overruns %u, discontinuities %u, "
                "malformed %u, dropped %u, feedback rate %.3f Hz\n",
                static_cast<unsigned long long>(r.framesSent), static_cast<unsigned long long>(r.framesStreamed),
                static_cast<unsigned long long>(r.packets), c.underruns, c.overruns, c.discontinuities, c.malformed,
                r.droppedPackets, r.feedbackRateHz);
    std::printf("driver: port underruns %u, ring underruns %u, transfer errors %u, recoveries %u, slot misses %u; "
                "bus: late packets %u, lost packets %u\n",
                c.portUnderruns, c.ringUnderruns, c.transferErrors, c.recoveries, c.slotMisses, c.latePackets,
                c.lostPackets);
}

}  // namespace

int RunPlay(const CommandLine& line)
{
    if (!line.Has("in") || !line.Has("wire"))
        return CommandFailed("play needs --in IN.wav and --wire OUT.wav");
    if (!line.Has("headset"))
        return CommandFailed("--headset is required");
    if (!line.Has("filter"))
        return CommandFailed("--filter is required");
    if (!line.words.empty())
        return CommandFailed("play takes no word '" + line.words[0] + "'");
    const std::string in = line.Get("in"), wire = line.Get("wire"), dac = line.Get("dac"), filter = line.Get("filter");
    std::string error;
    RenderOptions options;
    options.progress = line.progress;
    if (line.Has("seconds") && !ParseNumber(line.Get("seconds"), 0, 86400, &options.seconds))
        return CommandFailed("--seconds '" + line.Get("seconds") + "' is not a duration");
    std::vector<PlaySwitch> switches;
    if (line.Has("switch") && !ParsePlaySwitches(line.Get("switch"), &switches, &error))
        return CommandFailed(error);
    std::vector<PlayFault> faults;
    if (line.Has("fault") && !ParsePlayFaults(line.Get("fault"), &faults, &error))
        return CommandFailed(error);
    // Everything a person typed is checked before the PC boots.
    kx::ksclient::WavFileReader input;
    if (!OpenInputWav(in, &input, &error) || !CheckWritable(wire, &error) ||
        (line.Has("dac") && !CheckWritable(dac, &error)))
        return CommandFailed(error);

    SimulatedPc pc;
    if (!BootForCommand(pc, line, wire, &error))
        return CommandFailed(error);
    // The headset's own controls, set before the play as a user would.
    bool controlsSet = false;
    if (!SetHeadsetControls(line, {"volume", "mute"}, &controlsSet, &error))
        return CommandFailed(error);
    PlayFaultScript script(pc, faults, input.Format().Format.nSamplesPerSec);
    options.beforeRead = [&](const kx::ksclient::KsPin& pin, ULONGLONG framesRead) { script.BeforeRead(pin, framesRead); };
    std::string conversion;
    options.conversion = &conversion;
    PlayResult result;
    bool played = false, switched = true;
    {
        PlaySwitcher switcher(filter, switches);
        played = PlayWav(pc, filter, in, options, &result, &error);
        for (const std::string& made : switcher.Finish())
            std::printf("%s\n", made.c_str());
        switched = switcher.AllMade();
    }
    for (const std::string& made : script.Report())
        std::printf("%s\n", made.c_str());
    if (!played)
        return CommandFailed(error);
    kx::ksclient::WavFileReader heard;
    const ULONG wireChannels = heard.Open(wire) == STATUS_SUCCESS ? heard.Format().Format.nChannels : 0;
    const headset::StreamLevel level = pc.Headset()->Level(pc.PlaybackInterface(), wireChannels);
    if (!pc.Shutdown(&error))
        return CommandFailed(error);
    if ((controlsSet || !switches.empty()) && !CheckSettingsSaved(line.Get("state"), &error))
        return CommandFailed(error);
    if (heard.Frames() != result.framesSent) {
        char text[160];
        std::snprintf(text, sizeof(text), "the wire file %s holds %llu of the %llu frames received (a write failed)",
                      wire.c_str(), static_cast<unsigned long long>(heard.Frames()),
                      static_cast<unsigned long long>(result.framesSent));
        return CommandFailed(text);
    }
    WireVerdict verdict;
    if (!CheckWire(in, result.framesStreamed, wire, &verdict, &error))
        return CommandFailed(error);
    if (line.Has("dac") && !WriteDacFile(wire, level, dac, &error))
        return CommandFailed(error);

    if (!conversion.empty())
        std::printf("input: %s\n", conversion.c_str());
    std::printf("wire file: %s\n", wire.c_str());
    std::printf("wire: %s\n", WireVerdictText(verdict).c_str());
    PrintStatistics(result);
    std::printf("headset: %s\n", HeadsetLevelText(level).c_str());
    if (line.Has("dac"))
        std::printf("dac file: %s\n", dac.c_str());
    if (!switched)
        return CommandFailed("not every --switch was made");
    const std::string glitches = GlitchText(result.counters);
    if (!glitches.empty()) {
        std::printf("glitch: %s\n", glitches.c_str());
        return kGlitchExit;
    }
    if (line.Has("check-wire") && !WireHoldsTheInput(verdict))
        return kWireExit;
    return 0;
}

}  // namespace kx::sim
