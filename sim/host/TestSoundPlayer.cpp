/*
 * Plays a WAV file on one channel of a render endpoint. Play checks the file and the target,
 * builds the whole multichannel buffer in memory, opens the filter and pin, and then starts a
 * thread that renders, closes the stream and reports the end. The lock guards just the pointer to
 * the current sound; Stop takes that pointer out, then cancels and joins.
 */
#include "TestSoundPlayer.h"

#include "ks/wave_format.h"
#include "ksclient/audio_client.h"
#include "nt/sim.h"
#include "simlink/ChannelLayout.h"

#include <cstring>
#include <filesystem>

namespace kx::sim {

// The thread uses this through a raw pointer, so it may be destroyed only after the join.
struct TestSoundPlayer::Playing {
    simlink::DeviceKey key{};
    kx::ksclient::KsFilter filter;
    kx::ksclient::KsPin pin;
    std::vector<BYTE> frames;  // the endpoint's channels, 16-bit
    std::atomic<bool> cancel{false};
    std::function<void(const simlink::DeviceKey&)> ended;
    std::thread thread;
};

namespace {

// One sample of channel 0 of an integer PCM frame, as 16 bits.
SHORT Sample16(const BYTE* frame, WORD bits)
{
    // 8-bit samples are unsigned around 128, so 128 becomes 0 and 0 becomes -32768. Wider ones are
    // little-endian and signed; their top two bytes are kept.
    switch (bits) {
    case 8:
        return static_cast<SHORT>((frame[0] - 128) << 8);
    case 16:
        return static_cast<SHORT>(frame[0] | frame[1] << 8);
    case 24:
        return static_cast<SHORT>(frame[1] | frame[2] << 8);
    default:
        return static_cast<SHORT>(frame[2] | frame[3] << 8);
    }
}

}  // namespace

TestSoundPlayer::TestSoundPlayer(std::function<void(const simlink::DeviceKey&)> ended) : m_ended(std::move(ended)) {}

TestSoundPlayer::~TestSoundPlayer() { Stop(); }

uint32_t TestSoundPlayer::Play(const ServedEndpoint& endpoint, uint32_t channelMask, const std::string& path)
{
    // Comes before the checks, so a refused request still ends the sound before it.
    Stop();
    std::error_code code;
    const uintmax_t size = std::filesystem::file_size(path, code);
    if (code || size > kMaxFileBytes)
        return simlink::kResultInvalidArgument;
    kx::ksclient::WavData wav;
    if (!NT_SUCCESS(kx::ksclient::ReadWavFile(path, &wav)))
        return simlink::kResultInvalidArgument;
    const WAVEFORMATEX& w = wav.format.Format;
    const WORD bits = w.wBitsPerSample;
    // The block size must match exactly because the copy loop divides by it and steps through the
    // samples with it.
    if (ks::EffectiveFormatTag(w) != WAVE_FORMAT_PCM || w.nChannels == 0 || w.nSamplesPerSec < 8000 ||
        w.nSamplesPerSec > 192000 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        w.nBlockAlign != w.nChannels * bits / 8)
        return simlink::kResultInvalidArgument;
    const uint32_t channels = endpoint.record.channels ? endpoint.record.channels : 2;
    const int target = simlink::ChannelIndexOfSpeaker(simlink::ChannelLayoutMask(channels), channelMask);
    if (endpoint.record.key.flow != 0 || target < 0)
        return simlink::kResultInvalidArgument;

    auto playing = std::make_unique<Playing>();
    playing->key = endpoint.record.key;
    playing->ended = m_ended;
    const size_t count = wav.samples.size() / w.nBlockAlign;
    playing->frames.assign(count * channels * 2, 0);
    for (size_t f = 0; f < count; ++f) {
        const SHORT s = Sample16(&wav.samples[f * w.nBlockAlign], bits);
        // With 6 channels and target 2, frame 1 is written at byte (6 + 2) * 2 = 16.
        std::memcpy(&playing->frames[(f * channels + target) * 2], &s, 2);
    }
    KSDATAFORMAT_WAVEFORMATEX format =
        ks::MakeWaveFormat(w.nSamplesPerSec, static_cast<WORD>(channels), 16, 16);
    format.WaveFormatExt.dwChannelMask = simlink::ChannelLayoutMask(channels);
    if (!NT_SUCCESS(playing->filter.Open(endpoint.waveLink)) ||
        !NT_SUCCESS(playing->filter.CreatePin(0, &format.DataFormat, &playing->pin)))
        return simlink::kResultFailed;
    std::lock_guard guard(m_lock);
    m_playing = std::move(playing);
    Playing* p = m_playing.get();
    // Started under the lock, so a concurrent Stop cannot take the object before its thread is set
    // and skip the join.
    p->thread = std::thread([p] { Run(p); });
    return simlink::kResultOk;
}

void TestSoundPlayer::Run(Playing* p)
{
    NtSimRegisterThread("test sound");
    kx::ksclient::StreamOptions options;
    options.cancel = &p->cancel;
    p->pin.Render(p->frames.data(), p->frames.size(), options);
    p->pin.Close();
    p->filter.Close();
    NtSimUnregisterThread();
    // Runs on the sound's own thread, so the callback must not call Stop or Play, which could join
    // the thread they run on.
    p->ended(p->key);
}

void TestSoundPlayer::Stop()
{
    // The join happens after the lock is released. A sound that played out stays in m_playing
    // until the next Stop joins its finished thread.
    std::unique_ptr<Playing> playing;
    {
        std::lock_guard guard(m_lock);
        playing = std::move(m_playing);
    }
    if (!playing)
        return;
    playing->cancel = true;
    if (playing->thread.joinable())
        playing->thread.join();
}

}  // namespace kx::sim
