#include "WalkThrough.h"

#include "GraphicEq.h"
#include "PanelUser.h"
#include "support/WireAnalysis.h"
#include "base/wstring.h"
#include "ksclient/wav_file.h"

#include <cairo.h>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace kx::acceptance {

namespace {

constexpr int kPanelStartMs = 60000;  // the test build runs under the sanitizers
constexpr int kUiMs = 30000;  // a click's effect on the screen or the driver (a reapply writes every kept key)
constexpr double kNoiseRate = 48000;
// Each play runs in real time. The virtualiser's output settles more slowly
// than the equaliser's: the plays compared with it on are longer.
constexpr size_t kNoiseFrames = 2 * 48000;
constexpr size_t kSettlingNoiseFrames = 4 * 48000;
constexpr double kToleranceDb = 0.5;
// A channel is alone when the others stay below this (the leakage of a
// left-only input with every effect off).
constexpr double kAloneDb = -90;
// The wire's level is read over a third of an octave around each frequency
// (a single bin of a time-varying effect's output wanders by more than the
// tolerance from play to play); the expected response over the same bins.
constexpr double kBandOctaves = 1.0 / 3;
constexpr size_t kBlock = 4096;
constexpr const char* kEndpoint = "1";  // the stereo headset's headphones, as `kelvanex-sim endpoints` lists them
constexpr const char* kMicEndpoint = "2";  // its microphone
const double kBandFrequencies[] = {31, 62, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
const char* const kBandSliders[] = {"Hz30", "Hz60", "Hz120", "Hz250", "Hz500", "Hz1K", "Hz2K", "Hz4K", "Hz8K", "Hz16K"};
// The panel's Dance preset, 30 Hz to 16 kHz, dB.
const int kDanceGains[10] = {5, 2, 0, -10, -5, 0, 6, 12, 11, 10};
const int kRockGains[10] = {6, 3, -8, -12, -4, 3, 8, 10, 10, 7};

std::string Format(const char* format, double a, double b = 0, double c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Pink noise (Kellet's filter over white noise of a fixed seed), count
// frames at 48 kHz, about -20 dBFS; on the left only, or on both channels alike.
std::vector<SHORT> PinkNoise(bool leftOnly, size_t count)
{
    std::mt19937 random(47);
    std::normal_distribution<double> white(0.0, 1.0);
    double b[7] = {};
    std::vector<SHORT> frames(2 * count);
    for (size_t i = 0; i < count; ++i) {
        const double w = white(random);
        b[0] = 0.99886 * b[0] + w * 0.0555179;
        b[1] = 0.99332 * b[1] + w * 0.0750759;
        b[2] = 0.96900 * b[2] + w * 0.1538520;
        b[3] = 0.86650 * b[3] + w * 0.3104856;
        b[4] = 0.55000 * b[4] + w * 0.5329522;
        b[5] = -0.7616 * b[5] - w * 0.0168980;
        const double pink = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + w * 0.5362;
        b[6] = w * 0.115926;
        const auto s = static_cast<SHORT>(std::lround(std::clamp(pink * 0.03 * 32767, -32767.0, 32767.0)));
        frames[2 * i] = s;
        frames[2 * i + 1] = leftOnly ? 0 : s;
    }
    return frames;
}

// What reached the wire: interleaved frames, channel count, rate.
struct Wire {
    std::vector<SHORT> frames;
    size_t channels = 0;
    double rate = 0;
    std::string path;
    // Past the start (the first half second) and before the end.
    size_t From() const { return static_cast<size_t>(rate / 2); }
    size_t Count() const { return channels ? frames.size() / channels - 2 * From() : 0; }
    double Band(size_t channel, double f) const
    {
        return kx::test::BandLevelDb(frames, channels, channel, rate, f, From(), Count(), kBlock, kBandOctaves);
    }
};

// The equaliser's response at f with gains in dB, from the driver's own
// coefficient table for the rate it processes at (double precision). The
// driver lowers the ten gains by their mean when the mean is positive.
double EqResponseAt(const int gains[10], double rate, double f)
{
    const GRAPHIC_EQ_TABLE& table = GraphicEqTableFor(static_cast<ULONG>(rate));
    const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / rate);
    double mean = 0;
    for (int b = 0; b < 10; ++b)
        mean += gains[b] / 10.0;
    std::complex<double> h = 1.0;
    for (int b = 0; b < 10; ++b) {
        const double db = gains[b] - std::max(mean, 0.0);
        const double weight = (std::pow(10.0, db / 20.0) - 1.0) * table.Scale[b];
        h += weight * (1.0 - z * z) / (1.0 + double(table.A1[b]) * z + double(table.A2[b]) * z * z);
    }
    return std::norm(h);
}

// That response's power averaged over the bins the wire is read at, in dB.
double EqResponseDb(const int gains[10], double rate, double f)
{
    const std::vector<double> bins = kx::test::BandBinFrequencies(rate, f, kBlock, kBandOctaves);
    double power = 0;
    for (double bin : bins)
        power += EqResponseAt(gains, rate, bin);
    return 10 * std::log10(power / bins.size());
}

// How many pixels of two PNG pictures of the same size differ (-1 when one
// cannot be read or the sizes differ).
long DifferingPixels(const std::string& a, const std::string& b)
{
    cairo_surface_t* first = cairo_image_surface_create_from_png(a.c_str());
    cairo_surface_t* second = cairo_image_surface_create_from_png(b.c_str());
    long differing = -1;
    const int width = cairo_image_surface_get_width(first), height = cairo_image_surface_get_height(first);
    if (cairo_surface_status(first) == CAIRO_STATUS_SUCCESS && cairo_surface_status(second) == CAIRO_STATUS_SUCCESS &&
        cairo_image_surface_get_format(first) == cairo_image_surface_get_format(second) &&
        width == cairo_image_surface_get_width(second) && height == cairo_image_surface_get_height(second)) {
        differing = 0;
        for (int y = 0; y < height; ++y) {
            const auto* p = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(first) +
                                                              y * cairo_image_surface_get_stride(first));
            const auto* q = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(second) +
                                                              y * cairo_image_surface_get_stride(second));
            for (int x = 0; x < width; ++x)
                differing += p[x] != q[x];
        }
    }
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    return differing;
}

// The Value of the first <Property Name="KEY" Value="..."> of a profile
// document, read as plain text; empty when there is none.
std::string PropertyInDocument(const std::string& document, const std::string& key)
{
    const std::string opening = "<Property Name=\"" + key + "\" Value=\"";
    const size_t at = document.find(opening);
    if (at == std::string::npos)
        return {};
    const size_t from = at + opening.size();
    return document.substr(from, document.find('"', from) - from);
}

// Reads a whole file; empty when it is not there.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// The equaliser's user-profile records, decoded here on their own: u32 name
// length, UTF-16LE name, ten float32 gains.
struct EqRecord {
    std::string name;
    float gains[10];
};
std::vector<EqRecord> DecodeEqProfiles(const std::vector<uint8_t>& bytes)
{
    std::vector<EqRecord> records;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint32_t length = 0;
        std::memcpy(&length, &bytes[at], 4);
        at += 4;
        if (length == 0 || length > 255 || at + 2 * length + 40 > bytes.size())
            break;
        std::u16string name(length, u'\0');
        std::memcpy(name.data(), &bytes[at], 2 * length);
        at += 2 * length;
        EqRecord record{kx::WideToUtf8(name), {}};
        std::memcpy(record.gains, &bytes[at], 40);
        at += 40;
        records.push_back(record);
    }
    return records;
}

