// Every property name through the configuration library's exports, as the
// panel calls them, against a served PC with the stereo, tone-control and
// surround headsets: each one the driver or the service serves is written
// and read back, and read back again after the service restarts; the
// effect objects the devices do not have are refused (while their
// capability bit is clear), values and nodes that are not there are
// missing, and bad names, extras and values are bad arguments.
#include "support/ServeHarness.h"

#include "base/wstring.h"
#include "ks/private_sets.h"
#include "simlink/Wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

using kx::test::GetText;
using kx::test::OrvancfgLibrary;

constexpr int kOk = 0;
constexpr int kBadArgument = static_cast<int>(0x80070057u);
// "Not found" as an HRESULT: the name is known, but this endpoint has no such node, channel or
// stored value.
constexpr int kNoValue = static_cast<int>(0x80070490u);
// The Windows error "device not connected" as an HRESULT, which an unplugged endpoint gives.
constexpr int kNotActive = static_cast<int>(0x8007048Fu);
// E_FAIL, the answer for effect objects that the device does not offer and for switching on an
// encoder it does not support.
constexpr int kRefused = static_cast<int>(0x80004005u);

// The endpoints of the three headsets, in the service's order.
enum Endpoint { kHeadphones, kStereoMic, kToneSpeaker, kSurroundSpeaker, kArrayMic, kEndpointCount };

// Selects the setter that Write uses. None marks a row that is only read; its setResult is then
// not looked at.
enum class Writes { None, Integer, Float, Record };

// One property on one endpoint: a write, the result it must give, and the read that follows. Both
// results are listed because they can differ: a write of an illegal value fails while the read
// still succeeds with the old one.
struct Row {
    Endpoint endpoint;
    const char16_t* name;
    Writes write;
    double value;                  // what is written (a Record row: rate, bits, channels in `record`)
    // Passed unchanged to both the write and the read. For volumes it is the channel, with -1 for
    // the loudest; for the default device it is the role; the computed names take their inputs
    // here.
    std::vector<int32_t> extra;
    int setResult;                 // of the write (when there is one)
    int getResult;
    const char* answer;            // the read's text when it succeeds (nullptr: what was written)
    // The default lets rows without a record leave it out. A Record row is sent as these integers
    // back to back.
    std::vector<int32_t> record = {};
};

// The effect objects' names, each with the capability bit that offers its
// object (word, mask). While the bit is clear the driver refuses them;
// once the object is there they keep what is written.
struct ObjectRow {
    Endpoint endpoint;
    const char16_t* name;
    // Written as an integer and expected back as decimal text, so 0x33 has to read as "51".
    int32_t value;
    // Index into the eight words that Capabilities returns; the table uses 0 and 4.
    int capabilityWord;
    // One set bit is enough. For 0x60 that means that either of its two bits offers the object.
    uint32_t capabilityMask;
};

