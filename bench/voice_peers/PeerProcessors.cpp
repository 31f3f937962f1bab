// The WebRTC audio-processing library (echo canceller, noise suppressor at
// its high level) and speexdsp (echo canceller of 64 ms with its residual
// echo suppression; the preprocessor's denoiser), on 10 ms frames.
#include "Processors.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

namespace kx::bench {

namespace {

// Comes to 16000 / 100 = 160 samples, the step by which both classes below walk the signal.
constexpr size_t kFrame = kRate / 100;  // 10 ms

// Each Run builds its own library instance and deletes it at the end, so nothing adapted on one
// signal carries over to the next.
class WebRtc : public VoiceProcessor {
public:
    explicit WebRtc(bool echo) : m_Echo(echo) {}
    std::string Name() const override { return m_Echo ? "WebRTC AEC" : "WebRTC NS (high)"; }
    std::vector<int16_t> Run(const std::vector<int16_t>& mic, const std::vector<int16_t>* far) override
    {
        webrtc::AudioProcessing* apm = webrtc::AudioProcessing::Create();
        if (m_Echo) {
            // Microphone and far end advance by the same 160 samples per step, so there is no
            // clock drift to report; with compensation on, the library would expect a drift figure
            // for each frame.
            apm->echo_cancellation()->enable_drift_compensation(false);
            apm->echo_cancellation()->Enable(true);
        } else {
            apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh);
            apm->noise_suppression()->Enable(true);
        }
        std::vector<int16_t> out(mic.size(), 0);
        webrtc::AudioFrame frame, reverse;
        // Only whole frames are processed. With 1000 samples the loop runs six times, and the last
        // 40 outputs keep the zeros from the initialisation. A far end, when given, must be at
        // least as long as the processed part of the microphone.
        for (size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
            // The far frame goes in before the microphone frame that may hold its echo, and the
            // library wants the delay set anew before each ProcessStream call.
            if (m_Echo && far) {
                reverse.UpdateFrame(0, 0, far->data() + at, kFrame, kRate, webrtc::AudioFrame::kNormalSpeech,
                                    webrtc::AudioFrame::kVadUnknown, 1);
                apm->AnalyzeReverseStream(&reverse);
                apm->set_stream_delay_ms(kEchoDelayMs);
            }
            frame.UpdateFrame(0, 0, mic.data() + at, kFrame, kRate, webrtc::AudioFrame::kNormalSpeech,
                              webrtc::AudioFrame::kVadUnknown, 1);
            apm->ProcessStream(&frame);
            // ProcessStream works in place, so the frame now holds the cleaned samples.
            std::memcpy(out.data() + at, frame.data_, kFrame * sizeof(int16_t));
        }
        delete apm;
        return out;
    }

private:
    bool m_Echo;
};

class Speex : public VoiceProcessor {
public:
    explicit Speex(bool echo) : m_Echo(echo) {}
    std::string Name() const override { return m_Echo ? "speexdsp AEC" : "speexdsp denoise"; }
    std::vector<int16_t> Run(const std::vector<int16_t>& mic, const std::vector<int16_t>* far) override
    {
        // Filter length in samples: 16000 * 64 / 1000 = 1024. No delay is passed to speexdsp, so
        // the path's delay has to fit within this tail; 20 ms takes 320 samples of it.
        constexpr int kTail = kRate * 64 / 1000;
        SpeexEchoState* echo = m_Echo ? speex_echo_state_init(int(kFrame), kTail) : nullptr;
        SpeexPreprocessState* pre = speex_preprocess_state_init(int(kFrame), kRate);
        int rate = kRate;
        if (echo) {
            speex_echo_ctl(echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
            // Lets the preprocessor take its residual echo estimate from the canceller. It keeps
            // the pointer, so the echo state must outlive its use there.
            speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_ECHO_STATE, echo);
        }
        int denoise = 1;
        // Set in both modes, so the canceller's output is denoised as well.
        speex_preprocess_ctl(pre, SPEEX_PREPROCESS_SET_DENOISE, &denoise);
        std::vector<int16_t> out(mic.size(), 0), frame(kFrame);
        for (size_t at = 0; at + kFrame <= mic.size(); at += kFrame) {
            if (echo && far)
                speex_echo_cancellation(echo, mic.data() + at, far->data() + at, frame.data());
            else
                std::copy(mic.begin() + long(at), mic.begin() + long(at + kFrame), frame.begin());
            speex_preprocess_run(pre, frame.data());
            std::copy(frame.begin(), frame.end(), out.begin() + long(at));
        }
        // Goes first because it still refers to the echo state.
        speex_preprocess_state_destroy(pre);
        if (echo)
            speex_echo_state_destroy(echo);
        return out;
    }

private:
    bool m_Echo;
};

}  // namespace

std::unique_ptr<VoiceProcessor> MakeWebRtcEchoCanceller() { return std::make_unique<WebRtc>(true); }
std::unique_ptr<VoiceProcessor> MakeWebRtcNoiseSuppressor() { return std::make_unique<WebRtc>(false); }
std::unique_ptr<VoiceProcessor> MakeSpeexEchoCanceller() { return std::make_unique<Speex>(true); }
std::unique_ptr<VoiceProcessor> MakeSpeexNoiseSuppressor() { return std::make_unique<Speex>(false); }

}  // namespace kx::bench
