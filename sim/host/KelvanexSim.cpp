// kelvanex-sim: the simulated PC on the command line.
//
//   kelvanex-sim devices --headset NAME|FILE [--speed full|high] [--ppm N] [--state DIR]
//   kelvanex-sim play --headset NAME --filter NAME --in IN.wav --wire OUT.wav [--ppm N] [--volume DB]
//                     [--mute on|off] [--dac DAC.wav] [--seconds S] [--state DIR] [--progress] [--switch T:NAME=VALUE[,...]]
//                     [--fault T:KIND[=N][,...]] [--check-wire]   (PlayCommand.cpp)
//   kelvanex-sim record --headset NAME --filter NAME --mic SRC.wav --out REC.wav [--seconds S] [--state DIR]
//                       [--volume DB] [--mute on|off] [--boost DB]
//   kelvanex-sim record ... --talker SRC --interferer SRC [--interferer-angle DEG] [--far SRC] ... (MicScene.h)
//                       [--progress]
//   kelvanex-sim get --headset NAME --filter NAME PROPERTY [--state DIR]
//   kelvanex-sim set --headset NAME --filter NAME PROPERTY VALUE [--state DIR]
//   kelvanex-sim serve ... and the commands against a running service:
//                     ServerCommands.h
//
// Every command that boots the PC takes --speed full|high and --ppm N: the
// bus speed and the clock offset of the headset (a descriptor FILE reads
// its settings from FILE's stem + ".model" when that file is there).
// play and record show their progress on stderr when it is a terminal, or
// with --progress.
#include "CommandLine.h"
#include "DacFile.h"
#include "EffectValues.h"
#include "FilterProperties.h"
#include "InputWav.h"
#include "MicScene.h"
#include "PlayWav.h"
#include "RecordWav.h"
#include "ServerCommands.h"
#include "SimulatedPc.h"
#include "StateReport.h"
#include "ValueText.h"

