// A seeded random walk of clicks over the switches of the loudspeaker,
// headphone and microphone pages (master switches, copy switches, channel
// counts), with one click in ten refused by the device. After each click:
// at most one member of each group of rivals is on, GFSControl is on
// exactly while the virtualiser is on and copy off, ENC is off once echo
// cancelling or beam forming went on, the clicked page shows the stored
// switch (when its content is shown), and a refused switch changed no rival. A failure prints its seed
// and step; KX_WALK_SEED replays one seed.
#include "support/PageTestSupport.h"

#include "pages/ChannelCopyHandlers.h"
#include "pages/DolbySurroundHandlers.h"
#include "pages/MatrixDecoderHandlers.h"
#include "pages/MicKaraokeHandlers.h"
#include "pages/MicProcessingHandlers.h"
#include "pages/SurroundHeadPhoneHandlers.h"
#include "pages/SurroundSensationHandlers.h"
#include "pages/SurroundSpeakersHandlers.h"
#include "pages/VirtualHandlers.h"
#include "skin/SkinButton.h"
#include "skin/SkinPanel.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <random>

using namespace kx::pagetest;

namespace {

constexpr const char16_t* kEveryEffect = u"2147483647,2147483647,0,0,0,0,0,0";
// This counts steps, not only clicks: with 19 switches in the table, about 2 steps in 21 change a
// channel count instead.
constexpr int kClicks = 2000;

// The keys whose values the invariants look at.
constexpr const char16_t* kWatched[] = {
    u"Enable_DHDVS_LFX",  u"Enable_SURRSENS_LFX", u"Enable_TERVIK_HPSPK_LFX", u"TERVIK_HPSPK_USEHP",
    u"Enable_PLIIX_LFX",  u"Enable_NEOPC_LFX",    u"Enable_Channel_COPY_LFX", u"GFSControl",
    u"Enable_SS_LFX",     u"Enable_AEC_LFX",      u"Enable_MICARRAY_LFX",     u"Enable_ENC_LFX",
    u"Enable_NOISEREDUCTION_LFX", u"Enable_MICECHO", u"Enable_MAGICVOICE",
};
// Every key named here must also be in kWatched, because the walk looks it up with at(), which
// throws for a key that was not read.
const std::vector<std::vector<std::u16string>> kRivalGroups = {
    {u"Enable_DHDVS_LFX", u"Enable_SURRSENS_LFX", u"Enable_TERVIK_HPSPK_LFX"},
    {u"Enable_PLIIX_LFX", u"Enable_NEOPC_LFX", u"Enable_Channel_COPY_LFX"},
    {u"Enable_MICECHO", u"Enable_MAGICVOICE"},
};

using Store = std::map<std::u16string, LONG>;

// One clickable switch. The endpoint pointer refers to a member of the fixture and the page
// belongs to its panel, so an entry owns neither and must not outlive the fixture.
struct WalkSwitch {
    std::string what;
    LONG* endpoint;
    std::u16string label;  // the panel label that makes the endpoint current
    IHandler* page;
    std::u16string button;
    // The key this button writes, and so the one whose write is refused in a refused step.
    std::u16string key;
    // Whether the button must show on, from the store; null: not checked.
    std::function<bool(const Store&)> shownOn;
};

// Open builds three endpoints and one panel per page, and fills the table of switches; Walk then
// picks from that table, clicks, and compares the endpoint's stored keys before and after. Open
// has to run first, since Walk takes the size of the table and looks up the content panels made
// there.
class EffectSwitchWalk : public PageTest {
protected:
    void Open()
    {
        headphone = config.AddEndpoint(kEndpointHeadPhone, kStateActive, u"usb\\vid_3a11&pid_0001\\s1", kEveryEffect);
        mic = config.AddEndpoint(kEndpointMicIn, kStateActive, u"usb\\vid_3a11&pid_0001\\s1", kEveryEffect);
        Device(kEndpointSpeaker, {}, kEveryEffect);
        speaker = m_device;
        // All zeros is a state that keeps every rule: no group has a member on, and GFSControl is
        // off together with the virtualiser.
        for (LONG id : {speaker, headphone, mic})
            for (const char16_t* key : kWatched)
                config.SetValue(id, key, u"0");
        // Two channels let the pages that need a certain layout start with their content shown,
        // not their warning.
        for (LONG id : {speaker, headphone})
            config.SetValue(id, u"DevChannelNumControl", u"2");
        auto stored = [](const char16_t* key) { return [key](const Store& s) { return s.at(key) != 0; }; };
        // The loudspeaker and headphone pages share one switch key, and TERVIK_HPSPK_USEHP tells
        // them apart. When the switch is on with that key at 1, the loudspeaker page must show off
        // and the headphone page on.
        auto virtualizer = [](LONG useHeadphone) {
            return [useHeadphone](const Store& s) {
                return s.at(u"Enable_TERVIK_HPSPK_LFX") != 0 && s.at(u"TERVIK_HPSPK_USEHP") == useHeadphone;
            };
        };
        // Each of these two pages has two rows below. Page makes a new handler on every call, so
        // calling it inside both rows would split the switches over two separate pages.
        auto* shifter = Page<CSpeakerVirtualHandler>();
        auto* speakers = Page<CSpeakerZorvelSurroundSpeakersHandler>();
        // Entries of a braced list are evaluated in order, so m_pMicKaraoke, assigned in the row
        // before the last, is already set when the last row reads it. A null shownOn leaves only
        // the button's look unchecked; the rules on the store still apply to that row.
        const struct {
            LONG* endpoint;
            const char16_t* label;
            IHandler* page;
            const char16_t* button;
            const char16_t* key;
            std::function<bool(const Store&)> shownOn;
        } rows[] = {
            {&speaker, u"SpeakerVol", Page<CSpeakerDolbyHPVSHandler>(), u"BtnEnableDolbySurroundEffect", u"Enable_DHDVS_LFX", stored(u"Enable_DHDVS_LFX")},
            {&speaker, u"SpeakerVol", Page<CSpeakerDTSSSHandler>(), u"EnableDTSSS", u"Enable_SURRSENS_LFX", stored(u"Enable_SURRSENS_LFX")},
            {&speaker, u"SpeakerVol", speakers, u"BtnEnableZorvelSurroundSpeakers", u"Enable_TERVIK_HPSPK_LFX", virtualizer(0)},
            {&speaker, u"SpeakerVol", speakers, u"ChannelCopy", u"Enable_Channel_COPY_LFX", stored(u"Enable_Channel_COPY_LFX")},
            {&speaker, u"SpeakerVol", Page<CSpeakerZevudedeDavHandler>(), u"BtnEnableSM", u"Enable_Channel_COPY_LFX", stored(u"Enable_Channel_COPY_LFX")},
            {&speaker, u"SpeakerVol", Page<CSpeakerDolbyPLIIxHandler>(), u"BtnEnableDolby_PLIIx", u"Enable_PLIIX_LFX", stored(u"Enable_PLIIX_LFX")},
            {&speaker, u"SpeakerVol", Page<CSpeakerDTSNeoPCHandler>(), u"BtnEnableDTSNeoPC", u"Enable_NEOPC_LFX", stored(u"Enable_NEOPC_LFX")},
            {&speaker, u"SpeakerVol", shifter, u"BtnEnableSpeakerVirtual", u"Enable_SS_LFX", stored(u"Enable_SS_LFX")},
            {&speaker, u"SpeakerVol", shifter, u"ChannelCopy", u"Enable_Channel_COPY_LFX", nullptr},
            {&headphone, u"HeadPhoneVol", Page<CHeadPhoneDolbyHPVSHandler>(), u"BtnEnableDolbySurroundEffect", u"Enable_DHDVS_LFX", stored(u"Enable_DHDVS_LFX")},
            {&headphone, u"HeadPhoneVol", Page<CHeadPhoneDTSSSHandler>(), u"EnableDTSSS", u"Enable_SURRSENS_LFX", stored(u"Enable_SURRSENS_LFX")},
            {&headphone, u"HeadPhoneVol", Page<CHeadPhoneZorvelSurroundHeadPhoneHandler>(), u"BtnEnableZorvelSurroundHeadPhone", u"Enable_TERVIK_HPSPK_LFX", virtualizer(1)},
            {&headphone, u"HeadPhoneVol", Page<CHeadPhoneZevudedeDavHandler>(), u"BtnEnableSM", u"Enable_Channel_COPY_LFX", stored(u"Enable_Channel_COPY_LFX")},
            {&mic, u"MicInVol", Page<CMicInAECHandler>(), u"BtnEnableAEC", u"Enable_AEC_LFX", stored(u"Enable_AEC_LFX")},
            {&mic, u"MicInVol", Page<CMicInENCHandler>(), u"BtnEnableENC", u"Enable_ENC_LFX", stored(u"Enable_ENC_LFX")},
            {&mic, u"MicInVol", Page<CMicInBeamFormingHandler>(), u"BtnEnableBeamForming", u"Enable_MICARRAY_LFX", stored(u"Enable_MICARRAY_LFX")},
            {&mic, u"MicInVol", Page<CMicInNoiseReductionHandler>(), u"BtnEnableNR", u"Enable_NOISEREDUCTION_LFX", stored(u"Enable_NOISEREDUCTION_LFX")},
            {&mic, u"MicInVol", m_pMicKaraoke = Page<CMicInKaraokeHandler>(), u"BtnEnableMircophoneEffects", u"Enable_MICECHO", stored(u"Enable_MICECHO")},
            {&mic, u"MicInVol", m_pMicKaraoke, u"BtnEnableMagicVoice", u"Enable_MAGICVOICE", stored(u"Enable_MAGICVOICE")},
        };
        // The microphone karaoke page sets its switches inside their halves.
        const std::map<std::u16string, const char16_t*> halves = {{u"BtnEnableMircophoneEffects", u"CanvasMicEcho"},
                                                                   {u"BtnEnableMagicVoice", u"CanvasMagicVoice"}};
        // The buttons go under the page's content panel. The two karaoke switches go one level
        // deeper, each into the half it belongs to.
        for (const auto& r : rows) {
            IxSkinObject* parent = ContentOf(r.page);
            if (auto half = halves.find(r.button); half != halves.end())
                parent = Add<CxSkinPanel>(parent, half->second, {0, 0, 200, 100});
            Add<CxSkinButton>(parent, r.button, {0, 0, 20, 20});
            switches.push_back({Narrow(r.label) + " " + Narrow(r.button) + " of " + Narrow(r.page->GetName()),
                                r.endpoint, r.label, r.page, r.button, r.key, r.shownOn});
        }
        // The pages are refreshed only after all buttons exist, so every button starts out showing
        // the stored state.
        for (auto& [page, root] : roots)
            page->Refresh();
        config.ClearCalls();
    }