class CWalk {
public:
    explicit CWalk(const WalkOptions& options)
        : m_options(options), m_pc(options.programs, options.out + "/pc-run")
    {
    }

    const WalkOptions& m_options;
    CSimulatedPc m_pc;
    CPanelUser m_user;
    StepReport* m_report = nullptr;
    Wire m_reference;     // pink noise with every effect off
    Wire m_leftReference;  // the left-only noise with every effect off
    Wire m_afterSurround;  // both noises after the surround step
    Wire m_leftAfterSurround;

    // Records a failure; answers ok.
    bool Check(bool ok, const std::string& what)
    {
        if (!ok)
            m_report->failures.push_back(what);
        return ok;
    }
    // Keeps a measure for the step's report.
    void Measured(const std::string& what) { m_report->measured.push_back(what); }
    // What the rest of the step needs: false (recorded) ends the step.
    bool Require(bool ok, const std::string& what) { return Check(ok, what); }

    // What the user's last action answered; false (recorded with its
    // error) ends the step.
    bool UserDid(bool ok) { return Require(ok, m_user.LastError()); }

    // Clicks; false (recorded, naming what is missing) ends the step.
    bool Click(const std::string& dialog, const std::string& control, const char* button = "left")
    {
        const bool clicked = m_user.Click(dialog, control, button, kUiMs);
        return Require(clicked, "cannot click " + control + " in " + dialog + ": " + m_user.LastError());
    }
    // A page of the headphone endpoint through its device button's menu.
    bool OpenPage(const std::string& page)
    {
        return Click("MainWindow", "MenuHeadPhone", "right") && Click("menu", page);
    }
    // The status and profile panels change places (an animation); waits
    // until the wanted one shows and the window takes input again.
    bool FlipTo(bool profiles)
    {
        auto there = [&] {
            return StateOf("PanelProfile", "visible") == (profiles ? "1" : "0") &&
                   StateOf("PanelStatus", "visible") == (profiles ? "0" : "1") && !m_user.WindowLocked("MainWindow");
        };
        if (there())
            return true;
        if (!Click("MainWindow", "PanelSwitchButton"))
            return false;
        const bool flipped = WaitUntil(there, kUiMs);
        return Require(flipped, std::string("the ") + (profiles ? "profile" : "status") + " panel did not come");
    }
    std::string StateOf(const std::string& control, const std::string& field)
    {
        return m_user.State("MainWindow", control, field);
    }
    bool WaitState(const std::string& control, const std::string& field, const std::string& value)
    {
        return WaitUntil([&] { return StateOf(control, field) == value; }, kUiMs);
    }

