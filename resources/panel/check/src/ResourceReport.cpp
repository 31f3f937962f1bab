/*
 * Runs the checks over a program folder and gathers their findings as lines of text. The markup
 * scan comes first, since three of the four checks read its result; scan and checks all add to one
 * report, which is returned by value. The file lister here walks a folder through its host path
 * but hands back names in Windows form.
 */
#include "resources/ResourceCheck.h"

#include "MarkupScan.h"

#include "base/wstring.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;
#include "win32/sim.h"

#include <algorithm>
#include <filesystem>

namespace mornvale::resources {

void CResourceReport::Add(const std::u16string& file, const std::string& problem)
{
    m_Problems.push_back(WideToUtf8(file) + ": " + problem);
}

std::string CResourceReport::Text() const
{
    std::string text;
    for (const std::string& line : m_Problems)
        text += line + "\n";
    return text;
}

namespace {

// Folds ASCII letters only; other characters compare exactly.
std::u16string Folded(std::u16string s)
{
    for (char16_t& c : s) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return s;
}

}  // namespace

// An unmapped or absent folder gives an empty list, not an error.
std::vector<std::u16string> ListFiles(const std::u16string& folder, const std::u16string& subfolder,
                                      const std::u16string& suffix)
{
    std::vector<std::u16string> files;
    const std::u16string root = folder + subfolder;
    std::string host;
    if (!kx::win32::HostPathFor(root.c_str(), &host) || !std::filesystem::is_directory(host))
        return files;
    const std::u16string wanted = Folded(suffix);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(host)) {
        if (!entry.is_regular_file())
            continue;
        std::u16string relative = Utf8ToWide(std::filesystem::relative(entry.path(), host).generic_string());
        std::replace(relative.begin(), relative.end(), u'/', u'\\');
        const std::u16string name = Folded(relative);
        // The size test keeps the subtraction from wrapping for names shorter than the suffix; an
        // empty suffix matches every file.
        if (name.size() >= wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0)
            files.push_back(root + (root.empty() || root.back() == u'\\' ? u"" : u"\\") + relative);
    }
    // Directory iteration has no specified order; sorting keeps results repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

CResourceReport CheckProgramFolder(const std::u16string& folder)
{
    CResourceReport report;
    const MarkupScan scan = ScanMarkup(folder, &report);
    CheckMarkupFiles(scan, report);
    CheckLanguageFiles(folder, scan, report);
    CheckControlManifest(scan, report);
    CheckProgramFiles(folder, report);
    return report;
}

}  // namespace mornvale::resources
