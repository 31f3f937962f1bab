// kelvanex-sim: the simulated PC on the command line.
//
//   kelvanex-sim devices --headset NAME|FILE [--speed full|high] [--ppm N] [--state DIR]
//   kelvanex-sim play --headset NAME --filter NAME --in IN.wav --wire OUT.wav [--ppm N] [--volume DB]
//                     [--seconds S] [--state DIR] [--progress] [--switch T:NAME=VALUE[,...]]
//   kelvanex-sim record --headset NAME --filter NAME --mic SRC.wav --out REC.wav [--seconds S] [--state DIR]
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
#include "EffectValues.h"
#include "MicScene.h"
#include "PlaySwitches.h"
#include "ServerCommands.h"
#include "SimulatedPc.h"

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

int Usage()
{
    std::cerr << "usage: kelvanex-sim devices --headset NAME|FILE [--speed full|high] [--ppm N] [--state DIR]\n"
                 "       kelvanex-sim play --headset NAME --filter NAME --in IN.wav --wire OUT.wav [--ppm N]\n"
                 "                         [--volume DB] [--seconds S] [--state DIR] [--progress]\n"
                 "                         [--switch T:NAME=VALUE[,T:NAME=VALUE...]]  (NAME set T s into the play)\n"
                 "       kelvanex-sim record --headset NAME --filter NAME --mic SRC.wav --out REC.wav [--seconds S]\n"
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
                 "properties: volume (dB), current-format (RATE/CHANNELS/BITS), endpoint-info (get),\n"
                 "            global-reverb (off, N or N/small|medium|large; N 1..27); on GlobalTopo\n"
                 "            output-level (0 full, 1 quarter, 2 silent), swap-centre-lfe, swap-side-back (0/1);\n"
                 "            and on wave\n"
                 "            filters the effect values by name:\n";
    for (size_t r = 0; r < kx::sim::g_EffectValueRowCount; ++r) {
        const kx::sim::EffectValueRow& row = kx::sim::g_EffectValueRows[r];
        std::cerr << "  " << row.name << ": " << row.meaning << "\n";
    }
    return 2;
}

