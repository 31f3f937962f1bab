// The panel's display texts: key -> text, read from the language folders
// <ExeFolder>lang\<locale>\*.xaml. A document's root children
//     <sys:String x:Key="ml_Key">Text</sys:String>
// become entries (an empty key or text is skipped); "LanguageName" is also
// kept as the name text, and "LanguageDescription" is filed under that name
// (so a folder's common.xaml makes its locale selectable). Loading reads
// the common.xaml of every locale first, then the chosen folder's files,
// so the chosen language wins where keys collide. User-interface thread
// only.
#pragma once

#include "markup/ProfileParser.h"

#include <array>
#include <map>
#include <string>

// The locales, in the order a missing language falls back through them.
extern const std::array<const char16_t*, 17> kLocaleNames;

// The locale name of the system's default locale ("en-US" when its
// language has no folder of its own).
std::u16string GetDefaultLocale();

class CLanguageTable final : public IProfileParserListener {
public:
    // Empties the table and loads the locale's folder; when it holds no
    // .xaml file, the first locale folder that does (in kLocaleNames'
    // order) is loaded instead and *loadedLocale names it. The folder's
    // files load in ordinal name order, names starting with '.' skipped.
    // 1 when the table holds an entry afterwards.
    int Load(const std::u16string& exeFolder, const std::u16string& locale, std::u16string* loadedLocale);

    // The key's text; empty when the table has none.
    std::u16string GetText(const std::u16string& key) const;
    // Replaces or inserts; nothing before the first load.
    void SetText(const std::u16string& key, const std::u16string& text);
    // The first key (in key order) whose text equals text; empty when none.
    std::u16string FindKey(const std::u16string& text) const;
    // An "ml_" text's entry, or the text itself when it has none; other
    // texts unchanged.
    std::u16string Translate(const std::u16string& text) const;
    // The last "LanguageName" read.
    const std::u16string& LanguageName() const { return m_strLanguageName; }
    bool Empty() const { return m_Texts.empty(); }

    IXmlObject* CreateNode(const WCHAR* name) override;
    void OnParsed(IXmlObject* root) override;
    void OnError(std::u16string message) override;

private:
    std::map<std::u16string, std::u16string> m_Texts;
    std::u16string m_strLanguageName;
    bool m_bCreated = false;
};
