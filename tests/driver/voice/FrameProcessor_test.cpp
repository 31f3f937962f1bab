// The frame processor: hop lengths, one hop of lag whatever the chunking,
// the pre-filter, and the half-rate path, through a stage that copies its
// first input.
#include "VoiceIirFilter.h"
#include "support/RecordingStage.h"
#include "support/VoiceTestSupport.h"

namespace {

using kx::test::CRecordingStage;
using kx::test::Noise;
using kx::test::StageOutput;
using kx::test::VoicePoolTest;

// Drives the frame processor through a stage that hands back its first input, so whatever differs
// between input and output comes from the framing, the pre-filter or the rate conversion. Make
// builds the stage and RunInChunks streams a signal through it in pieces of chosen sizes,
// collecting the output and the number of hops. The tests switch the pre-filter off where they
// need a bare copy or an unaltered level. Stages hold the address of the fixture's workspace, and
// the tests delete them before it goes.
class FrameProcessorTest : public VoicePoolTest {
protected:
    CRecordingStage* Make(ULONG rate, ULONG channels, LONG halfRate, float windowMs = 32.0f, float hopMs = 16.0f)
    {
        // The defaults of 32 ms and 16 ms give a window of 512 and a hop of 256 samples at 16 kHz.
        const VOICE_STAGE_PARAMETERS p{&m_Workspace, rate, 32768.0f, windowMs, hopMs, 0.0f, halfRate, 0, 0, 21.0f};
        return new (NonPagedPool, kVoiceEngineTag)
            CRecordingStage(p, VoiceStageNoiseReducer, channels, StageOutput::FirstInput, FALSE, FALSE);
    }
    std::vector<float> RunInChunks(CRecordingStage& stage, const std::vector<float>& in, const std::vector<ULONG>& chunks,
                                   ULONG* hops = nullptr)
    {
        std::vector<float> out(in.size());
        size_t at = 0;
        ULONG total = 0;
        // Goes round the chunk list until the input is used up and cuts the last chunk to what is
        // left. The list must not be empty, and needs at least one size above zero for the loop to
        // end.
        for (size_t c = 0; at < in.size(); ++c) {
            const ULONG n = ULONG(std::min<size_t>(chunks[c % chunks.size()], in.size() - at));
            total += stage.Run(n, out.data() + at, in.data() + at, nullptr, nullptr);
            at += n;
        }
        if (hops)
            *hops = total;
        return out;
    }
    CVoiceWorkspace m_Workspace;
};

TEST_F(FrameProcessorTest, LengthsFollowTheRateAndTheHalfRateSwitch)
{
    struct Case { ULONG rate; LONG half; ULONG internal, inputHop, hop, window, bins, overlap; };
    // In the second row a 256-sample hop at 16 kHz becomes 128 samples at 8 kHz; the window is 32
    // ms of that, 256, with 256 / 2 + 1 = 129 bins and 256 - 128 = 128 samples of overlap.
    const Case cases[] = {
        {16000, 0, 16000, 256, 256, 512, 257, 256},
        {16000, 1, 8000, 256, 128, 256, 129, 128},
        {8000, 1, 8000, 128, 128, 256, 129, 128},  // half rate exists only at 16 kHz
        {48000, 0, 48000, 768, 768, 1536, 769, 768},
    };
    for (const Case& c : cases) {
        CRecordingStage* s = Make(c.rate, 2, c.half);
        ASSERT_TRUE(s->IsValid());
        EXPECT_EQ(s->InternalRate(), c.internal) << c.rate << "/" << c.half;
        EXPECT_EQ(s->InputHop(), c.inputHop);
        EXPECT_EQ(s->Hop(), c.hop);
        EXPECT_EQ(s->Window(), c.window);
        EXPECT_EQ(s->Bins(), c.bins);
        EXPECT_EQ(s->Overlap(), c.overlap);
        EXPECT_EQ(s->Scale(), 32768.0f);
        delete s;
    }
    // An invalid stage must still accept Run: it reports no hops and leaves the output as it was,
    // here 5.
    for (ULONG channels : {0u, 4u}) {
        CRecordingStage* s = Make(16000, channels, 0);
        EXPECT_FALSE(s->IsValid()) << channels;
        float x = 1.0f, y = 5.0f;
        EXPECT_EQ(s->Run(1, &y, &x, &x, &x), 0u);
        EXPECT_EQ(y, 5.0f);
        delete s;
    }
}

TEST_F(FrameProcessorTest, OutputLagsByOneHopWhateverTheChunking)
{
    Noise noise(4);
    // Twenty whole hops and 77 samples that never fill another one, so the count must stop at 20
    // while output still comes for the remainder.
    std::vector<float> in(256 * 20 + 77);
    for (float& v : in)
        v = float(1000.0 * noise.Next());
    const std::vector<std::vector<ULONG>> chunkings = {{256}, {1}, {255, 1, 256}, {1000}, {3, 500, 17}, {5000}};
    for (const auto& chunks : chunkings) {
        CRecordingStage* s = Make(16000, 1, 0);
        // The exact comparison below holds only for an unfiltered copy.
        s->SetPreFilter(0);
        ULONG hops = 0;
        const auto out = RunInChunks(*s, in, chunks, &hops);
        EXPECT_EQ(hops, 20u);
        EXPECT_EQ(s->m_Frames, 20u);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], i < 256 ? 0.0f : in[i - 256]) << "chunks of " << chunks[0] << ", sample " << i;
        delete s;
    }
}

