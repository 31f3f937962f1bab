// Profile names: trimming and the names that make no valid files.
#include "main/ProfileName.h"

#include <gtest/gtest.h>

TEST(ProfileName, OnlySpacesAreTrimmedFromBothEnds)
{
    EXPECT_EQ(TrimProfileName(u"  Night  "), u"Night");
    EXPECT_EQ(TrimProfileName(u"   "), u"");
    // A tab is not trimmed here. IsValidProfileName refuses it later as a control character.
    EXPECT_EQ(TrimProfileName(u"\tNight"), u"\tNight");
    EXPECT_EQ(TrimProfileName(u"Late Night"), u"Late Night");
}

TEST(ProfileName, NamesThatMakeNoValidFileAreRefused)
{
    const std::u16string folder = u"C:\\Users\\u\\AppData\\Roaming\\Mornvale\\Profile\\Speaker\\";
    // Device names are refused in either case and before an extension (NUL.txt), but only as the
    // whole name: COM1 fails, COM0, COM10 and Console pass. The last two rows test the path
    // length: folder, name and the 8 characters of ".profile" may come to 259 but not to 260. The
    // literal with \x01 is split because the b would otherwise be read as a hex digit.
    const std::pair<std::u16string, bool> cases[] = {
        {u"Night", true},       {u"Late Night", true}, {u"Night.v2", true},   {u"Console", true}, {u"COM0", true},
        {u"COM10", true},       {u"a:b", false},       {u"a/b", false},       {u"a\\b", false},   {u"a*b", false},
        {u"a?b", false},        {u"a\"b", false},      {u"a<b", false},       {u"a|b", false},    {u"CON", false},
        {u"con", false},        {u"COM1", false},      {u"lpt9", false},      {u"NUL.txt", false}, {u"Aux", false},
        {u"Night.", false},     {u"Night ", false},    {u"a\x01" u"b", false}, {u"tab\tname", false}, {u"", false},
        {std::u16string(259 - folder.size() - 8, u'x'), true},
        {std::u16string(260 - folder.size() - 8, u'x'), false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(IsValidProfileName(name, folder), valid) << std::string(name.begin(), name.end());
}