// Rows run from top to bottom against one service, so their order counts. A later row may refuse a
// value, but it must not successfully change what an earlier row reads: the earlier answer is
// compared again after the restart. Volume 30 for headphone channel 0 comes after -12 and is
// refused, so both rows have to read the same.
const std::vector<Row>& ServedRows()
{
    // Built on the first call and kept for the whole run, so the caller may hold the reference
    // while it restarts the service.
    static const std::vector<Row> rows = {
        // Topology nodes.
        {kHeadphones, u"VolumeControl", Writes::Float, -12, {0}, kOk, kOk, nullptr},
        {kHeadphones, u"VolumeControl", Writes::Float, -20, {1}, kOk, kOk, nullptr},
        {kToneSpeaker, u"VolumeControl", Writes::Float, -9, {-1}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"VolumeControl", Writes::Float, -7, {1}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"VolumeScalarControl", Writes::Float, 0.75, {0}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"VolumeControl", Writes::Float, -7, {7}, kNoValue, kNoValue, nullptr},
        {kArrayMic, u"VolumeControl", Writes::Float, 6, {0}, kOk, kOk, nullptr},
        {kHeadphones, u"MuteControl", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kStereoMic, u"MuteControl", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kToneSpeaker, u"HWEQBassControl", Writes::Float, 3, {}, kOk, kOk, nullptr},
        {kToneSpeaker, u"HWEQTrebleControl", Writes::Float, -2, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"OutputTerminalTypeControl", Writes::None, 0, {0}, kOk, kOk, "1"},
        {kSurroundSpeaker, u"OutputTerminalTypeControl", Writes::None, 0, {2}, kOk, kOk, "3"},
        // The wave miniport's own ids.
        {kHeadphones, u"DevSampleRateControl", Writes::Integer, 48000, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"DevBitDepthControl", Writes::Integer, 24, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"DevSampleRateControl", Writes::Integer, 96000, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"DevChannelNumControl", Writes::Integer, 8, {}, kOk, kOk, nullptr},
        {kArrayMic, u"DevFormatControl", Writes::Record, 0, {}, kOk, kOk, "96000,24,2", {96000, 24, 2}},
        {kToneSpeaker, u"DevFormatControl", Writes::Record, 0, {}, kBadArgument, kOk, nullptr, {44100, 16, 2}},
        {kSurroundSpeaker, u"Enable_Channel_COPY_LFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"Enable_SwapLfeCn_LFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"Enable_SwapSrBk_LFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"Enable_RFX_GFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"RFX_ENVIRONMENT", Writes::Integer, 7, {}, kOk, kOk, nullptr},
        {kHeadphones, u"RFX_ROOMSIZE", Writes::Integer, 2, {}, kOk, kOk, nullptr},
        {kHeadphones, u"IsSupportFormat", Writes::None, 0, {0x00100002, 48000}, kOk, kOk, "1"},
        {kHeadphones, u"IsSupportFormat", Writes::None, 0, {0x00100008, 48000}, kOk, kOk, "0"},
        {kSurroundSpeaker, u"IsSupportFormat", Writes::None, 0, {0x00200008, 192000}, kOk, kOk, "1"},
        // The service's store.
        {kHeadphones, u"Enable_SURRSENS_LFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"Enable_SURRSENS_USEHP", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"SURRSENS_CONTENTTYPE", Writes::Integer, 2, {}, kOk, kOk, nullptr},
        {kHeadphones, u"SURRSENS_EXPFACTOR", Writes::Integer, 9, {}, kOk, kOk, nullptr},
        {kHeadphones, u"SURRSENS_SPEAKERANGLE", Writes::Integer, 30, {}, kOk, kOk, nullptr},
        {kHeadphones, u"SURRSENS_MIXLFE", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"ENABLE_SURRSENS_DIALOGCLARITY", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"SURRSENS_DIALOGCLARITY_GAIN", Writes::Integer, 12, {}, kOk, kOk, nullptr},
        {kStereoMic, u"Enable_AEC_LFX", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"GFSControl", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kSurroundSpeaker, u"EXControl", Writes::Integer, 1, {}, kOk, kOk, nullptr},
        {kHeadphones, u"DolbyDigitalLiveControl", Writes::Integer, 0, {}, kOk, kOk, nullptr},
        {kHeadphones, u"DTSInteractiveControl", Writes::Integer, 0, {}, kOk, kOk, nullptr},
        // Computed.
        {kToneSpeaker, u"DefaultDeviceControl", Writes::Integer, 1, {1}, kOk, kOk, nullptr},
        {kArrayMic, u"DefaultDeviceControl", Writes::Integer, 1, {2}, kOk, kOk, nullptr},
        {kHeadphones, u"GetSpeakerShiftVolumeLevel", Writes::None, 0, {28, 30}, kOk, kOk, "-4"},
        {kHeadphones, u"GetSpeakerShiftVolumeLevel", Writes::None, 0, {28, 19}, kOk, kOk, "4"},
        {kHeadphones, u"GetSpeakerShiftVolumeLevel", Writes::None, 0, {28, 50}, kOk, kOk, "-13"},
        {kHeadphones, u"GetSpeakerShiftDistanceByDB", Writes::None, 0, {28, -4}, kOk, kOk, "30"},
        {kHeadphones, u"GetSpeakerShiftDistanceByDB", Writes::None, 0, {28, 40}, kOk, kOk, "19"},
        {kHeadphones, u"IsSupportDolbyDigitalLive", Writes::None, 0, {}, kOk, kOk, "0"},
        {kHeadphones, u"IsSupportDTSInteractive", Writes::None, 0, {}, kOk, kOk, "0"},
        {kHeadphones, u"GetDeviceID", Writes::None, 0, {}, kOk, kOk, "usb\\vid_3a11&pid_1001\\kx0001"},
        {kSurroundSpeaker, u"GetDeviceID", Writes::None, 0, {}, kOk, kOk, "usb\\vid_3a11&pid_2001\\kx0002"},
        {kToneSpeaker, u"GetAudioCodecName", Writes::None, 0, {}, kOk, kOk, "KX Tone Control Speaker"},
        {kHeadphones, u"GetFirmwareVer", Writes::None, 0, {}, kOk, kOk, "1.00"},
        {kHeadphones, u"GetDriverVer", Writes::None, 0, {}, kOk, kOk, "1.0.34.0"},
        {kStereoMic, u"GetDeviceFriendlyName", Writes::None, 0, {}, kOk, kOk, "Microphone (KX Stereo Headset)"},
        // Not there.
        {kHeadphones, u"AGCControl", Writes::Integer, 1, {}, kNoValue, kNoValue, nullptr},
        {kStereoMic, u"BoostControl", Writes::Float, 10, {0}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"HPAmplifierControl", Writes::Integer, -3, {0}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"DeviceSpecificControl", Writes::Integer, 1, {0}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"AAVolumeControl", Writes::Float, -3, {0}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"AAMuteControl", Writes::Integer, 1, {}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"HWEQBassControl", Writes::Float, 1, {}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"OutputTerminalTypeControl", Writes::Integer, 2, {0}, kNoValue, kNoValue, nullptr},
        {kHeadphones, u"VolumeControl", Writes::Float, -6, {2}, kNoValue, kNoValue, nullptr},
        {kStereoMic, u"VolumeControl", Writes::Float, 0, {1}, kNoValue, kNoValue, nullptr},
        {kToneSpeaker, u"GFSControl", Writes::None, 0, {}, kOk, kNoValue, nullptr},
        // Bad arguments.
        {kHeadphones, u"NoSuchProperty", Writes::Integer, 1, {}, kBadArgument, kBadArgument, nullptr},
        {kHeadphones, u"volumecontrol", Writes::Float, 1, {0}, kBadArgument, kBadArgument, nullptr},
        {kHeadphones, u"VolumeControl", Writes::Float, -6, {8}, kBadArgument, kBadArgument, nullptr},
        {kHeadphones, u"VolumeControl", Writes::Float, 30, {0}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"VolumeScalarControl", Writes::Float, 1.5, {0}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"RFX_ENVIRONMENT", Writes::Integer, 28, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"RFX_ROOMSIZE", Writes::Integer, 3, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"MuteControl", Writes::Integer, 2, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"GetDeviceID", Writes::Integer, 1, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"DefaultDeviceControl", Writes::Integer, 1, {3}, kBadArgument, kBadArgument, nullptr},
        {kHeadphones, u"GetSpeakerShiftVolumeLevel", Writes::None, 0, {27, 30}, kOk, kBadArgument, nullptr},
        {kHeadphones, u"GetSpeakerShiftVolumeLevel", Writes::None, 0, {28, 51}, kOk, kBadArgument, nullptr},
        {kHeadphones, u"DevSampleRateControl", Writes::Integer, 12345, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"DevChannelNumControl", Writes::Integer, 8, {}, kBadArgument, kOk, nullptr},
        {kHeadphones, u"DolbyDigitalLiveControl", Writes::Integer, 1, {}, kRefused, kOk, nullptr},
    };
    return rows;
}

// Word 0 is the effect word, word 4 the decoder word.
const std::vector<ObjectRow>& ObjectRows()
{
    static const std::vector<ObjectRow> rows = {
        {kHeadphones, u"Enable_EQ_GFX", 1, 0, 0x4},
        {kHeadphones, u"EQ_Slider1", 6, 0, 0x4},
        {kHeadphones, u"EQ_Slider10", -4, 0, 0x4},
        {kHeadphones, u"Enable_SMART_VOLUME_GFX", 1, 0, 0x10},
        {kHeadphones, u"Enable_DHV2_LFX", 1, 4, 0x1},
        {kSurroundSpeaker, u"Enable_BM_GFX", 1, 0, 0x8},
        {kSurroundSpeaker, u"BM_Slider_Frequency", 80, 0, 0x8},
        {kSurroundSpeaker, u"BM_Slider_BassLevel", 15, 0, 0x8},
        {kSurroundSpeaker, u"BM_LargeSpeaker", 0x33, 0, 0x8},
        {kSurroundSpeaker, u"Enable_SS_LFX", 1, 0, 0x1},
        {kSurroundSpeaker, u"SS_C_ANGLE", 10, 0, 0x1},
        {kSurroundSpeaker, u"SS_LF_DIST", 40, 0, 0x1},
        {kSurroundSpeaker, u"SS_RS_ANGLE", 95, 0, 0x1},
        {kSurroundSpeaker, u"SS_LFE_DIST", 25, 0, 0x1},
        {kHeadphones, u"Enable_DHDVS_LFX", 1, 4, 0x4},
        {kHeadphones, u"DHDVS_USEDH", 1, 4, 0x4},
        {kHeadphones, u"DH_Mode", 2, 4, 0x4},
        {kHeadphones, u"DVS_Mode", 1, 4, 0x4},
        {kSurroundSpeaker, u"Enable_PLIIX_LFX", 1, 4, 0x8},
        {kSurroundSpeaker, u"PLIIX_MODE", 1, 4, 0x8},
        {kSurroundSpeaker, u"PLIIX_SLIDER_DIMENSION", 5, 4, 0x8},
        {kSurroundSpeaker, u"PLIIX_SLIDER_CENTERWIDTH", 4, 4, 0x8},
        {kSurroundSpeaker, u"PLIIX_PANORAMA", 1, 4, 0x8},
        {kSurroundSpeaker, u"Enable_NEOPC_LFX", 1, 4, 0x40},
        {kSurroundSpeaker, u"NEOPC_MODE", 1, 4, 0x40},
        {kSurroundSpeaker, u"NEOPC_SLIDER_CENTERGAIN", 3, 4, 0x40},
        {kSurroundSpeaker, u"NEOPC_SLIDER_DIMENSION", 9, 4, 0x40},
        {kHeadphones, u"Enable_TERVIK_HPSPK_LFX", 1, 0, 0x60},
        {kHeadphones, u"TERVIK_HPSPK_USEHP", 1, 0, 0x60},
        {kHeadphones, u"TERVIK_HPSPK_ROOMSIZE", 2, 0, 0x60},
        {kHeadphones, u"TERVIK_HPSPK_SPKANGLE", 3, 0, 0x60},
        {kHeadphones, u"TERVIK_HPSPK_SFX", 2, 0, 0x60},
        {kHeadphones, u"TERVIK_HPSPK_MODE", 1, 0, 0x60},
        {kHeadphones, u"Enable_KEYSHIFT_GFX", 1, 0, 0x2000},
        {kHeadphones, u"KEYSHIFT_LEVEL", -3, 0, 0x2000},
        {kHeadphones, u"Enable_VOCALCANCEL_GFX", 1, 0, 0x4000},
        {kHeadphones, u"VOCALCANCEL_LEVEL", 40, 0, 0x4000},
        {kStereoMic, u"Enable_MICECHO", 1, 0, 0x8000},
        {kStereoMic, u"MICECHO_Level", -6, 0, 0x8000},
        {kStereoMic, u"Enable_MAGICVOICE", 1, 0, 0x20000},
        {kStereoMic, u"MagicVoice_Selection", 2, 0, 0x20000},
        {kArrayMic, u"Enable_ENC_LFX", 1, 0, 0x1000},
        {kArrayMic, u"Enable_MICARRAY_LFX", 1, 0, 0x400},
        {kArrayMic, u"Enable_NOISEREDUCTION_LFX", 1, 0, 0x200},
        {kHeadphones, u"Enable_VOICECLARITY_LFX", 1, 0, 0x40000},
        {kHeadphones, u"VOICECLARITY_LEVEL", 6, 0, 0x40000},
        {kHeadphones, u"VOICECLARITY_NOISESUPP_LEVEL", 2, 0, 0x40000},
        {kHeadphones, u"Enable_VIRTUALBASS_LFX", 1, 0, 0x80000},
        {kHeadphones, u"VIRTUALBASS_Mode", 1, 0, 0x80000},
        {kHeadphones, u"VIRTUALBASS_Level", 8, 0, 0x80000},
        {kHeadphones, u"VIRTUALBASS_CutOffFrequency", 150, 0, 0x80000},
        {kHeadphones, u"Enable_ADAPTIVEVOLUME_GFX", 1, 0, 0x100000},
        {kHeadphones, u"ADAPTIVEVOLUME_MODE", 1, 0, 0x100000},
        {kHeadphones, u"ADAPTIVEVOLUME_LEVEL", 60, 0, 0x100000},
        {kHeadphones, u"Enable_AUDIOBRILLIANT_LFX", 1, 0, 0x200000},
        {kHeadphones, u"AUDIOBRILLIANT_LEVEL", 5, 0, 0x200000},
    };
    return rows;
}

// The default stream format drops a needless fraction: -12 gives "-12" and 0.75 gives "0.75". It
// keeps six significant digits, which covers 96000; a value of a million or more would turn into
// exponent form and match no integer answer.
std::string Written(const Row& row)
{
    std::ostringstream text;
    text << row.value;
    return text.str();
}

// Names a row in failure messages, for instance "VolumeControl on endpoint 0 extra {0,}", because
// many rows differ only in the endpoint or the channel.
std::string Describe(const char16_t* name, Endpoint endpoint, const std::vector<int32_t>& extra)
{
    std::string text = kx::WideToUtf8(name) + " on endpoint " + std::to_string(endpoint) + " extra {";
    for (int32_t e : extra)
        text += std::to_string(e) + ",";
    return text + "}";
}

// Floats compare within half a step of the coarsest device control (1 dB).
bool SameAnswer(const Row& row, const std::string& got, const std::string& wanted)
{
    // Only values written as floats get a tolerance. Integers, records and fixed answers have to
    // match to the letter.
    if (row.write != Writes::Float)
        return got == wanted;
    char* end = nullptr;
    const double g = std::strtod(got.c_str(), &end);
    // Accepts a difference below 0.02 in the property's own unit: for a wanted -12, "-11.99"
    // passes and "-11.5" does not. An empty text is refused first because strtod would read it as
    // 0, and the check on end refuses text with anything after the number.
    return !got.empty() && *end == 0 && std::fabs(g - std::strtod(wanted.c_str(), nullptr)) < 0.02;
}

class ServedProperties : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_serve = new kx::test::ServeHarness("properties");
        // The order of the headsets decides the order of the endpoints, and with it the indexes
        // that ReadKeys uses.
        ASSERT_TRUE(s_serve->Start({"stereo_headset_uac1", "tone_control_uac1", "surround_headset_uac2"}));
        ASSERT_EQ(OrvancfgLibrary().ConfLibInitWithGUID(&GUID_TDEnumPrivateInterface), 0);
        // Registered for the unplug test, which has to know when the library has learned of a
        // replug.
        ASSERT_EQ(OrvancfgLibrary().RegisterCallbackFunction(kx::test::EventLog::Callback, &s_events), 0);
    }
    static void TearDownTestSuite()
    {
        OrvancfgLibrary().ConfLibUnInit();
        EXPECT_EQ(s_serve->Stop(), 0) << "serve did not end cleanly";
        delete s_serve;
    }
    void SetUp() override { ReadKeys(); }

    // Sorts the listed keys into the slots of the Endpoint enum. The tests call it again after a
    // restart, so that they work with the keys the new service hands out. An ASSERT here leaves
    // only this method; the calling test goes on.
    void ReadKeys()
    {
        kx::test::EndpointKeys keys;
        ASSERT_TRUE(kx::test::ReadEndpoints(&keys));
        ASSERT_EQ(keys.render.size(), 3u);
        // Three headsets but two capture endpoints: the tone-control one has only a speaker. So
        // capture[1] belongs to the third headset.
        ASSERT_EQ(keys.capture.size(), 2u);
        m_keys[kHeadphones] = keys.render[0];
        m_keys[kToneSpeaker] = keys.render[1];
        m_keys[kSurroundSpeaker] = keys.render[2];
        m_keys[kStereoMic] = keys.capture[0];
        m_keys[kArrayMic] = keys.capture[1];
        // Guards the mapping itself: if the listing order changed, these types would fail here,
        // before many property rows fail for no clear reason.
        EXPECT_EQ(m_keys[kHeadphones].type, 7);
        EXPECT_EQ(m_keys[kToneSpeaker].type, 1);
        EXPECT_EQ(m_keys[kStereoMic].type, 2);
    }

    // The capability words of an endpoint, from GetSupportFeature.
    std::vector<uint32_t> Capabilities(Endpoint e)
    {
        // The words arrive as one text with commas between them and are split at each comma.
        std::string text;
        EXPECT_EQ(GetText(m_keys[e], u"GetSupportFeature", &text), kOk);
        std::vector<uint32_t> words;
        std::stringstream in(text);
        std::string word;
        // The words are read as signed numbers and cast to 32 bits, which keeps a word with the
        // top bit set whole: "-1" becomes 0xFFFFFFFF. stol throws on text that is not a number,
        // and gtest reports that as a failure.
        while (std::getline(in, word, ','))
            words.push_back(static_cast<uint32_t>(std::stol(word)));
        EXPECT_EQ(words.size(), 8u) << text;
        // After a wrong count the vector still gets eight entries, missing ones as 0, so the
        // lookups by capability word stay within bounds.
        words.resize(8);
        return words;
    }

    // Sends the row's value through the setter for its kind and returns the library's result,
    // which the caller compares with setResult.
    int Write(const Row& row)
    {
        const OrvancfgDeviceKey& key = m_keys[row.endpoint];
        switch (row.write) {
        case Writes::Integer:
            // A double holds each 32-bit integer exactly, so the cast loses nothing.
            return kx::test::SetInteger(key, row.name, static_cast<int32_t>(row.value), row.extra);
        case Writes::Float:
            return kx::test::SetFloat(key, row.name, static_cast<float>(row.value), row.extra);
        case Writes::Record:
            // The length is in bytes, four for each integer: the record 96000, 24, 2 goes out as
            // 12 bytes.
            return kx::test::SetBytes(key, row.name, row.record.data(), row.record.size() * 4, row.extra);
        default:
            return kOk;
        }
    }

    static kx::test::ServeHarness* s_serve;
    static kx::test::EventLog s_events;
    // Indexed by Endpoint. The enum's last entry, kEndpointCount, gives the size and has to stay
    // last.
    OrvancfgDeviceKey m_keys[kEndpointCount] = {};
};