int Fail(const std::string& message)
{
    std::cerr << "kelvanex-sim: " << message << "\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (command == "serve")
        return kx::sim::RunServe(arguments);
    if (kx::sim::IsServerCommand(arguments))
        return kx::sim::RunServerCommand(arguments);
    std::map<std::string, std::string> options;
    std::vector<std::string> words;
    bool progress = isatty(STDERR_FILENO) != 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--progress") == 0) {
            progress = true;
            continue;
        }
        if (std::strncmp(argv[i], "--", 2) != 0) {
            words.push_back(argv[i]);
            continue;
        }
        if (i + 1 >= argc)
            return Fail(std::string("option '") + argv[i] + "' needs a value");
        options[argv[i] + 2] = argv[i + 1];
        ++i;
    }
    const size_t wantedWords = command == "get" ? 1 : command == "set" ? 2 : 0;
    if (command != "devices" && command != "get" && command != "set" && command != "play" && command != "record")
        return Fail("unknown command '" + command + "' (devices, play, record, get, set)");
    if (command == "play" && (!options.count("in") || !options.count("wire")))
        return Fail("play needs --in IN.wav and --wire OUT.wav");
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
            return Fail(sceneError);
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
        return Fail("record needs --mic SRC.wav and --out REC.wav");
    if (!options.count("headset"))
        return Fail("--headset is required");
    if (command != "devices" && !options.count("filter"))
        return Fail("--filter is required");
    if (words.size() != wantedWords)
        return Usage();

    std::string error;
    kx::sim::SimulatedPc pc;
    kx::sim::HeadsetOverrides overrides;
    double ppm = 0;
    if (options.count("ppm") && !kx::sim::ParseNumber(options["ppm"], -100000, 100000, &ppm))
        return Fail("--ppm '" + options["ppm"] + "' is not a number of ppm");
    if (options.count("ppm"))
        overrides.ppm = ppm;
    bool highSpeed = false;
    if (options.count("speed") && !kx::sim::ParseSpeed(options["speed"], &highSpeed))
        return Fail("--speed '" + options["speed"] + "' is neither full nor high");
    if (options.count("speed"))
        overrides.highSpeed = highSpeed;
    double seconds = 0;
    if (options.count("seconds") && !kx::sim::ParseNumber(options["seconds"], 0, 86400, &seconds))
        return Fail("--seconds '" + options["seconds"] + "' is not a duration");
    if (command == "play" && !std::filesystem::exists(options["in"]))
        return Fail("no such file: " + options["in"]);
    std::vector<kx::sim::PlaySwitch> switches;
    if (options.count("switch") && !kx::sim::ParsePlaySwitches(options["switch"], &switches, &error))
        return Fail(error);
    if (command == "record" && !std::filesystem::exists(options["mic"]))
        return Fail("no such file: " + options["mic"]);
    if (!pc.Boot(options.count("state") ? options["state"] : "", &error) ||
        !pc.Attach(options["headset"], &error, overrides) ||
        (command == "play" && !pc.RecordWire(options["wire"], &error)) || !pc.Start(&error))
        return Fail(error);
    if (command == "play") {
        if (options.count("volume") && !kx::sim::SetFilterProperty("GlobalTopo", "volume", options["volume"], &error))
            return Fail(error);
        kx::sim::PlayResult result;
        bool switched = true;
        {
            kx::sim::PlaySwitcher switcher(options["filter"], switches);
            const bool played = kx::sim::PlayWav(pc, options["filter"], options["in"], seconds, &result, &error, progress);
            for (const std::string& line : switcher.Finish())
                std::printf("%s\n", line.c_str());
            switched = switcher.AllMade();
            if (!played)
                return Fail(error);
        }
        if (!pc.Shutdown(&error))
            return Fail(error);
        std::printf("wire: %s\n", options["wire"].c_str());
        std::printf("frames sent %llu, packets %llu, underruns %u, overruns %u, discontinuities %u, malformed %u, "
                    "dropped %u, feedback rate %.3f Hz\n",
                    static_cast<unsigned long long>(result.framesSent),
                    static_cast<unsigned long long>(result.packets), result.underruns, result.overruns, result.discontinuities,
                    result.malformed, result.droppedPackets, result.feedbackRateHz);
        if (!switched)
            return Fail("not every --switch was made");
        const bool glitch = result.underruns || result.overruns || result.discontinuities || result.malformed;
        return glitch ? 3 : 0;
    }
    if (command == "record") {
        kx::sim::RecordResult result;
        if (!kx::sim::RecordWav(pc, options["filter"], options["mic"], options["out"], seconds, &result, &error,
                                progress))
            return Fail(error);
        if (!pc.Shutdown(&error))
            return Fail(error);
        const WAVEFORMATEX& w = result.format.Format;
        std::printf("recording: %s\n", options["out"].c_str());
        std::printf("frames %llu at %u Hz, %u channels, %u bits; microphone packets %llu, frames the host never "
                    "took %llu, empty packets %u, transfer errors %u\n",
                    static_cast<unsigned long long>(result.frames), static_cast<unsigned>(w.nSamplesPerSec),
                    static_cast<unsigned>(w.nChannels), static_cast<unsigned>(w.wBitsPerSample),
                    static_cast<unsigned long long>(result.sourcePackets),
                    static_cast<unsigned long long>(result.sourceFramesLost), result.emptyPackets,
                    result.transferErrors);
        // Frames the host never took, or silence in place of empty packets,
        // are gaps in the recording.
        return result.sourceFramesLost || result.emptyPackets || result.transferErrors ? 3 : 0;
    }
    if (command == "devices" && !kx::sim::ListDevices(std::cout, &error))
        return Fail(error);
    if (command == "get") {
        std::string value;
        if (!kx::sim::GetFilterProperty(options["filter"], words[0], &value, &error))
            return Fail(error);
        std::cout << words[0] << " = " << value << "\n";
    }
    if (command == "set" && !kx::sim::SetFilterProperty(options["filter"], words[0], words[1], &error))
        return Fail(error);
    if (!pc.Shutdown(&error))
        return Fail(error);
    return 0;
}