    // The panel's property through kelvanex-sim's read (never a write).
    std::string DriverValue(const std::string& name)
    {
        const CommandResult got = m_pc.Sim({"get", "--server", "--endpoint", kEndpoint, name});
        const size_t eq = got.out.find(" = ");
        if (got.exitCode != 0 || eq == std::string::npos)
            return "(" + got.out.substr(0, got.out.find('\n')) + ")";
        std::string value = got.out.substr(eq + 3);
        value.erase(value.find_last_not_of("\r\n ") + 1);
        return value;
    }
    bool WaitDriver(const std::string& name, const std::string& value)
    {
        return WaitUntil([&] { return DriverValue(name) == value; }, kUiMs);
    }
    void CheckDriver(const std::string& name, const std::string& expected)
    {
        WaitDriver(name, expected);
        const std::string got = DriverValue(name);
        Check(got == expected, name + " reads " + got + ", expected " + expected);
    }
    void CheckHive(const std::string& name, int32_t expected)
    {
        bool held = WaitUntil(
            [&] {
                for (const HiveValue& v : m_pc.HiveValues(name))
                    if (v.Integer() == expected)
                        return true;
                return false;
            },
            kUiMs);
        std::string seen;
        for (const HiveValue& v : m_pc.HiveValues(name))
            seen += " " + v.key + "=" + std::to_string(v.Integer());
        Check(held, "the hive's " + name + " reads" + (seen.empty() ? " nothing" : seen) + ", expected " +
                        std::to_string(expected));
    }

    // The equaliser's stored gains (eight channel rows of ten 16.16 dB words).
    void CheckHiveGains(const int gains[10])
    {
        std::vector<HiveValue> values;
        auto holds = [&] {
            values = m_pc.HiveValues("EqGain");
            if (values.size() != 1 || values[0].data.size() != 320)
                return false;
            for (size_t i = 0; i < 80; ++i)
                if (values[0].Word(i) != gains[i % 10] * 65536)
                    return false;
            return true;
        };
        if (WaitUntil(holds, kUiMs))
            return;
        std::string seen;
        for (const HiveValue& v : values) {
            seen += " " + v.key + " (" + std::to_string(v.data.size()) + " bytes):";
            for (size_t i = 0; i < 10; ++i)
                seen += Format(" %g", v.Word(i) / 65536.0);
        }
        Check(false, "the hive's equaliser gains read" + (seen.empty() ? std::string(" nothing") : seen) +
                         ", expected the same ten in every channel row");
    }

    // Plays the noise through the headphones and reads what reached the wire.
    bool Play(const std::string& label, bool leftOnly, Wire* out, size_t count = kNoiseFrames)
    {
        const std::string in = m_options.out + "/noise-" + (leftOnly ? "left-" : "both-") +
                               std::to_string(count) + ".wav";
        if (!fs::exists(in))
            if (!Require(kx::test::WriteStereoWav(in, PinkNoise(leftOnly, count), static_cast<ULONG>(kNoiseRate)),
                         "cannot write " + in))
                return false;
        Wire& wire = *out;
        wire.path = m_options.out + "/wire-" + label + ".wav";
        const CommandResult played =
            m_pc.Sim({"play", "--server", "--endpoint", kEndpoint, "--in", in, "--wire", wire.path});
        if (!Require(played.exitCode == 0, "play --server failed (" + std::to_string(played.exitCode) + "): " + played.out))
            return false;
        kx::ksclient::WavData data;
        if (!Require(NT_SUCCESS(kx::ksclient::ReadWavFile(wire.path, &data)) && data.format.Format.wBitsPerSample == 16,
                     "the wire " + wire.path + " is not a 16-bit WAV"))
            return false;
        wire.frames = kx::test::SamplesOf(data);
        wire.channels = data.format.Format.nChannels;
        wire.rate = data.format.Format.nSamplesPerSec;
        return Require(wire.channels >= 2 && wire.Count() > 0, "the wire " + wire.path + " holds too little");
    }

