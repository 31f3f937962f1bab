// Fuzz target: the WAV readers of the command line on arbitrary files: the
// audio stack client's (play --in, record --mic, test sounds) and the
// virtual headset's (its microphone source). Whatever the bytes, a read
// ends with a file or an error; a file the client reads writes back (its
// own writer) to a file that reads back to the same format and samples.
#include "support/FuzzHooks.h"
#include "support/ScratchFile.h"

#include "headset/WavFile.h"
#include "ksclient/audio_client.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const kx::fuzz::ScratchFile input("wav-in.wav");
    static const kx::fuzz::ScratchFile again("wav-again.wav");
    input.Write(data, size);

    headset::WavData headsetWav;
    std::string error;
    headset::ReadWav(input.Path(), &headsetWav, &error);

    kx::ksclient::WavData wav;
    if (!NT_SUCCESS(kx::ksclient::ReadWavFile(input.Path(), &wav)))
        return 0;
    const WAVEFORMATEX& format = wav.format.Format;
    const bool extensible = format.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
    // The writer takes the plain or the extensible record, whichever the
    // file had (the extensible one's extra bytes are those of the record).
    WAVEFORMATEXTENSIBLE record = wav.format;
    record.Format.cbSize = extensible ? WORD(sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) : 0;
    if (!NT_SUCCESS(kx::ksclient::WriteWavFile(again.Path(), record.Format, wav.samples.data(), wav.samples.size())))
        return 0;  // a format the writer refuses is no fault of the reader
    kx::ksclient::WavData back;
    if (!NT_SUCCESS(kx::ksclient::ReadWavFile(again.Path(), &back)) || back.samples != wav.samples ||
        std::memcmp(&back.format.Format, &wav.format.Format, sizeof(WAVEFORMATEX) - sizeof(WORD)) != 0) {
        std::fprintf(stderr, "wav: a file read does not read back the same after the writer\n");
        std::abort();
    }
    return 0;
}