TEST_F(FrameProcessorTest, PreFilterRunsOnEveryHopOfEveryChannel)
{
    Noise noise(6);
    std::vector<float> in(256 * 12);
    for (float& v : in)
        v = float(1000.0 * noise.Next());
    CRecordingStage* s = Make(16000, 1, 0);
    ASSERT_EQ(s->PreFilter(), 1);
    // Chunks of 100 do not line up with the hop of 256, yet the result must equal one pass over
    // the whole signal, so the filter's state has to carry from hop to hop.
    const auto out = RunInChunks(*s, in, {100});
    CVoiceIirFilter* direct = CreateIirFilterOfKind(IirPreFilter, 16000);
    std::vector<float> want = in;
    direct->Filter(want.data(), LONG(want.size()), nullptr);
    for (size_t i = 256; i < in.size(); ++i)
        ASSERT_EQ(out[i], want[i - 256]) << i;
    delete direct;
    delete s;
}

TEST_F(FrameProcessorTest, HalfRatePathKeepsTheLowBandAndRestoresTheRate)
{
    // A tone through decimation to 8 kHz, the stage, and interpolation back:
    // the voice band keeps its level within twice the low-pass's ripple
    // (it swings from +1.2 to -0.8 dB up to 3.7 kHz), what 8 kHz cannot
    // carry is removed.
    struct Case { double f; double low, high; };
    // The low-pass acts once on the way down and once on the way up, so 2 * 1.2 = 2.4 dB has to
    // fit within 2.5. Tones above 4 kHz, half the internal rate, must fall below a thousandth of
    // their level.
    const Case cases[] = {{300, -2.5, 2.5}, {1000, -2.5, 2.5}, {2500, -2.5, 2.5}, {3300, -2.5, 2.5},
                          {4500, -1000, -60}, {7000, -1000, -60}};
    for (const Case& c : cases) {
        CRecordingStage* s = Make(16000, 1, 1);
        ASSERT_TRUE(s->IsValid());
        // The high-pass would otherwise add its own gain to the measured levels.
        s->SetPreFilter(0);
        const auto in = kx::test::ToFloat(kx::test::Sine(c.f, 16000, 3000.0, 16000));
        const auto out = RunInChunks(*s, in, {160});
        const double g = kx::test::Db(kx::test::ToneAmplitude(out, c.f, 16000, 8000, 8000) /
                                      kx::test::ToneAmplitude(in, c.f, 16000, 8000, 8000));
        EXPECT_GE(g, c.low) << c.f;
        EXPECT_LE(g, c.high) << c.f;
        delete s;
    }
}

TEST_F(FrameProcessorTest, FailedAllocationsLeaveTheStageInvalidWithoutLeaks)
{
    // Each n must hit an allocation made during construction, or the stage would come out valid
    // and fail the check.
    for (ULONG n = 1; n <= 14; ++n) {
        NtVerifierFailNthAllocation(n);
        CRecordingStage* s = Make(16000, 2, 1);
        NtVerifierClearFaultInjection();
        // The allocation of the object itself can be the one that fails, and then there is no
        // stage to check or delete.
        if (s == nullptr)
            continue;
        EXPECT_FALSE(s->IsValid()) << n;
        delete s;
    }
}

}  // namespace