    // The level change against the reference at f, on the left channel.
    double ChangeDb(const Wire& wire, double f) const { return wire.Band(0, f) - m_reference.Band(0, f); }
    double LeakDb(const Wire& wire) const
    {
        return kx::test::LeakageDb(wire.frames, wire.channels, 0, 1, wire.From(), wire.Count());
    }
    void CheckEqOnWire(const Wire& wire, const int gains[10], const std::string& when)
    {
        for (double f : {250.0, 4000.0}) {
            const double measured = ChangeDb(wire, f);
            // The engine runs the equaliser at the endpoint's rate.
            const double expected = EqResponseDb(gains, wire.rate, f);
            Measured(when + Format(" at %.0f Hz: wire %+.2f dB, coefficients %+.2f dB", f, measured, expected));
            Check(std::fabs(measured - expected) <= kToleranceDb,
                  when + Format(": the wire changed by %.2f dB at %.0f Hz, the coefficients give %.2f dB", measured, f,
                                expected));
        }
    }
    // The page's values arrive from the driver after it shows: the desktop
    // settles on the earlier picture, or the difference is reported.
    void CheckPictureSettles(const std::string& earlier, const std::string& now, const std::string& when,
                             const std::string& then)
    {
        long differing = -1;
        WaitUntil([&] { return m_user.Shot(now) && (differing = DifferingPixels(earlier, now)) == 0; }, kUiMs);
        Check(differing == 0, "the desktop " + when + " differs from the one " + then + " in " +
                                  std::to_string(differing) + " pixels (" + now + ")");
    }
    void CheckSliders(const int gains[10], const std::string& row)
    {
        for (int b = 0; b < 10; ++b) {
            WaitState(kBandSliders[b], "pos", std::to_string(gains[b]));
            const std::string pos = StateOf(kBandSliders[b], "pos");
            Check(pos == std::to_string(gains[b]),
                  std::string(kBandSliders[b]) + " reads " + pos + ", " + row + " holds " + std::to_string(gains[b]));
        }
    }
};

// ---- The steps ---------------------------------------------------------------------------------

void Start(CWalk& walk)
{
    std::string error;
    if (!walk.Require(walk.m_pc.LayOut(&error), error))
        return;
    if (!walk.Require(walk.m_pc.StartServe(&error), error))
        return;
    if (!walk.Require(walk.m_pc.StartPanel(walk.m_options.display, &error), error))
        return;
    if (!walk.UserDid(walk.m_user.Connect(walk.m_pc.TestSocket(), kPanelStartMs)))
        return;
    const bool shown = WaitUntil([&] { return walk.m_user.WindowVisible("MainWindow"); }, kPanelStartMs);
    if (!walk.Require(shown, "the main window did not appear; shown: " + walk.m_user.Ask("dialogs")))
        return;
    const bool named = WaitUntil([&] { return walk.StateOf("Render_Method", "text") == "HeadPhone"; }, kUiMs);
    walk.Check(named, "the status panel names \"" + walk.StateOf("Render_Method", "text") + "\", expected the headphones");
    if (!walk.Play("reference", false, &walk.m_reference) || !walk.Play("reference-left", true, &walk.m_leftReference))
        return;
    const std::string rate = walk.StateOf("KHzVaule", "text");
    walk.Check(rate == Format("%.1f", walk.m_reference.rate / 1000),
               "the status panel's rate reads " + rate + Format(", the wire runs at %.0f Hz", walk.m_reference.rate));
    const double leak = walk.LeakDb(walk.m_leftReference);
    walk.Measured(Format("left-only input, effects off: %.1f dB to the right", leak));
    walk.Check(leak < kAloneDb, Format("with every effect off a left-only input leaks %.1f dB to the right, expected below %.0f",
                                       leak, kAloneDb));
}