kx::test::ServeHarness* ServedProperties::s_serve = nullptr;
kx::test::EventLog ServedProperties::s_events;

TEST_F(ServedProperties, EveryServedNameKeepsWhatIsWrittenAcrossARestart)
{
    std::map<size_t, std::string> kept;  // row -> the answer after its write
    const std::vector<Row>& rows = ServedRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const std::string what = Describe(row.name, row.endpoint, row.extra);
        // Read-only rows skip the write. The read below still runs, and for some of them it has to
        // fail.
        if (row.write != Writes::None) {
            EXPECT_EQ(Write(row), row.setResult) << "set " << what;
        }
        std::string text;
        EXPECT_EQ(GetText(m_keys[row.endpoint], row.name, &text, row.extra), row.getResult) << "get " << what;
        // A row that cannot be read has no answer to compare, so it is left out of the check after
        // the restart.
        if (row.getResult != kOk)
            continue;
        // A fixed answer wins over the written value. It is needed where the two differ in form,
        // as with the record that reads back as "96000,24,2".
        const std::string wanted = row.answer ? row.answer : Written(row);
        // After a refused write the wanted text would be the refused value, so only the result of
        // the read is checked. RFX_ENVIRONMENT 28 is refused after 7 was stored, for example, and
        // what the read gives is kept for the comparison below.
        if (row.setResult == kOk) {
            EXPECT_TRUE(SameAnswer(row, text, wanted)) << what << ": " << text << ", wanted " << wanted;
        }
        // Keeps the text that was really read, not the wanted one, because the check after the
        // restart has no tolerance.
        kept[i] = text;
    }
    ASSERT_TRUE(s_serve->Restart());
    // The old keys came from the service that has ended, so they are read again before use.
    ReadKeys();
    for (const auto& [i, text] : kept) {
        const Row& row = rows[i];
        std::string again;
        EXPECT_EQ(GetText(m_keys[row.endpoint], row.name, &again, row.extra), kOk) << Describe(row.name, row.endpoint, row.extra);
        // Compared letter by letter, floats too: a value that went through the saved state must
        // not come back even slightly rounded.
        EXPECT_EQ(again, text) << "after the restart: " << Describe(row.name, row.endpoint, row.extra);
    }
}

