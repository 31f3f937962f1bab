/*
 * Checks the files beside the markup: profile documents, test sounds, the module list, the ASIO
 * device list and the tray icon. CheckProgramFiles runs one check after another; they share
 * nothing but the folder and the report, so their order decides just the order of the messages.
 * Profiles go through the program's profile parser and the control table's rules, the ASIO list
 * through the Windows profile functions, and the rest is examined as raw bytes from ReadBytes.
 */
#include "ControlTableRows.h"
#include "MarkupScan.h"

#include "base/wstring.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;
#include "markup/EndpointTables.h"
#include "markup/ProfileParser.h"
#include "win32/rpc.h"
#include "win32/sim.h"
#include "win32/windows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace mornvale::resources {
namespace {

std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }

// A path that cannot be mapped or opened gives an empty string, the same as an empty file. The
// callers need no separate test, because empty content fails their own: too few bytes, no module,
// no section.
std::string ReadBytes(const std::u16string& path)
{
    std::string host;
    if (!kx::win32::HostPathFor(path.c_str(), &host))
        return {};
    std::ifstream in(host, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ---- Profiles -----------------------------------------------------------------------------

class CDocumentLoad final : public IProfileParserListener {
public:
    // Gives back the reference that OnParsed took over. The nodes reached through Root() are
    // therefore to be used only while this object lives.
    ~CDocumentLoad()
    {
        if (m_Root)
            m_Root->Release();
    }
    IXmlObject* CreateNode(const WCHAR*) override { return new CXmlObject(); }
    // Keeps the pointer without an AddRef, so the single Release in the destructor matches it.
    void OnParsed(IXmlObject* root) override { m_Root = root; }
    void OnError(std::u16string message) override { m_Error = Utf8(message); }

    IXmlObject* Root() const { return m_Root; }
    const std::string& Error() const { return m_Error; }

private:
    IXmlObject* m_Root = nullptr;
    std::string m_Error;
};

// Callers treat an empty result as a missing attribute, whether it is absent or blank.
std::u16string Attribute(IXmlObject* node, const WCHAR* name)
{
    std::u16string value;
    node->FindAttribute(name, &value);
    return value;
}

// The endpoint names a profile's effects begin with, by endpoint kind.
const char16_t* EndpointNameOfKind(const std::u16string& kind, const std::u16string& flow)
{
    struct Row {
        LONG type;
        const char16_t* name;
    };
    // Second half of a two-step lookup: EndpointKindTable turns kind and data flow into a type
    // number, and this table turns the number into the name that effects begin with, so type 7
    // gives HeadPhone. A type without a row here ends in null, which the caller reports as no
    // endpoint kind.
    static constexpr Row kNames[] = {{1, u"Speaker"},   {2, u"MicIn"},     {3, u"LineIn"},     {4, u"SPDIFOut"},
                                     {7, u"HeadPhone"}, {8, u"StereoMix"}, {9, u"HDMI"},       {10, u"DesktopMic"},
                                     {11, u"SPDIFInRCA"}, {12, u"SpeakerQuarter"}, {104, u"SPDIFIn"}};
    for (const auto& kindRow : EndpointKindTable) {
        if (kind != kindRow.name || flow != kindRow.dataFlow)
            continue;
        for (const Row& r : kNames) {
            if (r.type == kindRow.type)
                return r.name;
        }
    }
    return nullptr;
}

// Walks Profile, Endpoint, ApoEffect and Property, and reports faults without stopping unless the
// document does not load.
void CheckProfileDocument(const std::u16string& path, CResourceReport& report)
{
    CDocumentLoad load;
    IProfileParser* parser = CreateProfileParser(&load);
    const int loaded = parser->Load(path.c_str());
    // The parser can go now: the tree is held by load, which lives to the end of the function.
    parser->Release();
    IXmlObject* root = load.Root();
    if (!loaded || !root) {
        report.Add(path, "does not load: " + load.Error());
        return;
    }
    if (root->GetName() != u"Profile" || Attribute(root, u"Name").empty())
        report.Add(path, "root is not a named Profile");
    int properties = 0;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        IXmlObject* endpoint = root->GetChild(i);
        const char16_t* endpointName =
            EndpointNameOfKind(Attribute(endpoint, u"Name"), Attribute(endpoint, u"DataFlow"));
        // The endpoint's name is needed for the prefix and the mask bit below, so an endpoint
        // without one is skipped with all its effects.
        if (endpoint->GetName() != u"Endpoint" || !endpointName) {
            report.Add(path, "Endpoint " + Utf8(Attribute(endpoint, u"Name")) + " is no endpoint kind");
            continue;
        }
        for (int j = 0; j < endpoint->GetChildCount(); ++j) {
            IXmlObject* effect = endpoint->GetChild(j);
            const std::u16string effectName = Attribute(effect, u"Name");
            if (effect->GetName() != u"ApoEffect" || effectName.rfind(endpointName, 0) != 0)
                report.Add(path, "effect " + Utf8(effectName) + " is not one of " + Utf8(endpointName));
            // "SpeakerEQ" under Speaker leaves the page word "EQ". The minimum guards short names,
            // since substr throws when it starts past the end: "Mic" under Speaker starts at 3
            // instead of 7 and leaves an empty word.
            const std::u16string pageWord = effectName.substr(std::min(effectName.size(), std::u16string(endpointName).size()));
            const int bit = EndpointMaskBit(endpointName);
            for (int k = 0; k < effect->GetChildCount(); ++k) {
                IXmlObject* property = effect->GetChild(k);
                ++properties;
                // The attributes must match PropertyAttributeNames in number and, position by
                // position, in name; the loop stops at the first difference.
                bool inOrder = property->GetName() == u"Property" &&
                               property->GetAttributeCount() == static_cast<int>(std::size(PropertyAttributeNames));
                for (int a = 0; inOrder && a < property->GetAttributeCount(); ++a) {
                    std::u16string name, value;
                    property->GetAttribute(a, &name, &value);
                    inOrder = name == PropertyAttributeNames[a];
                }
                const std::u16string key = Attribute(property, u"Name").empty() ? Attribute(property, u"UIName")
                                                                                 : Attribute(property, u"Name");
                // The tests form one chain, so a property gets at most one message, and the later
                // tests may rely on the earlier ones. In the third, a key "__x" in UIName gives
                // true on both sides and passes, while in Name it gives true and false and is
                // reported.
                if (!inOrder || key.empty() || Attribute(property, u"Value").empty())
                    report.Add(path, "property " + Utf8(key) + " of " + Utf8(effectName) +
                                         " lacks its six attributes, a key or a value");
                else if (!ProfileMayName(key, pageWord, bit))
                    report.Add(path, Utf8(key) + " is no setting of the page " + Utf8(effectName));
                // Application-local keys ("__") go in UIName, driver properties in Name.
                else if ((key.rfind(u"__", 0) == 0) != Attribute(property, u"Name").empty())
                    report.Add(path, Utf8(key) + " stands in the wrong attribute");
                else if (!Attribute(property, u"Name").empty()) {
                    // Reached by keys from Name; those from UIName get no range check.
                    const std::string problem = DriverValueProblem(key, Attribute(property, u"Value"));
                    if (!problem.empty())
                        report.Add(path, problem + " (" + Utf8(effectName) + ")");
                }
            }
        }
    }
    // Faulty properties count too, but those below a skipped endpoint do not.
    if (properties == 0)
        report.Add(path, "sets nothing");
}

void CheckProfiles(const std::u16string& folder, CResourceReport& report)
{
    const std::u16string profiles = folder + u"profile\\";
    for (const std::u16string& entry : ListFiles(folder, u"profile\\default", u".cml")) {
        // Swaps the extension: "Movie.cml" needs a "Movie.profile" in the same folder.
        const std::u16string companion = entry.substr(0, entry.rfind(u'.')) + u".profile";
        if (GetFileAttributesW(companion.c_str()) == INVALID_FILE_ATTRIBUTES)
            report.Add(entry, "has no .profile beside it, so it is not listed");
    }
    if (ListFiles(folder, u"profile\\default", u".profile").empty())
        report.Add(profiles + u"default", "holds no factory profile");
    for (const std::u16string& document : ListFiles(folder, u"profile", u".profile"))
        CheckProfileDocument(document, report);
    // The factory defaults have to meet the same rules as a profile, a named Profile root
    // included.
    CheckProfileDocument(folder + u"FactoryDefault.xml", report);
    // These two are tested for being there; their content is not read as a profile here.
    for (const char16_t* shipped : {u"UserDefine.cml", u"UserDefineFormwork.cml"}) {
        if (GetFileAttributesW((profiles + shipped).c_str()) == INVALID_FILE_ATTRIBUTES)
            report.Add(profiles + shipped, "missing");
    }
}

// ---- Test sounds --------------------------------------------------------------------------

constexpr const char16_t* kTestSounds[] = {u"L-Front.wav",    u"R-Front.wav",        u"L-BackSurround.wav",
                                           u"R-BackSurround.wav", u"Center.wav",     u"Subwoofer.wav",
                                           u"L-Surround.wav", u"R-Surround.wav"};

// Reads four bytes, lowest first, without a bounds check, so the caller makes sure they exist. The
// casts to uint8_t stop a signed char from spreading its sign, and the top byte is widened before
// the shift so that it cannot overflow an int. Bytes 80 BB 00 00 give 48000.
uint32_t Le32(const std::string& b, size_t at)
{
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// RMS level in dBFS of samples [begin, end).
double LevelDb(const std::string& b, size_t data, size_t begin, size_t end)
{
    double energy = 0;
    for (size_t i = begin; i < end; ++i) {
        // Scales a sample to the range from -1 up to, but not including, 1.
        const double s = static_cast<int16_t>(Le16(b, data + 2 * i)) / 32768.0;
        energy += s * s;
    }
    // Ten times the logarithm of the mean square equals twenty times that of the RMS: samples of
    // 16384 give 0.25 and about -6 dB. The tiny addend keeps log10 from zero, so pure silence
    // gives -200, the same as an empty range.
    return end > begin ? 10 * std::log10(energy / (end - begin) + 1e-20) : -200;
}

void CheckTestSound(const std::u16string& path, CResourceReport& report)
{
    const std::string b = ReadBytes(path);
    // 44 bytes is the smallest usual WAV header: 12 for RIFF and WAVE, 24 for the format chunk, 8
    // for the data chunk's head.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        report.Add(path, "missing or not a WAV file");
        return;
    }
    // Zero means not found, which no real chunk can give, as the first content starts at 20.
    size_t fmt = 0, data = 0, dataBytes = 0;
    for (size_t at = 12; at + 8 <= b.size();) {
        const size_t size = Le32(b, at + 4);
        if (b.compare(at, 4, "fmt ") == 0 && size >= 16)
            fmt = at + 8;
        // The declared size is cut to the bytes that are really there, so the level measurement
        // stays inside the string.
        if (b.compare(at, 4, "data") == 0)
            data = at + 8, dataBytes = std::min(size, b.size() - at - 8);
        // Chunks are padded to an even length, and the pad byte is not part of size. A format
        // chunk of 16 at 12 leads to 36, one of 17 would lead to 38.
        at += 8 + size + (size & 1);
    }
    // Within the format chunk, offset 0 holds the coding (1 is PCM), 2 the channels, 4 the sample
    // rate and 14 the bits per sample.
    if (!fmt || !data || Le16(b, fmt) != 1 || Le16(b, fmt + 2) != 1 || Le32(b, fmt + 4) != 48000 ||
        Le16(b, fmt + 14) != 16) {
        report.Add(path, "not 16-bit PCM mono at 48 kHz");
        return;
    }
    // Two bytes a sample holds because 16-bit mono was established above.
    const size_t samples = dataBytes / 2;
    if (samples >= 3 * 48000)
        report.Add(path, "lasts 3 s or more");
    // The spoken name comes first, the noise after it: both must be heard.
    const double first = LevelDb(b, data, 0, std::min<size_t>(samples, 48000 * 8 / 10));
    // The speech window is the first 0.8 s, 38400 samples, and the noise window the last second.
    // In a sound of 1.5 s they overlap between 0.5 and 0.8 s. With no samples both give -200 and
    // the file is reported as too quiet.
    const double last = LevelDb(b, data, samples > 48000 ? samples - 48000 : 0, samples);
    if (first < -40 || last < -30)
        report.Add(path, "too quiet: speech " + std::to_string(first) + " dBFS, noise " + std::to_string(last) +
                             " dBFS");
}

// ---- Program files ----------------------------------------------------------------------------

// The information dialog's reading of one line: name, version, date.
int ModuleTexts(const std::string& line)
{
    // A line without a module gives -1, which sets it apart from a module line with 0 to 3
    // readable texts.
    size_t at = line.find("<Module Name=\"");
    if (at == std::string::npos)
        return -1;
    int texts = 0;
    at += 14;
    // The first key is empty because at already stands behind the 14 characters of the opening
    // mark. Each further search starts after the previous value, so the order counts: with
    // ModifiedDate before Version the date is not found and the result is 2.
    for (const char* key : {"", "Version=\"", "ModifiedDate=\""}) {
        if (*key) {
            at = line.find(key, at);
            if (at == std::string::npos)
                break;
            at += std::strlen(key);
        }
        const size_t end = line.find('"', at);
        if (end == std::string::npos)
            break;
        ++texts;
        at = end + 1;
    }
    return texts;
}

void CheckInformationFile(const std::u16string& folder, CResourceReport& report)
{
    const std::u16string path = folder + u"Information.info";
    const std::string text = ReadBytes(path);
    int modules = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines are split at the line feed, so a carriage return before it counts towards the 255.
        if (line.size() > 255)
            report.Add(path, "a line is longer than 255 characters (reading stops there)");
        const int texts = ModuleTexts(line);
        if (texts < 0)
            continue;
        ++modules;
        if (texts != 3)
            report.Add(path, "module line gives " + std::to_string(texts) + " texts: " + line);
        // unsigned char matters here: as a signed char, a byte from 0x80 up would be negative and
        // pass. One message per line is enough, hence the break.
        for (unsigned char c : line) {
            if (c >= 0x80) {
                report.Add(path, "holds a character outside ASCII (the file is read in the ANSI code page)");
                break;
            }
        }
    }
    if (modules == 0)
        report.Add(path, "lists no module");
}