void Equaliser(CWalk& walk)
{
    if (!walk.OpenPage("HeadPhoneEQ"))
        return;
    if (!walk.Click("MainWindow", "BtnEnableEQ"))
        return;
    walk.Check(walk.WaitState("BtnEnableEQ", "check", "1"), "BtnEnableEQ is not selected after the click");
    if (!walk.Click("MainWindow", "BtnDance"))
        return;
    walk.CheckDriver("Enable_EQ_GFX", "1");
    walk.CheckSliders(kDanceGains, "Dance's row");
    walk.CheckHive("EqEnable", 1);
    walk.CheckHiveGains(kDanceGains);
    Wire dance;
    if (walk.Play("dance", false, &dance))
        walk.CheckEqOnWire(dance, kDanceGains, "Dance");

    // 1 kHz to +3 with the keyboard (the thumb sits at the slider's centre at 0 dB).
    if (!walk.Click("MainWindow", "Hz1K"))
        return;
    for (int i = 0; i < 3; ++i)
        if (!walk.UserDid(walk.m_user.Key("UP")))
            return;
    const bool stepped = walk.WaitState("Hz1K", "pos", "3");
    walk.Check(stepped, "Hz1K reads " + walk.StateOf("Hz1K", "pos") + " after three steps up, expected 3");
    if (!walk.Click("MainWindow", "EQProfileName"))
        return;
    if (!walk.UserDid(walk.m_user.Type("Mine")))
        return;
    if (!walk.Click("MainWindow", "BtnSave"))
        return;
    if (!walk.Click("MainWindow", "BtnDance"))
        return;
    walk.CheckSliders(kDanceGains, "Dance's row (again)");

    const std::string file = walk.m_pc.DataFile("EffectPlugins/HeadphoneEQProfile.dat");
    std::vector<EqRecord> records;
    WaitUntil([&] { return !(records = DecodeEqProfiles(ReadBytes(file))).empty(); }, kUiMs);
    if (walk.Check(records.size() == 1 && records[0].name == "Mine",
                   file + " holds " + std::to_string(records.size()) + " records" +
                       (records.empty() ? "" : ", the first \"" + records[0].name + "\"") + ", expected one \"Mine\"")) {
        int expected[10];
        std::copy(std::begin(kDanceGains), std::end(kDanceGains), expected);
        expected[5] = 3;
        for (int b = 0; b < 10; ++b)
            walk.Check(records[0].gains[b] == expected[b], Format("\"Mine\" band %.0f holds %.1f dB, expected %.0f", b,
                                                                  records[0].gains[b], expected[b]));
    }
}

void Surround(CWalk& walk)
{
    if (!walk.OpenPage("HeadPhoneZorvelSurroundHeadPhone"))
        return;
    const std::vector<HiveValue> before = walk.m_pc.HiveValues("SfxEffect");
    if (!walk.Click("MainWindow", "BtnEnableZorvelSurroundHeadPhone"))
        return;
    walk.CheckDriver("Enable_TERVIK_HPSPK_LFX", "1");
    walk.CheckDriver("TERVIK_HPSPK_USEHP", "1");
    walk.CheckDriver("Enable_DHDVS_LFX", "0");
    walk.CheckDriver("Enable_SURRSENS_LFX", "0");
    // The virtualiser's record (SfxEffect) is stored anew with the switch.
    const bool stored = WaitUntil(
        [&] {
            const std::vector<HiveValue> now = walk.m_pc.HiveValues("SfxEffect");
            return !now.empty() && (before.empty() || now[0].data != before[0].data);
        },
        kUiMs);
    walk.Check(stored, "the hive's SfxEffect did not change with the virtualiser's switch");
    walk.Check(walk.WaitState("XSH", "enabled", "1"), "the status panel's XSH is not lit");
    if (!walk.Play("surround", false, &walk.m_afterSurround, kSettlingNoiseFrames) ||
        !walk.Play("surround-left", true, &walk.m_leftAfterSurround))
        return;
    const double leak = walk.LeakDb(walk.m_leftAfterSurround);
    walk.Measured(Format("left-only input, virtualiser on: %.1f dB to the right", leak));
    walk.Check(leak > -30, Format("with the virtualiser on a left-only input leaks %.1f dB to the right, expected above -30", leak));
}

void Profile(CWalk& walk)
{
    if (!walk.FlipTo(true))
        return;
    if (!walk.Click("MainWindow", "AddProfile"))
        return;
    if (!walk.Click("Dialog_AddProFile", "AddProfileName"))
        return;
    if (!walk.UserDid(walk.m_user.Type("Night")))
        return;
    if (!walk.Click("Dialog_AddProFile", "AddProFileBtnYes"))
        return;
    const std::string base = walk.m_pc.DataFile("Profile/HeadPhone/Night");
    walk.Check(WaitUntil([&] { return fs::exists(base + ".profile") && fs::exists(base + ".cml"); }, kUiMs),
               base + ".profile and .cml do not both exist");
    walk.Check(walk.WaitState("HeadPhone_Night", "check", "1"), "HeadPhone_Night is not selected");
    // The document holds what the driver holds: the equaliser on with Dance's
    // gains, the virtualiser on.
    const std::string document(reinterpret_cast<const char*>(ReadBytes(base + ".profile").data()),
                               ReadBytes(base + ".profile").size());
    std::vector<std::pair<std::string, int>> kept = {{"Enable_EQ_GFX", 1}, {"Enable_TERVIK_HPSPK_LFX", 1}};
    for (int b = 0; b < 10; ++b)
        kept.push_back({"EQ_Slider" + std::to_string(b + 1), kDanceGains[b]});
    for (const auto& [key, value] : kept) {
        const std::string held = PropertyInDocument(document, key);
        walk.Check(held == std::to_string(value),
                   "Night.profile holds " + key + " = " + (held.empty() ? "nothing" : held) + ", expected " +
                       std::to_string(value));
    }
}