#include "nt/dbg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The usage on `out`; returns `code`.
int Usage(FILE* out, int code)
{
    std::fputs("usage: kelvanex-sim devices --headset NAME|FILE [--speed full|high] [--ppm N] [--state DIR]\n"
               "       kelvanex-sim play --headset NAME --filter NAME --in IN.wav --wire OUT.wav [--ppm N]\n"
               "                         [--volume DB] [--mute on|off] [--dac DAC.wav] [--seconds S] [--state DIR]\n"
               "                         [--progress]\n"
               "                         [--switch T:NAME=VALUE[,T:NAME=VALUE...]]  (NAME set T s into the play)\n"
               "                         [--fault T:KIND[=N][,...]]  (late-client=MS, starved-port=MS, usb-error,\n"
               "                         lost-packets=N) [--check-wire]  (exit 4 unless the wire holds the input)\n"
               "       kelvanex-sim record --headset NAME --filter NAME --mic SRC.wav --out REC.wav [--seconds S]\n"
               "                           [--volume DB] [--mute on|off] [--boost DB]\n"
               "       kelvanex-sim record ... --talker SRC [--interferer SRC --interferer-angle DEG] [--far SRC\n"
               "                           --echo-delay-ms MS --echo-gain-db DB] [--array endfire|broadside]\n"
               "                           [--spacing MM] (SRC: a 48 kHz WAV, talk, voice, noise, babble, tone:HZ)\n"
               "                           [--state DIR] [--progress]\n"
               "       kelvanex-sim get --headset NAME --filter NAME PROPERTY [--state DIR]\n"
               "       kelvanex-sim set --headset NAME --filter NAME PROPERTY VALUE [--state DIR]\n"
               "       kelvanex-sim serve --state DIR --headset NAME [NAME...]\n"
               "       kelvanex-sim endpoints | plug PORT | unplug PORT | jack PORT N on|off\n"
               "       kelvanex-sim button PORT vendor1|vendor2\n"
               "       kelvanex-sim get|set --server --endpoint ID NAME [VALUE] [--extra N[,N...]]\n"
               "       kelvanex-sim play --server --endpoint ID --in IN.wav --wire OUT.wav [--seconds S]\n"
               "       (any command that boots the PC: --speed full|high, --ppm N; --verbose echoes the\n"
               "       driver's debugger log)\n"
               "play exits 3 on a glitch (any counter of the path not zero), 1 on an error.\n"
               "properties: volume (dB), mute (on|off), boost (dB, a microphone's input gain) (on a wave\n"
               "            filter, its endpoint's in the topology),\n"
               "            current-format (RATE/CHANNELS/BITS), endpoint-info (get),\n"
               "            global-reverb (off, N or N/small|medium|large; N 1..27); on GlobalTopo\n"
               "            output-level (0 full, 1 quarter, 2 silent), swap-centre-lfe, swap-side-back (0/1);\n"
               "            and on wave filters the effect values by name:\n",
               out);
    for (size_t r = 0; r < kx::sim::g_EffectValueRowCount; ++r) {
        const kx::sim::EffectValueRow& row = kx::sim::g_EffectValueRows[r];
        std::fprintf(out, "  %s: %s\n", row.name, row.meaning);
    }
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(stderr, 2);
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help")
        return Usage(stdout, 0);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (command == "serve")
        return kx::sim::RunServe(arguments);
    if (kx::sim::IsServerCommand(arguments))
        return kx::sim::RunServerCommand(arguments);
    kx::sim::CommandLine line;
    line.command = command;
    line.progress = isatty(STDERR_FILENO) != 0;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h")
            return Usage(stdout, 0);
        if (word == "--progress") {
            line.progress = true;
            continue;
        }
        if (word == "--check-wire" || word == "--verbose") {
            line.options[word.substr(2)] = "";
            continue;
        }
        if (word.rfind("--", 0) != 0) {
            line.words.push_back(word);
            continue;
        }
        if (i + 1 >= argc)
            return kx::sim::CommandFailed("option '" + word + "' needs a value");
        line.options[word.substr(2)] = argv[++i];
    }
    if (line.Has("verbose"))
        DbgLogSetEcho(TRUE);
    if (command == "play")
        return kx::sim::RunPlay(line);
    const size_t wantedWords = command == "get" ? 1 : command == "set" ? 2 : 0;
    if (command != "devices" && command != "get" && command != "set" && command != "record")
        return kx::sim::CommandFailed("unknown command '" + command + "' (devices, play, record, get, set, serve; --help)");
    auto& options = line.options;
    const std::vector<std::string>& words = line.words;
    const bool progress = line.progress;
    // A scene in place of --mic: rendered into a WAV the microphones play.
    std::string sceneWav;
    if (command == "record" && !options.count("mic") && kx::sim::HasMicScene(options)) {
        double sceneSeconds = 0;
        if (options.count("seconds"))
            kx::sim::ParseNumber(options["seconds"], 0, 86400, &sceneSeconds);
        sceneWav = (std::filesystem::temp_directory_path() / ("kelvanex-scene-" + std::to_string(getpid()) + ".wav"))
                       .string();
        std::string sceneError;
        if (!kx::sim::WriteMicScene(options, sceneSeconds, sceneWav, &sceneError))
            return kx::sim::CommandFailed(sceneError);
        options["mic"] = sceneWav;
    }
    const struct SceneCleanup {
        std::string path;
        ~SceneCleanup()
        {
            if (!path.empty())
                std::filesystem::remove(path);
        }
    } sceneCleanup{sceneWav};
    if (command == "record" && (!options.count("mic") || !options.count("out")))
        return kx::sim::CommandFailed("record needs --mic SRC.wav and --out REC.wav");
    if (!options.count("headset"))
        return kx::sim::CommandFailed("--headset is required");
    if (command != "devices" && !options.count("filter"))
        return kx::sim::CommandFailed("--filter is required");
    if (words.size() != wantedWords)
        return Usage(stderr, 2);

    std::string error;
    double seconds = 0;
    if (options.count("seconds") && !kx::sim::ParseNumber(options["seconds"], 0, 86400, &seconds))
        return kx::sim::CommandFailed("--seconds '" + options["seconds"] + "' is not a duration");
    if (command == "record") {
        kx::ksclient::WavFileReader mic;
        if (!kx::sim::OpenInputWav(options["mic"], &mic, &error) || !kx::sim::CheckWritable(options["out"], &error))
            return kx::sim::CommandFailed(error);
    }
    kx::sim::SimulatedPc pc;
    if (!kx::sim::BootForCommand(pc, line, "", &error))
        return kx::sim::CommandFailed(error);
    if (command == "record") {
        // The microphone's own controls, set before the recording as a user would.
        bool controlsSet = false;
        if (!kx::sim::SetHeadsetControls(line, {"volume", "mute", "boost"}, &controlsSet, &error))
            return kx::sim::CommandFailed(error);
        kx::sim::RecordResult result;
        if (!kx::sim::RecordWav(pc, options["filter"], options["mic"], options["out"], seconds, &result, &error,
                                progress))
            return kx::sim::CommandFailed(error);
        if (!pc.Shutdown(&error))
            return kx::sim::CommandFailed(error);
        if (controlsSet && !kx::sim::CheckSettingsSaved(options["state"], &error))
            return kx::sim::CommandFailed(error);
        const WAVEFORMATEX& w = result.format.Format;
        std::printf("recording: %s\n", options["out"].c_str());
        std::printf("frames %llu at %u Hz, %u channels, %u bits; microphone packets %llu, frames the host never "
                    "took %llu, empty packets %u, transfer errors %u\n",
                    static_cast<unsigned long long>(result.frames), static_cast<unsigned>(w.nSamplesPerSec),
                    static_cast<unsigned>(w.nChannels), static_cast<unsigned>(w.wBitsPerSample),
                    static_cast<unsigned long long>(result.sourcePackets),
                    static_cast<unsigned long long>(result.sourceFramesLost), result.emptyPackets,
                    result.transferErrors);
        std::printf("headset: %s\n", kx::sim::HeadsetLevelText(result.level).c_str());
        // Frames the host never took, or silence in place of empty packets,
        // are gaps in the recording.
        return result.sourceFramesLost || result.emptyPackets || result.transferErrors ? 3 : 0;
    }
    if (command == "devices" && !kx::sim::ListDevices(std::cout, &error))
        return kx::sim::CommandFailed(error);
    if (command == "get") {
        std::string value;
        if (!kx::sim::GetFilterProperty(options["filter"], words[0], &value, &error))
            return kx::sim::CommandFailed(error);
        std::cout << words[0] << " = " << value << "\n";
    }
    std::string stored;
    if (command == "set" && !kx::sim::SetFilterProperty(options["filter"], words[0], words[1], &error, &stored))
        return kx::sim::CommandFailed(error);
    if (!pc.Shutdown(&error))
        return kx::sim::CommandFailed(error);
    // A value is stored once it is in the state folder's hive, not before.
    if (command == "set" && !kx::sim::CheckSettingsSaved(options["state"], &error))
        return kx::sim::CommandFailed(error);
    if (!stored.empty())
        std::cout << stored << "\n";
    return 0;
}
