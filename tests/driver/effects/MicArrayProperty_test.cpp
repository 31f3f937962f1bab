// The microphone-array property and its processor: the switches and the
// array configuration from the registry, the engine they build, a set that
// fails keeping the engine in force, the channel copies, per-device
// spacing, the capture endpoint's objects, and sets racing capture.
#include "CaptureEffects.h"
#include "DspMemory.h"
#include "MicArrayProperty.h"
#include "PortClassDevice.h"
#include "Settings.h"
#include "VoiceEngine.h"
#include "VoicePoolTags.h"
#include "support/PropertyDoubles.h"
#include "support/StreamDoubles.h"

#include "nt/sim.h"
#include "nt/verifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

using kx::test::CFakeStream;

constexpr ULONG kMicEndpointType = 7;
// Settings are keyed by name and index; the index is the endpoint type times 256 plus the stream
// index. With type 7 the base is 1792, so an object made for stream 3 reads its values at 1795,
// which is how the tests give several objects separate settings on one device.
constexpr LONG kValueIndex = kMicEndpointType * 256;

// The fixture plays a capture stream and wraps the setting and property calls. An object reads its
// switches when it is created, so a test writes the values first, then calls Make, and releases
// the object before the fixture goes away.
class MicArrayPropertyTest : public kx::test::PortClassDeviceTest {
protected:
    void SetUp() override
    {
        // The base comes first here and last in TearDown, so the memory hooks are installed and
        // removed while the base fixture is still set up.
        PortClassDeviceTest::SetUp();
        InstallDspMemoryHooks();
        m_Stream.m_Direction = 1;
        m_Stream.m_EndpointType = kMicEndpointType;
    }
    void TearDown() override
    {
        // A failed ASSERT returns from the test body with fault injection possibly still on.
        // Clearing it here keeps the refusals out of the rest of the teardown and the next test.
        NtVerifierClearFaultInjection();
        RemoveDspMemoryHooks();
        PortClassDeviceTest::TearDown();
    }
    // The ASSERT needs a void function and returns only from this helper: a failed write is
    // reported, but the calling test goes on.
    VOID Write(PCWSTR name, LONG value, LONG index = kValueIndex)
    {
        ASSERT_EQ(AccessIndexedSetting(FunctionalDevice(), SettingWrite, &value, sizeof(value), name, index),
                  STATUS_SUCCESS);
    }
    LONG Read(PCWSTR name)
    {
        // The status of the read is ignored, so -1 is what a caller sees for a value that was
        // never stored. The index is fixed, so this looks only at the values of stream 0.
        LONG value = -1;
        AccessIndexedSetting(FunctionalDevice(), SettingRead, &value, sizeof(value), name, kValueIndex);
        return value;
    }
    // The caller owns the returned object and gives it back with Release. A failed Create is only
    // reported here, because ASSERT cannot be used in a function that returns a value.
    CMicArrayProperty* Make(BOOLEAN duplicate = FALSE, ULONG streamIndex = 0)
    {
        IEffectProperty* object = nullptr;
        EXPECT_EQ(CMicArrayProperty::Create(FunctionalDevice(), &m_Stream, streamIndex, duplicate, &object),
                  STATUS_SUCCESS);
        return static_cast<CMicArrayProperty*>(object);
    }
    // The size passed on is that of the LONG behind the request's pointer, not of the request
    // itself. It is a separate argument so that a test can claim a wrong size for a good value.
    static NTSTATUS Set(IEffectProperty* p, ULONG id, LONG value, ULONG size = 4)
    {
        EffectPropertyRequest request = {id, &value};
        return p->SetValue(&request, size);
    }
    static NTSTATUS Get(IEffectProperty* p, ULONG id, LONG* value, ULONG size = 4)
    {
        EffectPropertyRequest request = {id, value};
        return p->GetValue(&request, size);
    }
    // The cast is unchecked and relies on the processor's engine being a CVoiceEngine. A set may
    // replace the engine, so the tests fetch it again after each set instead of keeping the
    // result.
    static const CVoiceEngine* EngineOf(const CMicArrayProperty* p)
    {
        return static_cast<const CVoiceEngine*>(p->Processor()->Engine());
    }
    CFakeStream m_Stream;
};