    // A page on a panel of its own (which owns it).
    template <typename Handler>
    IHandler* Page()
    {
        // Several pages use the same control names, such as ChannelCopy and BtnEnableSM. A root
        // panel for each page keeps their lookups apart.
        auto* root = Add<CxSkinPanel>(mainDialog.get(), u"Page", {0, 0, 400, 300});
        auto* page = new Handler;
        root->SetHandler(page);
        page->SetWindow(root);
        roots[page] = root;
        return page;
    }
    // The page's "MainContent" (the pages that need a layout hide it behind their warning).
    CxSkinPanel* ContentOf(IHandler* page)
    {
        // Pages with more than one switch ask again for every row, and the stored panel keeps
        // their buttons under a single MainContent.
        auto found = contents.find(page);
        if (found != contents.end())
            return found->second;
        return contents[page] = Add<CxSkinPanel>(roots.at(page), u"MainContent", {0, 0, 400, 300});
    }

    Store Read(LONG endpoint)
    {
        Store store;
        for (const char16_t* key : kWatched) {
            const std::u16string text = config.ValueOf(endpoint, key);
            // A key without a value counts as 0, so "not stored" and "off" compare as equal.
            store[key] = text.empty() ? 0 : std::atol(Narrow(text).c_str());
        }
        return store;
    }