void CheckAsioFile(const std::u16string& folder, CResourceReport& report)
{
    const std::u16string path = folder + u"ASIO.ini";
    const std::string text = ReadBytes(path);
    int sections = 0;
    // Takes a '[' wherever it stands in the text, not just at the start of a line.
    for (size_t at = text.find('['); at != std::string::npos; at = text.find('[', at + 1)) {
        const size_t end = text.find(']', at);
        if (end == std::string::npos)
            break;
        const std::u16string section = Utf8ToWide(text.substr(at + 1, end - at - 1));
        ++sections;
        // "0A1B2C3D" passes; "0a1b2c3d" and "A1B2C3D" do not.
        bool hex = section.size() == 8;
        for (char16_t c : section)
            hex = hex && ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'));
        if (!hex)
            report.Add(path, "section [" + Utf8(section) + "] is not eight upper-case hex digits");
        WCHAR guid[100] = {};
        // Asks Windows for the entry by section name instead of cutting it from the text. A
        // missing entry leaves guid empty, which the test on guid[0] catches. UuidFromStringW
        // takes the form without braces, so a GUID in braces is reported.
        GetPrivateProfileStringW(section.c_str(), u"GUID", nullptr, guid, 100, path.c_str());
        GUID parsed{};
        if (!guid[0] || UuidFromStringW(reinterpret_cast<RPC_WSTR>(guid), &parsed) != RPC_S_OK)
            report.Add(path, "[" + Utf8(section) + "] GUID does not parse: " + WideToUtf8(guid));
    }
    if (sections == 0)
        report.Add(path, "names no device");
}