TEST_F(MicArrayPropertyTest, InitialisationReadsTheSwitchesAndTheArrayConfiguration)
{
    struct Stored { PCWSTR name; LONG value; };
    struct Case {
        std::vector<Stored> stored;
        // In the order NoiseCancellation, BeamForming, NoiseReduction, as the rows below show: {0,
        // 1, 0} goes with a stored BEAMFORMINGPROP.
        MIC_ARRAY_SWITCHES switches;
        LONG kind;
        float spacing;
        LONG criteria, beamOption;
        VOICE_ENGINE_MODE mode;
        VOICE_STAGE_KIND stage;
    };
    // Beam forming without a stored type is endfire at 40 mm; the other modes report broadside at
    // 70. A spacing of 30 is taken, while 50 for endfire and 120 for broadside fall back to 40 and
    // 70. Of 0x10019 only the low word counts: 0x19 is 25. A broadside criteria stored as 2 gives
    // criteria 2 with beam option 1, stored as 0 gives 1 with option 0, and when absent gives 2
    // with option 0.
    const Case cases[] = {
        // Noise cancellation stored on: beam forming is not read.
        {{{u"ENCPROP", 1}, {u"BEAMFORMINGPROP", 1}}, {1, 0, 0}, MicArrayBroadside, 70, 2, 0,
         VoiceModeNoiseCancellation, VoiceStageNoiseCanceller},
        {{{u"BEAMFORMINGPROP", 1}}, {0, 1, 0}, MicArrayEndfire, 40, 0, 0, VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayType", 1}, {u"MicArrayBSInterSpaceInMM", 120}}, {0, 1, 0},
         MicArrayBroadside, 70, 2, 0, VoiceModeBeamForming, VoiceStageBroadsideBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayType", 0}, {u"MicArrayEFInterSpaceInMM", 30}}, {0, 1, 0},
         MicArrayEndfire, 30, 0, 0, VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayEFInterSpaceInMM", 0x10019}}, {0, 1, 0}, MicArrayEndfire, 25, 0, 0,
         VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayEFInterSpaceInMM", 50}, {u"MicArrayEFCriteria", 2}}, {0, 1, 0},
         MicArrayEndfire, 40, 2, 0, VoiceModeBeamForming, VoiceStageEndfireBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayType", 1}, {u"MicArrayBSCriteria", 2}}, {0, 1, 0}, MicArrayBroadside,
         70, 2, 1, VoiceModeBeamForming, VoiceStageBroadsideBeamFormer},
        {{{u"BEAMFORMINGPROP", 1}, {u"MicArrayType", 1}, {u"MicArrayBSCriteria", 0}}, {0, 1, 0}, MicArrayBroadside,
         70, 1, 0, VoiceModeBeamForming, VoiceStageBroadsideBeamFormer},
        {{{u"NOISEREDUCTIONPROP", 1}}, {0, 0, 1}, MicArrayBroadside, 70, 2, 0, VoiceModeNoiseReduction,
         VoiceStageNoiseReducer},
        {{}, {0, 0, 0}, MicArrayBroadside, 70, 2, 0, VoiceModeNone, VoiceStageKinds},
    };
    // Each case on a stream of its own: its values have names of their own.
    ULONG stream = 0;
    for (const Case& c : cases) {
        // Counting starts at 1, so the first case uses index 1793. A shared index would let values
        // of earlier cases leak into later ones, above all into the last case, which stores
        // nothing and expects the defaults.
        ++stream;
        for (const Stored& s : c.stored)
            Write(s.name, s.value, kValueIndex + LONG(stream));
        CMicArrayProperty* p = Make(FALSE, stream);
        ASSERT_NE(p, nullptr);
        const MIC_ARRAY_SWITCHES& got = p->Switches();
        EXPECT_EQ(got.NoiseCancellation, c.switches.NoiseCancellation);
        EXPECT_EQ(got.BeamForming, c.switches.BeamForming);
        EXPECT_EQ(got.NoiseReduction, c.switches.NoiseReduction);
        const MIC_ARRAY_CONFIGURATION& cfg = p->Processor()->Configuration();
        EXPECT_EQ(cfg.Kind, c.kind);
        EXPECT_EQ(cfg.SpacingMm, c.spacing);
        EXPECT_EQ(cfg.Criteria, c.criteria);
        EXPECT_EQ(cfg.BeamOption, c.beamOption);
        const CVoiceEngine* engine = EngineOf(p);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->Mode(), c.mode);
        EXPECT_EQ(engine->StageKind(), c.stage);
        EXPECT_EQ(engine->MicSpacing(), c.spacing);
        // An engine with no switch on may have no stage to ask. Otherwise beam option 1, which
        // only the broadside case with criteria 2 has, runs the stage at 8000 Hz instead of 16000.
        if (engine->Stage() != nullptr) {
            EXPECT_EQ(engine->Stage()->InternalRate(), c.beamOption ? 8000u : 16000u);
        }
        // The other modes also carry a criteria in their configuration, 2 in these rows, but only
        // a beam former is expected to take it into the engine.
        if (c.mode == VoiceModeBeamForming) {
            EXPECT_EQ(engine->ArrayCriteria(), c.criteria) << "taken by the beam former built";
        }
        p->Release();
    }
}