TEST_F(ServedProperties, EffectObjectsAreRefusedUntilTheDeviceOffersThem)
{
    std::vector<uint32_t> words[kEndpointCount];
    // Reads the words of all endpoints before the first write, so each row is judged by what the
    // devices offered at the start.
    for (int e = 0; e < kEndpointCount; ++e)
        words[e] = Capabilities(static_cast<Endpoint>(e));
    for (const ObjectRow& row : ObjectRows()) {
        const bool offered = (words[row.endpoint][row.capabilityWord] & row.capabilityMask) != 0;
        const std::string what = Describe(row.name, row.endpoint, {});
        // Writes even when the bit is clear: the refusal is what the test wants to see then. Write
        // and read both run before the branch, so they can be judged together.
        const int set = kx::test::SetInteger(m_keys[row.endpoint], row.name, row.value);
        std::string text;
        const int get = GetText(m_keys[row.endpoint], row.name, &text);
        // The result of the write decides for an offered object. If it is refused, the read has to
        // be refused as well; with any other result both have to succeed and the value has to come
        // back. A half-working object, such as one that takes writes but refuses reads, fails
        // either way.
        if (!offered || set == kRefused) {
            // Not offered, or offered by a module whose property object
            // is not part of the driver yet: refused both ways.
            EXPECT_EQ(set, kRefused) << "set " << what;
            EXPECT_EQ(get, kRefused) << "get " << what;
        } else {
            EXPECT_EQ(set, kOk) << "set " << what;
            EXPECT_EQ(get, kOk) << "get " << what;
            EXPECT_EQ(text, std::to_string(row.value)) << what;
        }
    }
}

