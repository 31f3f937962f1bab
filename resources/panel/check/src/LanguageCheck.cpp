/*
 * Gathers the texts of the language documents under lang and reports keys that have no English
 * text, texts shared by two controls, and volume messages without their limits. ReadLanguageFile
 * turns one document into a table; CheckLanguageFiles joins those tables twice, into one English
 * table and into one table per locale. The English table answers the key questions, while the
 * per-locale tables, with English filled in beneath, go to CheckTextWidths. The keys come from the
 * finished MarkupScan, so ScanMarkup has to run first.
 */
#include "MarkupScan.h"

#include "base/wstring.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;

#include <map>

namespace mornvale::resources {
namespace {

constexpr char16_t kEnglish[] = u"en-US";

// Keys the program itself shows (message boxes and their captions).
constexpr const char16_t* kProgramKeys[] = {
    u"ml_Main_DeviceNotExist", u"ml_Main_Info", u"ml_Message_Caption", u"ml_DialogMsgBox_Confirm",
    u"ml_DialogMsgBox_Error", u"ml_DialogMsgBox_Warning", u"ml_PanelProfile_HasTheSameSettingInProfileList",
    u"ml_PanelProfile_HasTheSameUserDefineName", u"ml_PanelProfile_ProfileName_DeleteConfirm",
    u"ml_PanelProfile_ProfileName_Invalid", u"ml_PanelProfile_ProfileName_Prompt", u"ml_PanelProfile_SaveError",
    u"ml_SpeakerEQ_ProfileName_Prompt"};
// The equaliser's profile messages, for each endpoint that keeps profiles.
constexpr const char16_t* kEqProfileEndpoints[] = {u"Speaker", u"HeadPhone", u"SPDIFOut"};
constexpr const char16_t* kEqProfileMessages[] = {
    u"HasTheSameUserDefineName", u"ProfileName_ContentSameAsPreset", u"ProfileName_DeleteError",
    u"ProfileName_Invalid", u"ProfileName_LoadError", u"ProfileName_SaveError"};

using Table = std::map<std::u16string, std::u16string>;

// Reads one language document as the loader does; its form's faults are reported.
void ReadLanguageFile(const std::u16string& path, Table& table, std::u16string* languageName,
                      CResourceReport& report)
{
    std::vector<ReadElement> elements;
    std::string error;
    if (!ReadMarkupFile(path, &elements, &error)) {
        report.Add(path, "does not parse: " + error);
        return;
    }
    bool sawName = false;
    // Element 0 is the root. The number in "entry N" counts nested elements too, although these
    // are passed over.
    for (size_t i = 1; i < elements.size(); ++i) {
        const ReadElement& e = elements[i];
        if (e.depth != 1)
            continue;
        const std::string at = "entry " + std::to_string(i);
        // x:Key has to be the first attribute; an entry that has it second is reported and its
        // text is not stored.
        if (e.tag != u"sys:String" || e.attributes.empty() || e.attributes[0].property != u"x:Key") {
            report.Add(path, at + " is not <sys:String x:Key=...>");
            continue;
        }
        const std::u16string& key = e.attributes[0].value;
        // A blank entry stays out of the table, so a later lookup sees the key as missing.
        if (key.empty() || e.text.empty()) {
            report.Add(path, at + " (" + WideToUtf8(key) + ") has an empty key or text");
            continue;
        }
        if (key == u"LanguageName") {
            sawName = true;
            *languageName = e.text;
        } else if (key == u"LanguageDescription" && !sawName) {
            report.Add(path, "LanguageDescription comes before LanguageName");
        }
        // A key repeated within one document keeps its last text.
        table[key] = e.text;
    }
}

void NeedText(const Table& english, const std::u16string& key, const std::u16string& where, CResourceReport& report)
{
    auto found = english.find(key);
    if (found == english.end() || found->second.empty())
        report.Add(where, WideToUtf8(key) + " has no English text");
}

}  // namespace

void CheckLanguageFiles(const std::u16string& folder, const MarkupScan& scan, CResourceReport& report)
{
    Table english;
    LanguageTables own;
    int locales = 0;
    for (const std::u16string& path : ListFiles(folder, u"lang", u".xaml")) {
        Table table;
        std::u16string languageName;
        ReadLanguageFile(path, table, &languageName, report);
        // lang\<locale>\<file>.xaml
        const size_t end = path.rfind(u'\\');
        // For "...\lang\en-US\common.xaml", end is the backslash before "common.xaml" and start is
        // one past the backslash before "en-US", which gives the locale "en-US".
        const size_t start = path.rfind(u'\\', end - 1) + 1;
        const std::u16string locale = path.substr(start, end - start);
        // A locale counts through its common.xaml, and that is the document whose LanguageName is
        // compared, case included; other documents of the folder add texts but no locale.
        if (path.substr(end + 1) == u"common.xaml") {
            ++locales;
            if (languageName != locale)
                report.Add(path, "LanguageName is not its folder's locale");
        }
        // insert leaves a key that is already there alone, so between two documents of one locale
        // the first one listed wins.
        if (locale == kEnglish)
            english.insert(table.begin(), table.end());
        own[locale].insert(table.begin(), table.end());
    }
    const std::u16string englishFile = folder + u"lang\\en-US\\common.xaml";
    // Stop here, or each key asked for below would be reported as well.
    if (english.empty()) {
        report.Add(englishFile, "no English texts");
        return;
    }
    if (locales < 2)
        report.Add(folder + u"lang", "only one language: a language switch shows nothing");

    std::map<std::u16string, std::u16string> textOwner;
    for (const auto& [key, control] : scan.keys) {
        NeedText(english, key, englishFile, report);
        // Keys that no control shows may share a text. One without English was reported just
        // above, and skipping it keeps english[key] from adding a blank entry.
        if (!control || !english.count(key))
            continue;
        // The language switch finds a control's key again by its text.
        auto [owner, fresh] = textOwner.emplace(english[key], key);
        if (!fresh)
            report.Add(englishFile, WideToUtf8(owner->second) + " and " + WideToUtf8(key) + " share their text");
    }
    // Every load reads en-US's texts first, then the locale's own.
    LanguageTables shown;
    // The locale's table goes in first and English after it, because insert does not overwrite:
    // own {a} with English {a, b} gives its own a and the English b. The tables are moved out, so
    // own holds no usable texts afterwards.
    for (auto& [locale, table] : own) {
        Table& texts = shown[locale];
        texts = std::move(table);
        texts.insert(english.begin(), english.end());
    }
    CheckTextWidths(scan, shown, report);

    for (const char16_t* key : kProgramKeys)
        NeedText(english, key, englishFile, report);
    // Three endpoints with six messages ask for 18 keys, such as ml_SpeakerEQ_ProfileName_Invalid.
    for (const char16_t* endpoint : kEqProfileEndpoints) {
        for (const char16_t* message : kEqProfileMessages)
            NeedText(english, u"ml_" + std::u16string(endpoint) + u"EQ_" + message, englishFile, report);
    }
    // Each volume page's range message, with its two limits.
    for (const std::u16string& page : ListFiles(folder, u"Skin\\Mornvale", u"Vol.cml")) {
        const size_t slash = page.rfind(u'\\');
        if (page.compare(slash + 1, 3, u"apo") != 0)
            continue;
        // Cuts "apo" in front and ".cml" behind: "apoSpeakerVol.cml" gives "SpeakerVol", hence the
        // key ml_SpeakerVol_VoldB_Range_Error.
        const std::u16string word = page.substr(slash + 4, page.size() - slash - 4 - 4);  // "<Endpoint>Vol"
        const std::u16string key = u"ml_" + word + u"_VoldB_Range_Error";
        NeedText(english, key, englishFile, report);
        // NeedText has already reported an absent text, so the placeholders are looked for just in
        // one that exists.
        auto found = english.find(key);
        if (found != english.end() &&
            (found->second.find(u"{0:F2}") == std::u16string::npos || found->second.find(u"{1:F2}") == std::u16string::npos))
            report.Add(englishFile, WideToUtf8(key) + " lacks {0:F2} or {1:F2}");
    }
}

}  // namespace mornvale::resources
