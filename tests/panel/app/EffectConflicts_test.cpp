// The conflict table: which switches each row writes off and reports, and
// GFSControl following the virtualiser and channel copy.
#include "support/AppTestSupport.h"

#include "app/EffectConflictTable.h"
#include "app/EndpointNames.h"

using namespace kx::apptest;

namespace {

// Checks ApplyEffectConflicts against a fake configuration that records what is written through
// it. A case seeds property values on one default speaker, starts a device access, passes one
// switch and its new state, and then compares two ordered logs: the "set" calls made on the
// configuration and the notifications received by a recording main handler. The seeds must be in
// place before the device access starts, because they are the state the conflict logic reads. A
// second test covers switches for which nothing may happen and fixes the number of rows in the
// table.
class EffectConflicts : public DeviceAccessTest {};

TEST_F(EffectConflicts, EachRowWritesReportsAndLetsGFSControlFollow)
{
    // Each row is a full scenario. The expected GFSControl value is 1 only while the virtualiser
    // is on and channel copy is off, and a write is expected only when that differs from the
    // seeded value. In "headphone surround on" GFSControl is seeded 0 and should be 0, so no "set
    // 1 GFSControl" line appears.
    struct Case {
        const char* what;
        const char16_t* key;
        bool on;
        // Seeded before the start. The switch under test is usually not seeded: "virtualiser on,
        // copy off" expects GFSControl 1 without a stored Enable_TERVIK_HPSPK_LFX, so the new
        // state has to come from the argument.
        std::vector<std::pair<const char16_t*, const char16_t*>> values;
        // Expected writes in exact order, with the endpoint id after "set". The switch itself is
        // not among them, since ApplyEffectConflicts writes only the consequences.
        std::vector<std::string> sets;
        // Switches the handler must be told about. GFSControl is left out of these lists even
        // where it is written, so a change to it is silent.
        std::vector<std::string> reports;
    } cases[] = {
        {"surround sensation on",
         u"Enable_SURRSENS_LFX", true, {{u"GFSControl", u"1"}},
         {"set 1 Enable_DHDVS_LFX 0", "set 1 Enable_TERVIK_HPSPK_LFX 0", "set 1 GFSControl 0"},
         {"Enable_DHDVS_LFX", "Enable_TERVIK_HPSPK_LFX"}},
        {"headphone surround on, GFSControl already 0",
         u"Enable_DHDVS_LFX", true, {{u"GFSControl", u"0"}},
         {"set 1 Enable_SURRSENS_LFX 0", "set 1 Enable_TERVIK_HPSPK_LFX 0"},
         {"Enable_SURRSENS_LFX", "Enable_TERVIK_HPSPK_LFX"}},
        {"virtualiser on, copy off: GFSControl 1",
         u"Enable_TERVIK_HPSPK_LFX", true, {{u"Enable_Channel_COPY_LFX", u"0"}},
         {"set 1 Enable_DHDVS_LFX 0", "set 1 Enable_SURRSENS_LFX 0", "set 1 GFSControl 1"},
         {"Enable_DHDVS_LFX", "Enable_SURRSENS_LFX"}},
        {"virtualiser on, copy on: GFSControl 0",
         u"Enable_TERVIK_HPSPK_LFX", true, {{u"Enable_Channel_COPY_LFX", u"1"}, {u"GFSControl", u"1"}},
         {"set 1 Enable_DHDVS_LFX 0", "set 1 Enable_SURRSENS_LFX 0", "set 1 GFSControl 0"},
         {"Enable_DHDVS_LFX", "Enable_SURRSENS_LFX"}},
        {"virtualiser off while the shifter is on: copy kept",
         u"Enable_TERVIK_HPSPK_LFX", false, {{u"Enable_SS_LFX", u"1"}, {u"Enable_Channel_COPY_LFX", u"1"}, {u"GFSControl", u"1"}},
         {"set 1 GFSControl 0"}, {}},
        {"virtualiser off, shifter off: copy off",
         u"Enable_TERVIK_HPSPK_LFX", false, {{u"Enable_Channel_COPY_LFX", u"1"}, {u"GFSControl", u"0"}},
         {"set 1 Enable_Channel_COPY_LFX 0"}, {"Enable_Channel_COPY_LFX"}},
        {"shifter off on two channels without the virtualiser: copy off",
         u"Enable_SS_LFX", false, {{u"DevChannelNumControl", u"2"}, {u"GFSControl", u"0"}},
         {"set 1 Enable_Channel_COPY_LFX 0"}, {"Enable_Channel_COPY_LFX"}},
        {"shifter off on four channels: copy stays, GFSControl follows the virtualiser",
         u"Enable_SS_LFX", false, {{u"DevChannelNumControl", u"4"}, {u"Enable_TERVIK_HPSPK_LFX", u"1"}},
         {"set 1 GFSControl 1"}, {}},
        {"channel copy off with the virtualiser on: nothing off, GFSControl 1",
         u"Enable_Channel_COPY_LFX", false, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"0"}},
         {"set 1 GFSControl 1"}, {}},
        {"Neo:PC on with the virtualiser on",
         u"Enable_NEOPC_LFX", true, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"0"}},
         {"set 1 Enable_PLIIX_LFX 0", "set 1 Enable_Channel_COPY_LFX 0", "set 1 GFSControl 1"},
         {"Enable_PLIIX_LFX", "Enable_Channel_COPY_LFX"}},
        {"channel copy on: GFSControl 0",
         u"Enable_Channel_COPY_LFX", true, {{u"Enable_TERVIK_HPSPK_LFX", u"1"}, {u"GFSControl", u"1"}},
         {"set 1 Enable_PLIIX_LFX 0", "set 1 Enable_NEOPC_LFX 0", "set 1 GFSControl 0"},
         {"Enable_PLIIX_LFX", "Enable_NEOPC_LFX"}},
        {"echo cancelling on: noise cancelling off, GFSControl untouched",
         u"Enable_AEC_LFX", true, {}, {"set 1 Enable_ENC_LFX 0"}, {"Enable_ENC_LFX"}},
        {"beam forming on", u"Enable_MICARRAY_LFX", true, {}, {"set 1 Enable_ENC_LFX 0"}, {"Enable_ENC_LFX"}},
        {"singing echo on", u"Enable_MICECHO", true, {}, {"set 1 Enable_MAGICVOICE 0"}, {"Enable_MAGICVOICE"}},
        {"voice changer on", u"Enable_MAGICVOICE", true, {}, {"set 1 Enable_MICECHO 0"}, {"Enable_MICECHO"}},
        {"Dolby Digital Live on", u"DolbyDigitalLiveControl", true, {}, {"set 1 DTSInteractiveControl 0"},
         {"DTSInteractiveControl"}},
        {"DTS Interactive on", u"DTSInteractiveControl", true, {}, {"set 1 DolbyDigitalLiveControl 0"},
         {"DolbyDigitalLiveControl"}},
    };
    for (const Case& c : cases) {
        // Installing again in each round gives the case a fresh configuration: the expected
        // strings all name endpoint 1, so the speaker added below must receive id 1 every time.
        config.Install();
        const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
        // Makes the speaker the current device, the one whose properties the conflict logic reads
        // and writes.
        config.SetValue(id, u"DefaultDeviceControl", u"1");
        for (const auto& [name, value] : c.values)
            config.SetValue(id, name, value);
        IDriverInstance& d = StartWithDevices();
        CRecordingMainHandler main;
        // True means a row matched the key together with its state. A failed assertion leaves the
        // whole test, so later cases do not run.
        ASSERT_TRUE(ApplyEffectConflicts(d, &main, c.key, c.on)) << c.what;
        // The whole list is compared, so an extra write, a missing one or a changed order fails.
        // Seeding through SetValue does not show up in this log.
        EXPECT_EQ(config.Calls("set"), c.sets) << c.what;
        // Turns each key into the line the recording handler logs, for example "OnPropertyChanged
        // Enable_DHDVS_LFX 1".
        std::vector<std::string> expected;
        for (const std::string& key : c.reports)
            expected.push_back("OnPropertyChanged " + key + " 1");
        EXPECT_EQ(main.log, expected) << c.what;
        // Ends this round's device access before the next round installs the configuration again.
        Stop();
    }
}

// A row belongs to a key and a state, not to a key alone: Enable_AEC_LFX has one for on, as the
// test above shows, but none for off.
TEST_F(EffectConflicts, SwitchesWithoutARowDoNothing)
{
    const LONG id = config.AddEndpoint(kEndpointSpeaker, kStateActive);
    config.SetValue(id, u"DefaultDeviceControl", u"1");
    IDriverInstance& d = StartWithDevices();
    // A null handler is enough here, as nothing is reported when no row matches.
    EXPECT_FALSE(ApplyEffectConflicts(d, nullptr, u"Enable_EQ_GFX", true));
    EXPECT_FALSE(ApplyEffectConflicts(d, nullptr, u"Enable_AEC_LFX", false));
    // The unfiltered log is empty, so a switch without a row does not even cause a read.
    EXPECT_TRUE(config.Calls().empty());
    // Adding or removing a row means changing this number as well.
    EXPECT_EQ(EffectConflictTable.size(), 15u);
}

}  // namespace