TEST_F(ServedProperties, CapabilityWordsAndTheNamesThatReadThem)
{
    for (int e = 0; e < kEndpointCount; ++e) {
        const std::vector<uint32_t> words = Capabilities(static_cast<Endpoint>(e));
        std::string surround;
        ASSERT_EQ(GetText(m_keys[e], u"IsSupportZorvelSurround71", &surround), kOk);
        // Either bit of 0x60 in word 0 makes the answer "1". The same mask stands in the table of
        // effect objects, so the two have to stay in step.
        EXPECT_EQ(surround, (words[0] & 0x60) ? "1" : "0");
    }
    // The DirectX version answers for the all-zero key too.
    std::string directx;
    EXPECT_EQ(GetText(OrvancfgDeviceKey{}, u"GetDirectXVer", &directx), kOk);
    EXPECT_EQ(directx, "4.09.00.0904");
    std::string id;
    EXPECT_EQ(GetText(OrvancfgDeviceKey{}, u"GetDeviceID", &id), kNoValue);
}

TEST_F(ServedProperties, TheLoudestChannelMovesEveryChannelByOneStep)
{
    const OrvancfgDeviceKey& headphones = m_keys[kHeadphones];
    ASSERT_EQ(kx::test::SetFloat(headphones, u"VolumeControl", -10, {0}), kOk);
    // The channels now lie 6 dB apart, which makes it visible whether a later change moves both or
    // only one.
    ASSERT_EQ(kx::test::SetFloat(headphones, u"VolumeControl", -16, {1}), kOk);
    std::string loudest;
    // Channel -1 reads the loudest channel: the larger of -10 and -16.
    ASSERT_EQ(GetText(headphones, u"VolumeControl", &loudest, {-1}), kOk);
    EXPECT_EQ(loudest, "-10");
    // Raising the loudest channel from -10 to -4 is a step of 6 dB. The other channel takes the
    // same step, from -16 to -10, so the distance between them stays.
    ASSERT_EQ(kx::test::SetFloat(headphones, u"VolumeControl", -4, {-1}), kOk);
    std::string left, right;
    ASSERT_EQ(GetText(headphones, u"VolumeControl", &left, {0}), kOk);
    ASSERT_EQ(GetText(headphones, u"VolumeControl", &right, {1}), kOk);
    EXPECT_EQ(left + " " + right, "-4 -10");
    // A step past the top keeps the quieter channel in its place relative
    // to the range: both clamp at the maximum.
    ASSERT_EQ(kx::test::SetFloat(headphones, u"VolumeControl", 0, {-1}), kOk);
    ASSERT_EQ(GetText(headphones, u"VolumeControl", &right, {1}), kOk);
    // From -4 to 0 is a step of 4 dB, so the right channel goes from -10 to -6 and is still 6 dB
    // below the left.
    EXPECT_EQ(right, "-6");
}

