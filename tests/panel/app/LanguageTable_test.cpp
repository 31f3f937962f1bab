// The language table: the fallback folder, the common files of every
// locale before the chosen folder's own, the entry rules, the lookups, the
// default locale of the system.
#include "app/LanguageTable.h"

#include "support/pc_files.h"
#include "win32/shellapi.h"
#include "win32/sim.h"

#include <gtest/gtest.h>

using kx::test::PutFile;

namespace {

// Writes small language files to a temporary PC and checks what the language table makes of them.
// Load first takes the common file of every locale and then the files of the chosen folder, so
// later entries replace earlier ones with the same key. GetText, Translate and FindKey read the
// result, and SetText changes it once a load has created the table. The last test is separate and
// maps system locales to folder names.
constexpr const char16_t* kExe = u"C:\\Program Files\\Mornvale\\";

// Puts the entries directly below the root element, the only level at which the table accepts
// strings.
std::string Document(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<ResourceDictionary xmlns:x=\"x\" xmlns:sys=\"s\">\n" +
           entries + "</ResourceDictionary>\n";
}

// Writes x:Key as the first attribute, which the table requires. Tests of rejected forms spell out
// their elements by hand.
std::string Entry(const std::string& key, const std::string& text)
{
    return "  <sys:String x:Key=\"" + key + "\">" + text + "</sys:String>\n";
}

class LanguageTableTest : public ::testing::Test {
protected:
    // Creates the locale's folder below "lang" when needed, so calling this is enough to make a
    // locale available to Load.
    void Put(const std::u16string& locale, const std::u16string& file, const std::string& entries)
    {
        const std::u16string folder = std::u16string(kExe) + u"lang\\" + locale + u"\\";
        SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        ASSERT_TRUE(PutFile(folder + file, Document(entries)));
    }
    // SetLocale changes state outside the fixture, so it is put back here for the tests that
    // follow.
    void TearDown() override { kx::win32::ResetSystemFacts(); }
    kx::test::TempPc pc;
    CLanguageTable table;
};

TEST_F(LanguageTableTest, AMissingFolderFallsBackToTheFirstLocaleThatHasFiles)
{
    // The name comes before the description on purpose: a description is stored under the language
    // name last seen, so here "Français" ends up under the key "fr-FR".
    Put(u"fr-FR", u"common.xaml", Entry("LanguageName", "fr-FR") + Entry("LanguageDescription", "Français"));
    Put(u"de-DE", u"common.xaml", Entry("LanguageName", "de-DE") + Entry("LanguageDescription", "Deutsch"));
    Put(u"de-DE", u"main.xaml", Entry("ml_Main_Info", "Information"));
    std::u16string loaded = u"unchanged";
    ASSERT_EQ(table.Load(kExe, u"ja-JP", &loaded), 1);
    // French was written first, yet German is chosen: the fallback goes by folder name and not by
    // creation. The output is filled in because the loaded locale differs from the one requested.
    EXPECT_EQ(loaded, u"de-DE");
    EXPECT_EQ(table.GetText(u"ml_Main_Info"), u"Information");
    // Every locale's common file contributes its description under its name.
    EXPECT_EQ(table.GetText(u"de-DE"), u"Deutsch");
    EXPECT_EQ(table.GetText(u"fr-FR"), u"Français");
    EXPECT_TRUE(table.GetText(u"LanguageDescription").empty());

    // Reset to a marker, so the check below can tell an untouched output from one that was written
    // again.
    loaded = u"unchanged";
    ASSERT_EQ(table.Load(kExe, u"fr-FR", &loaded), 1);
    EXPECT_EQ(loaded, u"unchanged") << "a folder with files is the language as asked";
    // The text came from main.xaml in the German folder. Loading French reads only the common file
    // of other locales, so it must be gone.
    EXPECT_TRUE(table.GetText(u"ml_Main_Info").empty()) << "each load starts from an empty table";
}

TEST_F(LanguageTableTest, TheChosenFolderWinsAndItsFilesLoadInNameOrder)
{
    // ml_Close exists in both common files and has to come out German, while ml_Only exists only
    // here and has to survive the German load.
    Put(u"en-US", u"common.xaml", Entry("ml_Close", "Close") + Entry("ml_Only", "english"));
    Put(u"de-DE", u"common.xaml", Entry("ml_Close", "Schließen"));
    Put(u"de-DE", u"b.xaml", Entry("ml_Order", "from b"));
    Put(u"de-DE", u"a.xaml", Entry("ml_Order", "from a") + Entry("ml_A", "a"));
    Put(u"de-DE", u".hidden.xaml", Entry("ml_Order", "hidden"));
    // The output for the loaded locale is optional, so null is accepted.
    ASSERT_EQ(table.Load(kExe, u"de-DE", nullptr), 1);
    EXPECT_EQ(table.GetText(u"ml_Close"), u"Schließen");
    EXPECT_EQ(table.GetText(u"ml_Only"), u"english") << "other locales' common files still contribute";
    EXPECT_EQ(table.GetText(u"ml_Order"), u"from b") << "b.xaml loads after a.xaml";
    EXPECT_EQ(table.GetText(u"ml_A"), u"a");
}

TEST_F(LanguageTableTest, OnlyRootStringsWithAKeyFirstAndATextCount)
{
    // Every rejected entry breaks one rule: the key is the second attribute, the element is not
    // sys:String, the text is empty, or the string is nested in a group. The description stands
    // before the language name here, so there is no name yet to store it under.
    Put(u"en-US", u"x.xaml",
        Entry("ml_Good", "good") + "  <sys:String Id=\"1\" x:Key=\"ml_SecondAttr\">no</sys:String>\n" +
            "  <String x:Key=\"ml_OtherName\">no</String>\n" + Entry("", "no key") + Entry("ml_NoText", "") +
            "  <Group><sys:String x:Key=\"ml_Deep\">no</sys:String></Group>\n" +
            Entry("LanguageDescription", "before any name") + Entry("LanguageName", "en-US"));
    ASSERT_EQ(table.Load(kExe, u"en-US", nullptr), 1);
    EXPECT_EQ(table.GetText(u"ml_Good"), u"good");
    for (const char16_t* key : {u"ml_SecondAttr", u"ml_OtherName", u"ml_NoText", u"ml_Deep"})
        EXPECT_TRUE(table.GetText(key).empty()) << std::string(key, key + 3);
    EXPECT_EQ(table.GetText(u""), u"before any name") << "a description with no name seen is filed under \"\"";
    EXPECT_EQ(table.GetText(u"LanguageName"), u"en-US");
    EXPECT_EQ(table.LanguageName(), u"en-US");
}

TEST_F(LanguageTableTest, NoLanguageFolderLeavesTheTableEmpty)
{
    std::u16string loaded = u"unchanged";
    // A result of 0 means that no locale was found. The output is left alone, but an empty table
    // is still created, which is why SetText works afterwards.
    EXPECT_EQ(table.Load(kExe, u"en-US", &loaded), 0);
    EXPECT_EQ(loaded, u"unchanged");
    table.SetText(u"ml_X", u"x");
    EXPECT_EQ(table.GetText(u"ml_X"), u"x") << "a table exists after the first load";
}

TEST_F(LanguageTableTest, TranslationsAndTheReverseLookup)
{
    // Without a load there is no table, so SetText has no effect and the lookup returns an empty
    // text.
    CLanguageTable unloaded;
    unloaded.SetText(u"ml_X", u"x");
    EXPECT_TRUE(unloaded.GetText(u"ml_X").empty()) << "no table before the first load";

    Put(u"en-US", u"x.xaml",
        Entry("ml_", "three") + Entry("ml_Ok", "OK") + Entry("ml_b", "Shared") + Entry("ml_a", "Shared"));
    ASSERT_EQ(table.Load(kExe, u"en-US", nullptr), 1);
    // Translate returns its input when no entry is found, whereas GetText returns an empty text,
    // so a missing translation shows its key on screen. Lookup respects case: "ML_Ok" does not
    // find "ml_Ok".
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } cases[] = {{u"ml_Ok", u"OK"},          {u"ml_", u"three"},    {u"ML_Ok", u"ML_Ok"},
                 {u"ml_Missing", u"ml_Missing"}, {u"ml", u"ml"}, {u"Plain", u"Plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(table.Translate(c.text), c.shown);
    // ml_b stands first in the file, so the answer depends on key order and not on load order.
    EXPECT_EQ(table.FindKey(u"Shared"), u"ml_a") << "the smaller key";
    EXPECT_TRUE(table.FindKey(u"nothing").empty());
    // Replaces a loaded entry, and the next Translate already uses the new text.
    table.SetText(u"ml_Ok", u"Fine");
    EXPECT_EQ(table.Translate(u"ml_Ok"), u"Fine");
}

TEST_F(LanguageTableTest, TheDefaultLocaleFollowsTheSystemLocale)
{
    // The low ten bits of a locale id are the primary language: 0x0C07 and 0x0407 both give 0x07,
    // so both map to de-DE. Chinese also needs the upper bits, since 0x0804, 0x0404 and 0x0C04
    // share 0x04 but expect three different folders. 0x0415 has no folder of its own and falls
    // back to en-US.
    const struct {
        LCID lcid;
        const char16_t* locale;
    } cases[] = {{0x0804, u"zh-CN"}, {0x0404, u"zh-TW"}, {0x0C04, u"en-US"}, {0x0407, u"de-DE"},
                 {0x0C07, u"de-DE"}, {0x040C, u"fr-FR"}, {0x0421, u"id-ID"}, {0x0416, u"pt-PT"},
                 {0x0409, u"en-US"}, {0x0415, u"en-US"}, {0x041E, u"th-TH"}};
    for (const auto& c : cases) {
        // The cast keeps the low 16 bits, the language part of the locale id, so all three
        // settings describe the same language.
        kx::win32::SetLocale(c.lcid, c.lcid, static_cast<LANGID>(c.lcid));
        EXPECT_EQ(GetDefaultLocale(), c.locale) << std::hex << c.lcid;
    }
}

}  // namespace