void Change(CWalk& walk)
{
    if (!walk.FlipTo(false))
        return;
    if (!walk.OpenPage("HeadPhoneEQ"))
        return;
    if (!walk.Click("MainWindow", "BtnRock"))
        return;
    walk.CheckSliders(kRockGains, "Rock's row");
    walk.CheckHiveGains(kRockGains);
    if (!walk.OpenPage("HeadPhoneZorvelSurroundHeadPhone"))
        return;
    if (!walk.Click("MainWindow", "BtnEnableZorvelSurroundHeadPhone"))
        return;
    walk.CheckDriver("Enable_TERVIK_HPSPK_LFX", "0");
    // With the virtualiser off the wire is the equaliser's alone again.
    Wire rock;
    if (walk.Play("rock", false, &rock))
        walk.CheckEqOnWire(rock, kRockGains, "Rock");
    if (!walk.FlipTo(true))
        return;
    walk.Check(walk.WaitState("UserDefine$", "check", "1"), "UserDefine$ is not selected after the change");
}

void Reapply(CWalk& walk)
{
    if (!walk.Click("MainWindow", "HeadPhone_Night"))
        return;
    walk.Check(walk.WaitState("HeadPhone_Night", "check", "1"), "HeadPhone_Night is not selected after the reapply");
    walk.CheckDriver("Enable_EQ_GFX", "1");
    walk.CheckDriver("Enable_TERVIK_HPSPK_LFX", "1");
    walk.CheckHiveGains(kDanceGains);
    Wire wire;
    if (!walk.Play("reapplied", false, &wire, kSettlingNoiseFrames))
        return;
    for (double f : {250.0, 4000.0}) {
        const double now = wire.Band(0, f), then = walk.m_afterSurround.Band(0, f);
        walk.Measured(Format("at %.0f Hz %+.2f dB from the surround step", f, now - then));
        walk.Check(std::fabs(now - then) <= kToleranceDb,
                   Format("after the reapply the wire at %.0f Hz is %.2f dB from the surround step's, at most %.1f", f,
                          now - then, kToleranceDb));
    }
}

// The button lit while the test runs, each speaker's picture lit during
// its tone, the wire holding a burst on the left alone, then on the right
// alone, and everything cleared after the last tone. The test tones are
// played through the endpoint like any sound, so the headphone virtualiser
// the reapply put back on would carry each to both ears: the user switches
// it off on its page first.
void SpeakerTest(CWalk& walk)
{
    if (!walk.FlipTo(false) || !walk.OpenPage("HeadPhoneZorvelSurroundHeadPhone"))
        return;
    if (!walk.Require(walk.WaitState("BtnEnableZorvelSurroundHeadPhone", "check", "1"),
                      "the virtualiser's switch is not on after the reapply") ||
        !walk.Click("MainWindow", "BtnEnableZorvelSurroundHeadPhone"))
        return;
    walk.CheckDriver("Enable_TERVIK_HPSPK_LFX", "0");
    if (!walk.OpenPage("HeadPhoneSetting"))
        return;
    const std::string wirePath = walk.m_options.out + "/wire-speaker-test.wav";
    if (!walk.Require(walk.m_pc.RecordWire(wirePath), "the service does not record the wire"))
        return;
    if (!walk.Click("MainWindow", "BtnSpeakerTest"))
        return;
    // Each picture is taken between two looks that find the button and the
    // speaker's picture lit, so it shows them lit.
    for (const char* picture : {"ImgLF", "ImgRF"}) {
        auto lit = [&] { return walk.StateOf("BtnSpeakerTest", "check") == "1" && walk.StateOf(picture, "check") == "1"; };
        const std::string shot = walk.m_options.out + "/07-speaker-test-" + picture + ".png";
        const bool during = WaitUntil([&] { return lit() && walk.m_user.Shot(shot) && lit(); }, kUiMs);
        walk.Check(during, std::string("no picture with BtnSpeakerTest and ") + picture + " lit during its tone (button " +
                               walk.StateOf("BtnSpeakerTest", "check") + ", picture " + walk.StateOf(picture, "check") + ")");
    }
    const bool cleared = WaitUntil(
        [&] {
            return walk.StateOf("BtnSpeakerTest", "check") == "0" && walk.StateOf("ImgLF", "check") != "1" &&
                   walk.StateOf("ImgRF", "check") != "1";
        },
        30000);
    walk.Check(cleared, "the button or a speaker picture is still lit 30 s after the start");
    walk.m_pc.RecordWire("");
    kx::ksclient::WavData data;
    if (!walk.Require(NT_SUCCESS(kx::ksclient::ReadWavFile(wirePath, &data)), "no wire recording " + wirePath))
        return;
    const std::vector<SHORT> frames = kx::test::SamplesOf(data);
    // Each test sound speaks the channel's name, then plays noise: its pauses (up to a second
    // between the word and the noise) stay in its burst.
    const auto bursts =
        kx::test::ToneBursts(frames, data.format.Format.nChannels, data.format.Format.nSamplesPerSec, 0.01, 1500);
    std::string seen;
    for (const kx::test::ToneBurst& b : bursts)
        seen += Format(" channel %.0f at %.2f s", b.channel, b.start / double(data.format.Format.nSamplesPerSec)) +
                (b.othersDb < -300 ? std::string(" (others silent)") : Format(" (others %.0f dB)", b.othersDb));
    walk.Measured("bursts:" + seen);
    const bool leftThenRight = bursts.size() == 2 && bursts[0].channel == 0 && bursts[1].channel == 1 &&
                               bursts[0].othersDb < kAloneDb && bursts[1].othersDb < kAloneDb;
    walk.Check(leftThenRight, "the wire holds bursts:" + (seen.empty() ? std::string(" none") : seen) +
                                  Format("; expected the left alone, then the right alone (others below %.0f dB)", kAloneDb));
}