    // Runs the walk; returns the first broken rule, empty when none.
    std::string Walk(unsigned seed)
    {
        // The output of mt19937 is fixed by the standard while that of the library's distributions
        // is not, so plain remainders let a seed replay everywhere. The order of the draws and the
        // number of rows also belong to the replay: adding a switch gives an old seed another
        // walk.
        std::mt19937 random(seed);
        IHandler* shown = nullptr;
        for (int step = 0; step < kClicks; ++step) {
            // The two extra values stand for channel-count steps: with 19 switches, 19 changes the
            // loudspeakers and 20 the headphones.
            const unsigned pick = random() % (switches.size() + 2);
            if (pick >= switches.size()) {
                // The settings page's channel count on the loudspeakers or the headphones.
                const char16_t* counts[] = {u"2", u"6", u"8"};
                // The variable shown is left as it is, so a click on the same page right
                // afterwards meets the new count without a Refresh from the walk.
                config.SetValue(pick == switches.size() ? speaker : headphone, u"DevChannelNumControl", counts[random() % 3]);
                continue;
            }
            const WalkSwitch& s = switches[pick];
            config.ClearCalls();
            main.log.clear();
            const bool refused = random() % 10 == 0;
            const LONG endpoint = *s.endpoint;
            driver->SelectDeviceByName(s.label);
            // The current name lacks the label's ending: "Speaker" belongs to "SpeakerVol". If the
            // selection failed, the page would write to one endpoint while the rules were read
            // from another.
            if (driver->GetCurrentDeviceName() + u"Vol" != s.label)
                return "step " + std::to_string(step) + ": cannot select " + Narrow(s.label);
            // The main window refreshes a page when it shows it.
            if (s.page != shown)
                s.page->Refresh();
            shown = s.page;
            // Taken after the Refresh, so the comparison below covers only what the click itself
            // changed.
            const Store before = Read(endpoint);
            if (refused)
                RefuseWrites(s.key.c_str(), config.ValueOf(endpoint, s.key));
            auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindIn(s.page, s.button));
            // A click flips a check box before its listener runs.
            button->SetSelected(button->IsSelected() ? 0 : 1, FALSE);
            s.page->OnClick(s.button);
            // The refusal is lifted before the next step, so it lasts for this click only.
            if (refused)
                config.SetProperty(s.key, nullptr);
            const Store after = Read(endpoint);
            const std::string where = "step " + std::to_string(step) + " (" + s.what + (refused ? ", refused" : "") + "): ";
            for (const auto& group : kRivalGroups) {
                int on = 0;
                for (const std::u16string& key : group)
                    on += after.at(key) != 0 ? 1 : 0;
                if (on > 1)
                    return where + "two of a group on, beside " + Narrow(group.front());
            }
            // With the virtualiser on, GFSControl must be on when copy is off and off when copy is
            // on. With the virtualiser off it must be off either way.
            const bool follows = after.at(u"Enable_TERVIK_HPSPK_LFX") != 0 && after.at(u"Enable_Channel_COPY_LFX") == 0;
            if ((after.at(u"GFSControl") != 0) != follows)
                return where + "GFSControl " + std::to_string(after.at(u"GFSControl"));
            for (const char16_t* cleaner : {u"Enable_AEC_LFX", u"Enable_MICARRAY_LFX"})
                if (before.at(cleaner) == 0 && after.at(cleaner) != 0 && after.at(u"Enable_ENC_LFX") != 0)
                    return where + "ENC still on";
            // Read after the click. A page that shows its warning leaves its buttons alone, so a
            // button on hidden content may lag behind the store.
            const bool shownNow = contents.at(s.page)->IsVisible() != 0;
            if (s.shownOn && shownNow && (button->IsSelected() != 0) != s.shownOn(after))
                return where + "the button shows " + std::to_string(button->IsSelected());
            // All watched keys are compared, so a refused click may change neither its own key nor
            // a rival nor GFSControl.
            if (refused && after != before)
                return where + "a refused write changed the store";
        }
        return {};
    }

    CxSkinCtrl* FindIn(IHandler* page, const std::u16string& name)
    {
        return dynamic_cast<CBaseHandler*>(page)->FindControl(name);
    }

    LONG speaker = 0, headphone = 0, mic = 0;
    IHandler* m_pMicKaraoke = nullptr;
    std::map<IHandler*, CxSkinPanel*> roots, contents;
    std::vector<WalkSwitch> switches;
};

TEST_F(EffectSwitchWalk, TwoThousandClicksKeepEveryGroupAndTheStoreConsistent)
{
    Open();
    const char* replay = std::getenv("KX_WALK_SEED");
    // The default seed is fixed, so ordinary runs repeat the same walk. A value that is not a
    // number becomes seed 0.
    const unsigned seed = replay != nullptr ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : 20261231u;
    const std::string broken = Walk(seed);
    // The walk stops at the first broken rule, so the step printed here is the earliest bad one
    // for this seed.
    EXPECT_TRUE(broken.empty()) << "seed " << seed << ", " << broken << "; replay: KX_WALK_SEED=" << seed
                                << " panel_pages_EffectSwitchWalk_test";
}

}  // namespace