// The hive file is replaced after every change: a service killed without
// a chance to save still comes back with what was written.
TEST_F(ServedProperties, WhatIsWrittenIsOnDiskAtOnce)
{
    // The three writes cover different kinds of state: a value in the service's store, a volume of
    // the driver and the choice of a default device.
    ASSERT_EQ(kx::test::SetInteger(m_keys[kSurroundSpeaker], u"GFSControl", 1), kOk);
    ASSERT_EQ(kx::test::SetFloat(m_keys[kToneSpeaker], u"VolumeControl", -21, {0}), kOk);
    ASSERT_EQ(kx::test::SetInteger(m_keys[kStereoMic], u"DefaultDeviceControl", 1, {1}), kOk);
    // The service gets no orderly stop here, unlike Restart in the test above, so nothing that is
    // saved only at the end would survive.
    ASSERT_TRUE(s_serve->KillAndRestart());
    ReadKeys();
    std::string gfs, volume, chosen;
    EXPECT_EQ(GetText(m_keys[kSurroundSpeaker], u"GFSControl", &gfs), kOk);
    EXPECT_EQ(GetText(m_keys[kToneSpeaker], u"VolumeControl", &volume, {0}), kOk);
    EXPECT_EQ(GetText(m_keys[kStereoMic], u"DefaultDeviceControl", &chosen, {1}), kOk);
    // One comparison for all three: a failure prints the whole text and shows which value was
    // lost.
    EXPECT_EQ(gfs + " " + volume + " " + chosen, "1 -21 1");
}