// The window and the icon go with the headset; with it back the icon
// returns, the restored window shows the page it showed with the driver's
// values, picture for picture, and the wire measures as before the unplug.
void Replug(CWalk& walk)
{
    Wire before, after;
    if (!walk.Play("before-unplug", false, &before))
        return;
    const std::string shown = walk.m_options.out + "/08-replug-before-unplug.png";
    if (!walk.UserDid(walk.m_user.Shot(shown)))
        return;
    if (!walk.Require(walk.m_pc.Sim({"unplug", "0"}).exitCode == 0, "kelvanex-sim unplug 0 failed"))
        return;
    const bool hidden = WaitUntil([&] { return !walk.m_user.WindowVisible("MainWindow"); }, kUiMs);
    walk.Check(hidden, "the main window is still shown after the unplug");
    const bool iconGone = WaitUntil([&] { return walk.m_user.TrayIcons() == 0; }, kUiMs);
    walk.Check(iconGone, "the tray icon is still there after the unplug");
    if (!walk.Require(walk.m_pc.Sim({"plug", "0"}).exitCode == 0, "kelvanex-sim plug 0 failed"))
        return;
    const bool iconBack = WaitUntil([&] { return walk.m_user.TrayIcons() == 1; }, kUiMs);
    if (!walk.Require(iconBack, "no tray icon after the replug") ||
        !walk.Require(walk.m_user.Ask("tray double") == "ok", "cannot double-click the tray icon"))
        return;
    const bool restored = WaitUntil([&] { return walk.m_user.WindowVisible("MainWindow"); }, kUiMs);
    if (!walk.Require(restored, "the main window did not come back after the replug"))
        return;
    walk.CheckDriver("Enable_EQ_GFX", "1");
    walk.CheckDriver("Enable_TERVIK_HPSPK_LFX", "0");
    walk.CheckPictureSettles(shown, walk.m_options.out + "/08-replug-restored.png", "after the replug",
                             "before the unplug");
    if (!walk.Play("after-replug", false, &after))
        return;
    for (double f : {250.0, 4000.0}) {
        const double moved = after.Band(0, f) - before.Band(0, f);
        walk.Measured(Format("at %.0f Hz %+.2f dB from before the unplug", f, moved));
        walk.Check(std::fabs(moved) <= kToleranceDb,
                   Format("after the replug the wire at %.0f Hz moved %.2f dB from before the unplug, at most %.1f", f,
                          moved, kToleranceDb));
    }
}

// Exit through the tray's menu; then serve and the panel again on the same
// folders: the page setting.ini names comes back as it was, picture for
// picture.
void Restart(CWalk& walk)
{
    const std::string before = walk.m_options.out + "/09-restart-before-exit.png";
    if (!walk.UserDid(walk.m_user.Shot(before)) ||
        !walk.Require(walk.m_user.Ask("tray right") == "ok", "cannot right-click the tray icon") ||
        !walk.Click("menu", "AppClose"))
        return;
    std::string error;
    const bool exited = walk.m_pc.WaitPanelExit(kPanelStartMs, &error);
    walk.Check(exited, error);
    walk.m_user.Disconnect();
    std::ifstream settings(walk.m_pc.DataFile("setting.ini"));
    std::string line, last;
    while (std::getline(settings, line))
        if (line.rfind("LastAPOName=", 0) == 0)
            last = line.substr(12, line.find_last_not_of("\r") - 11);
    if (!walk.Require(!last.empty(), "setting.ini names no LastAPOName"))
        return;
    walk.m_pc.StopServe();
    if (!walk.Require(walk.m_pc.StartServe(&error), error) ||
        !walk.Require(walk.m_pc.StartPanel(walk.m_options.display, &error), error) ||
        !walk.UserDid(walk.m_user.Connect(walk.m_pc.TestSocket(), kPanelStartMs)))
        return;
    const bool shown = WaitUntil([&] { return walk.m_user.WindowVisible("MainWindow"); }, kPanelStartMs);
    if (!walk.Require(shown, "the main window did not appear after the restart"))
        return;
    const bool page = WaitUntil([&] { return walk.m_user.State("MainWindow", last, "visible") == "1"; }, kUiMs);
    walk.Check(page, "the page " + last + " that LastAPOName names is not shown after the restart");
    walk.CheckPictureSettles(before, walk.m_options.out + "/09-restart-after-start.png", "after the restart",
                             "before the exit");
}