// The 62 bytes asked for are 6 of directory, 16 of entry and 40 of bitmap header. The image has to
// start at 22, right behind the entry, and its length plus that offset must fit in the file. The
// header gives a height of 64 for 32 rows, because an icon counts its mask's rows as well.
void CheckTrayIcon(const std::u16string& folder, CResourceReport& report)
{
    const std::u16string path = folder + u"Skin\\Mornvale\\Main\\SystemTray.ico";
    // Le16 and Le32 do not check bounds, so the size test has to stay first in the condition; for
    // a missing file it ends the evaluation at once.
    const std::string b = ReadBytes(path);
    // One 32 x 32, 32-bit image: directory, entry, then the image's header.
    const bool ok = b.size() >= 22 + 40 && Le16(b, 0) == 0 && Le16(b, 2) == 1 && Le16(b, 4) == 1 &&
                    static_cast<uint8_t>(b[6]) == 32 && static_cast<uint8_t>(b[7]) == 32 && Le16(b, 12) == 32 &&
                    Le32(b, 14) + Le32(b, 18) <= b.size() && Le32(b, 18) == 22 && Le32(b, 22) == 40 &&
                    Le32(b, 26) == 32 && Le32(b, 30) == 64 && Le16(b, 36) == 32;
    if (!ok)
        report.Add(path, "not an icon file of one 32 x 32, 32-bit image");
}

}  // namespace

// folder has to end with a backslash, as the checks append their names directly.
void CheckProgramFiles(const std::u16string& folder, CResourceReport& report)
{
    CheckProfiles(folder, report);
    for (const char16_t* sound : kTestSounds)
        CheckTestSound(folder + u"sound\\" + sound, report);
    CheckInformationFile(folder, report);
    CheckAsioFile(folder, report);
    CheckTrayIcon(folder, report);
}

}  // namespace mornvale::resources
