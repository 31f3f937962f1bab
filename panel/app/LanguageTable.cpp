#include "app/LanguageTable.h"

#include "markup/XmlObject.h"
#include "skin/FormatString.h"
#include "win32/winbase.h"

#include <algorithm>
#include <vector>

const std::array<const char16_t*, 17> kLocaleNames{
    u"da-DK", u"de-DE", u"en-US", u"es-ES", u"fr-FR", u"id-ID", u"it-IT", u"ja-JP", u"ko-KR",
    u"nl-NL", u"pt-PT", u"ru-RU", u"sv-SE", u"th-TH", u"tr-TR", u"zh-CN", u"zh-TW",
};

namespace {

struct PrimaryLocale {
    WORD primaryLanguage;
    const char16_t* locale;
};

// Languages with one folder; Chinese depends on the sublanguage.
constexpr PrimaryLocale kPrimaryLocales[] = {
    {6, u"da-DK"},  {7, u"de-DE"},  {10, u"es-ES"}, {12, u"fr-FR"}, {16, u"it-IT"},
    {17, u"ja-JP"}, {18, u"ko-KR"}, {19, u"nl-NL"}, {22, u"pt-PT"}, {25, u"ru-RU"},
    {29, u"sv-SE"}, {30, u"th-TH"}, {31, u"tr-TR"}, {33, u"id-ID"},
};
constexpr WORD kLanguageChinese = 4;
constexpr WORD kSublanguageTraditional = 1;
constexpr WORD kSublanguageSimplified = 2;

std::u16string FolderOf(const std::u16string& exeFolder, const std::u16string& locale)
{
    return FormatString(u"%slang\\%s\\", exeFolder.c_str(), locale.c_str());
}

// The folder's .xaml files (not directories, not names starting with '.')
// in ordinal name order; empty when there is none.
std::vector<std::u16string> XamlFilesOf(const std::u16string& folder)
{
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data = {};
    HANDLE find = FindFirstFileW((folder + u"*.xaml").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && data.cFileName[0] != u'.')
            names.emplace_back(data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::u16string GetDefaultLocale()
{
    const LCID lcid = GetSystemDefaultLCID();
    const WORD primary = static_cast<WORD>(lcid & 0x3FF);
    const WORD sublanguage = static_cast<WORD>((lcid & 0xFFFF) >> 10);
    if (primary == kLanguageChinese) {
        if (sublanguage == kSublanguageTraditional)
            return u"zh-TW";
        return sublanguage == kSublanguageSimplified ? u"zh-CN" : u"en-US";
    }
    for (const PrimaryLocale& row : kPrimaryLocales)
        if (row.primaryLanguage == primary)
            return row.locale;
    return u"en-US";
}

int CLanguageTable::Load(const std::u16string& exeFolder, const std::u16string& locale, std::u16string* loadedLocale)
{
    m_Texts.clear();
    m_bCreated = true;
    std::vector<std::u16string> files = XamlFilesOf(FolderOf(exeFolder, locale));
    std::u16string chosen = locale;
    for (size_t i = 0; files.empty() && i < kLocaleNames.size(); ++i) {
        files = XamlFilesOf(FolderOf(exeFolder, kLocaleNames[i]));
        if (!files.empty()) {
            chosen = kLocaleNames[i];
            if (loadedLocale != nullptr)
                *loadedLocale = chosen;
        }
    }
    if (files.empty())
        return 0;

    IProfileParser* parser = CreateProfileParser(this);
    for (const char16_t* name : kLocaleNames) {
        const std::u16string common = FolderOf(exeFolder, name) + u"common.xaml";
        if (GetFileAttributesW(common.c_str()) != INVALID_FILE_ATTRIBUTES)
            parser->Load(common.c_str());
    }
    const std::u16string folder = FolderOf(exeFolder, chosen);
    for (const std::u16string& file : files)
        parser->Load((folder + file).c_str());
    parser->Release();
    return m_Texts.empty() ? 0 : 1;
}

std::u16string CLanguageTable::GetText(const std::u16string& key) const
{
    auto it = m_Texts.find(key);
    return it != m_Texts.end() ? it->second : std::u16string();
}

void CLanguageTable::SetText(const std::u16string& key, const std::u16string& text)
{
    if (m_bCreated)
        m_Texts[key] = text;
}

std::u16string CLanguageTable::FindKey(const std::u16string& text) const
{
    for (const auto& [key, value] : m_Texts)
        if (value == text)
            return key;
    return {};
}

std::u16string CLanguageTable::Translate(const std::u16string& text) const
{
    if (text.compare(0, 3, u"ml_") != 0)
        return text;
    std::u16string found = GetText(text);
    return found.empty() ? text : found;
}

IXmlObject* CLanguageTable::CreateNode(const WCHAR*) { return new CProfileObject(); }

void CLanguageTable::OnParsed(IXmlObject* root)
{
    if (root == nullptr)
        return;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        IXmlObject* child = root->GetChild(i);
        std::u16string attribute, key;
        if (child->GetName() != u"sys:String" || !child->GetAttribute(0, &attribute, &key) || attribute != u"x:Key")
            continue;
        const std::u16string text = child->GetText();
        if (key.empty() || text.empty())
            continue;
        if (key == u"LanguageName")
            m_strLanguageName = text;
        if (key == u"LanguageDescription")
            m_Texts[m_strLanguageName] = text;
        else
            m_Texts[key] = text;
    }
    root->Release();
}

void CLanguageTable::OnError(std::u16string) {}