TEST_F(ServedProperties, AnUnpluggedEndpointAnswersOnlyItsIdentity)
{
    // A copy of the key from before the unplug. The test uses it to the end, so it also shows that
    // the key stays valid through unplug and replug.
    const OrvancfgDeviceKey mic = m_keys[kStereoMic];
    ASSERT_EQ(s_serve->Command("unplug 0").exitCode, 0);
    std::string text;
    // Reads of live controls and writes to the service's store get the same answer while the
    // headset is out.
    EXPECT_EQ(GetText(mic, u"MuteControl", &text), kNotActive);
    EXPECT_EQ(kx::test::SetInteger(mic, u"Enable_AEC_LFX", 0), kNotActive);
    // The names that describe the device still answer, with the same text as when it was plugged
    // in.
    EXPECT_EQ(GetText(mic, u"GetDeviceID", &text), kOk);
    EXPECT_EQ(text, "usb\\vid_3a11&pid_1001\\kx0001");
    EXPECT_EQ(GetText(mic, u"GetDeviceFriendlyName", &text), kOk);
    EXPECT_EQ(GetText(mic, u"GetSupportFeature", &text), kOk);
    // Has to come before the plug command; cleared afterwards, the arrival event could be lost and
    // the wait would fail.
    s_events.Clear();
    ASSERT_EQ(s_serve->Command("plug 0").exitCode, 0);
    // The library learns of the arrival from its event (another process
    // plugged the headset); until then its list holds the endpoint as
    // unplugged.
    EXPECT_TRUE(s_events.WaitFor([&](const kx::test::Event& e) {
        // Type and kind alone would also match the arrival of the headphones, which sit on the
        // same headset. Only the microphone's own event tells that its entry is up to date.
        return e.key.id == mic.id && e.type == kx::simlink::kEventDevice && e.kind == kx::simlink::kDeviceArrived;
    }));
    // The control that answered kNotActive above works again under the same key.
    EXPECT_EQ(GetText(mic, u"MuteControl", &text), kOk);
}

}  // namespace