// Beam forming and noise cancellation exclude each other, so one set can change two switches and
// two stored values. Noise reduction is independent of both; it starts at 1 here so that an
// unwanted clearing would show.
TEST_F(MicArrayPropertyTest, SetsExcludeEachOtherAndPersist)
{
    Write(u"ENCPROP", 1);
    Write(u"NOISEREDUCTIONPROP", 1);
    CMicArrayProperty* p = Make();
    EXPECT_EQ(Set(p, kMicArrayBeamFormingId, 1), STATUS_SUCCESS);
    EXPECT_EQ(p->Switches().NoiseCancellation, 0);
    EXPECT_EQ(p->Switches().BeamForming, 1);
    EXPECT_EQ(p->Switches().NoiseReduction, 1) << "left as it was";
    EXPECT_EQ(Read(u"ENCPROP"), 0);
    EXPECT_EQ(Read(u"BEAMFORMINGPROP"), 1);
    EXPECT_EQ(EngineOf(p)->Mode(), VoiceModeBeamForming);
    EXPECT_EQ(Set(p, kMicArrayNoiseCancellationId, 1), STATUS_SUCCESS);
    EXPECT_EQ(Read(u"BEAMFORMINGPROP"), 0);
    EXPECT_EQ(EngineOf(p)->Mode(), VoiceModeNoiseCancellation);
    EXPECT_EQ(Set(p, kMicArrayNoiseReductionId, 0), STATUS_SUCCESS);
    EXPECT_EQ(Read(u"NOISEREDUCTIONPROP"), 0);
    LONG value = -1;
    EXPECT_EQ(Get(p, kMicArrayNoiseCancellationId, &value), STATUS_SUCCESS);
    EXPECT_EQ(value, 1);
    // Malformed requests change nothing.
    const IVoiceEngine* engine = p->Processor()->Engine();
    // The size must be exactly 4: 3 is too short, and 8 is refused too although it would hold the
    // value.
    EXPECT_EQ(Set(p, kMicArrayBeamFormingId, 1, 3), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Set(p, kMicArrayBeamFormingId, 1, 8), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Set(p, 20, 1), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(p->SetValue(nullptr, 4), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Get(p, 20, &value), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(Get(p, kMicArrayBeamFormingId, &value, 8), STATUS_UNSUCCESSFUL);
    // Beam forming was turned off by the noise cancellation set above, so a 0 here shows that
    // neither of the wrongly sized sets to 1 got through.
    EXPECT_EQ(p->Switches().BeamForming, 0);
    EXPECT_EQ(p->Processor()->Engine(), engine);
    // This is the property's own Reset. The processor has a separate one, which succeeds and is
    // used in the spacing test.
    EXPECT_EQ(p->Reset(), STATUS_NOT_IMPLEMENTED);
    p->Release();
}

// Building the new engine first: a set whose engine cannot be built (the
// pool refuses it, or its stage) answers the failure, stores nothing and
// leaves the running engine in force.
TEST_F(MicArrayPropertyTest, AFailedRebuildKeepsTheEngineInForce)
{
    Write(u"BEAMFORMINGPROP", 1);
    CMicArrayProperty* p = Make();
    const IVoiceEngine* running = p->Processor()->Engine();
    ASSERT_NE(running, nullptr);
    // The two refusals hit different steps and give different answers: without memory for the
    // engine object the set returns STATUS_UNSUCCESSFUL, without memory for the noise canceller
    // inside it STATUS_INSUFFICIENT_RESOURCES.
    NtVerifierFailAllocationsWithTag(kVoiceEngineTag, TRUE);
    EXPECT_EQ(Set(p, kMicArrayNoiseReductionId, 1), STATUS_UNSUCCESSFUL);
    NtVerifierFailAllocationsWithTag(kVoiceEngineTag, FALSE);
    NtVerifierFailAllocationsWithTag(kNoiseCancellerTag, TRUE);
    EXPECT_EQ(Set(p, kMicArrayNoiseCancellationId, 1), STATUS_INSUFFICIENT_RESOURCES);
    NtVerifierFailAllocationsWithTag(kNoiseCancellerTag, FALSE);
    EXPECT_EQ(p->Processor()->Engine(), running);
    EXPECT_EQ(EngineOf(p)->Mode(), VoiceModeBeamForming);
    EXPECT_EQ(p->Switches().NoiseReduction, 0);
    EXPECT_EQ(p->Switches().NoiseCancellation, 0);
    EXPECT_EQ(Read(u"NOISEREDUCTIONPROP"), -1) << "never written";
    // Turning noise cancellation on would have stored a 0 here. The 1 shows that the exclusion is
    // not persisted either when the build fails.
    EXPECT_EQ(Read(u"BEAMFORMINGPROP"), 1);
    std::vector<SHORT> frames(2 * 480, 1000);
    EXPECT_EQ(p->ProcessCapture(frames.data(), 480), STATUS_SUCCESS);
    EXPECT_EQ(Set(p, kMicArrayNoiseReductionId, 1), STATUS_SUCCESS) << "and works again afterwards";
    EXPECT_NE(p->Processor()->Engine(), nullptr);
    p->Release();
}

TEST_F(MicArrayPropertyTest, ChannelCopies)
{
    struct Case { BOOLEAN duplicate; ULONG setId; SHORT first, second; };
    // All off: the engine is the identity; a single-microphone device
    // duplicates channel 0. With a switch on the clean channel 1 reaches both.
    const Case cases[] = {{TRUE, 0, 100, 100}, {FALSE, 0, 100, -5}};
    for (const Case& c : cases) {
        CMicArrayProperty* p = Make(c.duplicate);
        std::vector<SHORT> frames = {100, -5, 100, -5};
        // The processor is called directly first, then through the property, on the same buffer.
        // The second call therefore gets the first one's output; copying channel 0 again changes
        // nothing, so both expect the same samples. The second frame is checked to show that the
        // copy goes beyond the first.
        EXPECT_EQ(p->Processor()->ProcessCapture(frames.data(), 2), STATUS_SUCCESS);
        EXPECT_EQ(frames[2], c.first);
        EXPECT_EQ(frames[3], c.second);
        EXPECT_EQ(p->ProcessCapture(frames.data(), 2), STATUS_SUCCESS);
        EXPECT_EQ(frames[2], c.first);
        EXPECT_EQ(frames[3], c.second);
        p->Release();
    }
    for (ULONG id : {kMicArrayBeamFormingId, kMicArrayNoiseReductionId, kMicArrayNoiseCancellationId}) {
        CMicArrayProperty* p = Make();
        ASSERT_EQ(Set(p, id, 1), STATUS_SUCCESS);
        std::vector<SHORT> frames(2 * 4800);
        // The channels differ in level and frequency, so they can only match if one was copied to
        // the other. At i = 10 the inputs are 6731 and 5781.
        for (size_t i = 0; i < 4800; ++i) {
            frames[2 * i] = SHORT(8000 * std::sin(0.1 * double(i)));
            frames[2 * i + 1] = SHORT(6000 * std::sin(0.13 * double(i)));
        }
        EXPECT_EQ(p->ProcessCapture(frames.data(), 4800), STATUS_SUCCESS);
        for (size_t i = 0; i < 4800; ++i)
            ASSERT_EQ(frames[2 * i], frames[2 * i + 1]) << id << " frame " << i;
        p->Release();
    }
}

// The spacing a processor falls back to belongs to it: two devices (here
// two streams) keep theirs.
TEST_F(MicArrayPropertyTest, EachProcessorKeepsItsOwnSpacing)
{
    // Neither 30 nor 25 is the endfire default of 40, so a spacing that was lost would show as
    // well as one that was mixed up.
    Write(u"BEAMFORMINGPROP", 1, kValueIndex);
    Write(u"MicArrayEFInterSpaceInMM", 30, kValueIndex);
    Write(u"BEAMFORMINGPROP", 1, kValueIndex + 1);
    Write(u"MicArrayEFInterSpaceInMM", 25, kValueIndex + 1);
    CMicArrayProperty* a = Make(FALSE, 0);
    CMicArrayProperty* b = Make(FALSE, 1);
    EXPECT_EQ(a->Processor()->LastSpacing(), 30.0f);
    EXPECT_EQ(b->Processor()->LastSpacing(), 25.0f);
    // The second processor was made after the first. If the spacing were shared, resetting the
    // first would now bring back 25 instead of 30.
    EXPECT_EQ(a->Processor()->Reset(), STATUS_SUCCESS);
    EXPECT_EQ(EngineOf(a)->MicSpacing(), 30.0f);
    EXPECT_EQ(b->Processor()->Reset(), STATUS_SUCCESS);
    EXPECT_EQ(EngineOf(b)->MicSpacing(), 25.0f);
    a->Release();
    b->Release();
}

// The capture endpoint's objects come from the record: any of bits 9, 10
// and 12 make the array object (listed once under 32780), bit 9 clear
// makes it duplicate channel 0.
TEST_F(MicArrayPropertyTest, CaptureEffectsComeFromTheRecord)
{
    struct Case { ULONG features; ULONG objects; BOOLEAN duplicates; };
    // The third row has only the alternative bit, so channel 0 is duplicated. The last row sets
    // all three bits and must still give one object, without the copy because kCapMicArray is
    // among them.
    const Case cases[] = {{0, 0, FALSE}, {kCapMicArray, 1, FALSE}, {kCapMicArrayAlt, 1, TRUE},
                          {kCapMicArrayAlt2 | kCapMicArray | kCapMicArrayAlt, 1, FALSE}};
    for (const Case& c : cases) {
        kx::test::CTestList list;
        kx::test::CTestHal hal;
        hal.m_Device = FunctionalDevice();
        hal.m_Record.features = c.features;
        // The test does not set Count itself. It is read after failed calls too, so the function
        // has to fill it in on those paths as well.
        CAPTURE_EFFECTS effects;
        EXPECT_EQ(CreateCaptureEffectProperties(&list, &hal, &m_Stream, 0, nullptr, &effects), STATUS_SUCCESS);
        EXPECT_EQ(effects.Count, c.objects) << c.features;
        EXPECT_EQ(list.m_Entries.size(), size_t(c.objects));
        if (c.objects) {
            EXPECT_EQ(list.m_Entries[0].PropertyId, kMicArrayListId);
            std::vector<SHORT> frames = {100, -5};
            // One frame of 100, -5 is enough to tell the two apart: the second sample becomes 100
            // with duplication and stays -5 without.
            ProcessCaptureEffects(effects, frames.data(), 1, TRUE);
            EXPECT_EQ(frames[1], c.duplicates ? 100 : -5) << c.features;
        }
        ReleaseCaptureEffects(&effects);
        list.FreeEffectProperties();
    }
    {
        // The microphone effect needs an engine to make its voice changer:
        // without one nothing is made and the failure is the answer.
        kx::test::CTestList list;
        kx::test::CTestHal hal;
        hal.m_Device = FunctionalDevice();
        // The array bit is set as well, and the array object alone could be made without an
        // engine. The empty list and the zero count show that a failure leaves no partial set
        // behind.
        hal.m_Record.features = kCapMicEcho | kCapMicArray;
        CAPTURE_EFFECTS effects;
        EXPECT_FALSE(NT_SUCCESS(CreateCaptureEffectProperties(&list, &hal, &m_Stream, 0, nullptr, &effects)));
        EXPECT_EQ(effects.Count, 0u);
        EXPECT_TRUE(list.m_Entries.empty());
    }
    // A power failure of the query is the result once everything else worked;
    // another failure is answered at once.
    kx::test::CTestList list;
    kx::test::CTestHal hal;
    hal.m_Device = FunctionalDevice();
    hal.m_Record.features = kCapMicArray;
    hal.m_Status = STATUS_DEVICE_POWER_FAILURE;
    CAPTURE_EFFECTS effects;
    EXPECT_EQ(CreateCaptureEffectProperties(&list, &hal, &m_Stream, 0, nullptr, &effects), STATUS_DEVICE_POWER_FAILURE);
    EXPECT_EQ(effects.Count, 1u);
    // The objects of the first call are let go before the same effects and list are handed to the
    // second call, which sets the count anew.
    ReleaseCaptureEffects(&effects);
    list.FreeEffectProperties();
    hal.m_Status = STATUS_UNSUCCESSFUL;
    EXPECT_EQ(CreateCaptureEffectProperties(&list, &hal, &m_Stream, 0, nullptr, &effects), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(effects.Count, 0u);
}

// Capture keeps running blocks through the engine while sets replace it:
// under the sanitizers nothing is used after it was freed, and every block
// comes out processed by one whole engine.
TEST_F(MicArrayPropertyTest, SetsWhileCaptureRuns)
{
    // The main thread keeps changing the switches while a second thread runs capture blocks on the
    // same object, so the sets have to replace an engine that is in use.
    Write(u"BEAMFORMINGPROP", 1);
    CMicArrayProperty* p = Make();
    std::atomic<bool> stop{false};
    std::atomic<ULONG> blocks{0}, failures{0};
    std::thread capture([&] {
        NtSimRegisterThread("capture");
        std::vector<SHORT> frames(2 * 96);
        // The frame counter runs on across blocks, so the sines continue without a jump where one
        // block ends and the next begins.
        ULONG64 n = 0;
        while (!stop.load()) {
            for (size_t i = 0; i < 96; ++i, ++n) {
                frames[2 * i] = SHORT(6000 * std::sin(0.07 * double(n)));
                frames[2 * i + 1] = SHORT(5000 * std::sin(0.05 * double(n)));
            }
            KIRQL irql;
            // Blocks are processed at DISPATCH_LEVEL, so ProcessCapture and what it uses to guard
            // the engine must work at that level. The sets run on the test's own thread, which
            // does not raise it.
            KeRaiseIrql(DISPATCH_LEVEL, &irql);
            // Failures are only counted here and checked by the main thread after the join.
            if (!NT_SUCCESS(p->ProcessCapture(frames.data(), 96)))
                failures.fetch_add(1);
            KeLowerIrql(irql);
            blocks.fetch_add(1);
        }
        NtSimUnregisterThread();
    });
    const ULONG ids[] = {kMicArrayNoiseReductionId, kMicArrayNoiseCancellationId, kMicArrayBeamFormingId};
    // The id repeats every three rounds and the value every two, so six rounds cover each switch
    // both ways: round 0 turns noise reduction off, round 3 turns it on. In 150 rounds each
    // combination comes up 25 times.
    for (int round = 0; round < 150; ++round) {
        const ULONG before = blocks.load();
        EXPECT_EQ(Set(p, ids[round % 3], round % 2), STATUS_SUCCESS) << round;
        // Waiting for three more finished blocks keeps the sets from running ahead of capture, so
        // the two really interleave. Over 150 rounds these waits account for 450 blocks, the
        // figure checked at the end.
        while (blocks.load() < before + 3) {
        }
    }
    stop.store(true);
    // The thread uses the object until its loop ends, so it must be joined before the Release
    // below.
    capture.join();
    EXPECT_EQ(failures.load(), 0u);
    EXPECT_GT(blocks.load(), 450u);
    p->Release();
}

}  // namespace