// The title bar's noise filter on the microphone, which has no noise
// canceller: the driver refuses the switch-on, the switch shows off and no
// "Noise cancelling is on" box claims otherwise.
void NoiseFilter(CWalk& walk)
{
    const CommandResult before = walk.m_pc.Sim({"get", "--server", "--endpoint", kMicEndpoint, "Enable_ENC_LFX"});
    if (!walk.Require(before.exitCode != 0, "the microphone answers Enable_ENC_LFX (" + before.out +
                                                "): this step expects a headset without a noise canceller"))
        return;
    if (!walk.Click("MainWindow", "EnableENC"))
        return;
    // The answers come from the windows' thread: the click was handled before them.
    const bool prompted = WaitUntil([&] { return walk.m_user.WindowVisible("Dialog_ENCPromptMsg"); }, 3000);
    walk.Check(!prompted, "the noise-cancelling prompt came after a refused switch-on");
    walk.Check(walk.StateOf("EnableENC", "check") == "0",
               "EnableENC reads " + walk.StateOf("EnableENC", "check") + " after a refused switch-on, expected 0");
    const CommandResult after = walk.m_pc.Sim({"get", "--server", "--endpoint", kMicEndpoint, "Enable_ENC_LFX"});
    walk.Check(after.exitCode != 0, "the microphone took the noise filter: " + after.out);
}

struct Step {
    const char* name;
    void (*run)(CWalk&);
};
const Step kSteps[] = {
    {"start", Start},       {"equaliser", Equaliser}, {"surround", Surround},
    {"profile", Profile},   {"change", Change},       {"reapply", Reapply},
    {"speaker-test", SpeakerTest}, {"replug", Replug}, {"restart", Restart},
    {"noise-filter", NoiseFilter},
};

// After each step: its picture, and with a display the X window compared with the desktop.
void TakePicture(CWalk& walk, size_t index, StepReport& report)
{
    char name[64];
    std::snprintf(name, sizeof name, "/%02zu-%s.png", index + 1, report.name.c_str());
    report.picture = walk.m_options.out + name;
    if (!walk.m_pc.PanelRunning())
        return;
    if (!walk.m_user.Shot(report.picture))
        report.failures.push_back("no picture: " + walk.m_user.LastError());
    if (walk.m_options.display) {
        const std::string compared = walk.m_user.Ask("compare 256");
        if (compared != "ok 0")
            report.failures.push_back("the X window differs from the composed desktop: " + compared);
    }
}

}  // namespace

std::vector<std::string> WalkStepNames()
{
    std::vector<std::string> names;
    for (const Step& step : kSteps)
        names.push_back(step.name);
    return names;
}

std::vector<StepReport> RunWalkThrough(const WalkOptions& options)
{
    std::vector<StepReport> reports;
    for (const Step& step : kSteps)
        reports.push_back({step.name});
    CWalk walk(options);
    for (size_t i = 0; i < std::size(kSteps); ++i) {
        StepReport& report = reports[i];
        walk.m_report = &report;
        report.ran = true;
        const auto started = std::chrono::steady_clock::now();
        kSteps[i].run(walk);
        TakePicture(walk, i, report);
        report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        report.passed = report.failures.empty();
        std::cout << (report.passed ? "PASS " : "FAIL ") << report.name << Format(" (%.1f s) -> ", report.seconds)
                  << report.picture << "\n";
        for (const std::string& measure : report.measured)
            std::cout << "     = " << measure << "\n";
        for (const std::string& failure : report.failures)
            std::cout << "     " << failure << "\n";
        std::cout.flush();
        if ((!report.passed && !options.keepGoing) || report.name == options.through)
            break;
        if (options.stepByStep) {
            std::cout << "Enter for the next step..." << std::flush;
            std::string ignored;
            std::getline(std::cin, ignored);
        }
    }
    return reports;
}

}  // namespace kx::acceptance
