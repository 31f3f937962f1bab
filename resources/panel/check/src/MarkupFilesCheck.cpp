/*
 * Checks the scanned markup against the vocabulary of tags and attributes, and tries to load the
 * pictures it names. CheckMarkupFiles takes the style dictionaries first, then the elements of the
 * page and profile files, and passes one CPictureCheck through both so that they share its
 * results. The scan is read and not changed; what is found goes to the report, and checking
 * continues with the next item.
 */
#include "MarkupScan.h"
#include "MarkupVocabulary.h"

#include "base/wstring.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;
#include "markup/SkinPath.h"
#include "win32/gdiplus.h"

#include <map>

namespace mornvale::resources {
namespace {

std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }

// Remembers the outcome by resolved path, failures included, so a picture named by many elements
// is opened once and two spellings that resolve to the same path share one entry.
class CPictureCheck {
public:
    explicit CPictureCheck(std::u16string skinFolder) : m_SkinFolder(std::move(skinFolder)) {}

    // Whether the picture the value names loads, as the controls load it.
    bool Loads(const std::u16string& value)
    {
        const std::u16string path = ResolveSkinRelative(m_SkinFolder, value);
        auto known = m_Loaded.find(path);
        if (known != m_Loaded.end())
            return known->second;
        Gdiplus::Bitmap picture(path.c_str());
        // The Bitmap constructor does not throw on a bad file; it leaves the failure in its
        // status, which has to be asked for.
        const bool ok = picture.GetLastStatus() == Gdiplus::Ok && picture.GetWidth() > 0 && picture.GetHeight() > 0;
        m_Loaded[path] = ok;
        return ok;
    }

private:
    std::u16string m_SkinFolder;
    std::map<std::u16string, bool> m_Loaded;
};

// A dictionary serves the tags whose names occur within its root's name: one with the root
// RadioButton serves Button as well as RadioButton.
bool Serves(const StyleDictionary& d, const std::u16string& tag) { return d.root.find(tag) != std::u16string::npos; }

void CheckDictionaries(const MarkupScan& scan, CPictureCheck& pictures, CResourceReport& report)
{
    // The first dictionary in merged order that serves a tag must be the tag's own. With
    // RepeatButton merged before Button, the RepeatButton file is reported for <Button>. A tag
    // that no dictionary serves passes.
    for (const std::u16string& tag : KnownTags()) {
        for (const StyleDictionary& d : scan.dictionaries) {
            if (!Serves(d, tag))
                continue;
            if (d.root != tag)
                report.Add(d.file, "serves <" + Utf8(tag) + "> before that tag's own dictionary");
            break;
        }
    }
    for (const StyleDictionary& d : scan.dictionaries) {
        // Without a known tag there is no attribute list to hold the setters against, so they are
        // left unchecked.
        if (!IsKnownTag(d.root)) {
            report.Add(d.file, "root <" + Utf8(d.root) + "> is no element's tag");
            continue;
        }
        // Keyed styles may set Ticks, since an element has to ask for them by name; the implicit
        // list may not.
        auto check = [&](const std::vector<Setter>& setters, bool implicit) {
            for (const Setter& s : setters) {
                if (!TakesAttribute(d.root, s.property))
                    report.Add(d.file, "<" + Utf8(d.root) + "> takes no " + Utf8(s.property));
                if (implicit && s.property == u"Ticks")
                    report.Add(d.file, "implicit Ticks append to every slider's own");
                if (IsPictureAttribute(s.property) && !pictures.Loads(s.value))
                    report.Add(d.file, "picture does not load: " + Utf8(s.value));
            }
        };
        check(d.implicit, true);
        for (const auto& [key, setters] : d.keyed)
            check(setters, false);
    }
}

// Looks through the serving dictionaries beyond the first, so a Button may use a keyed style that
// stands in the RepeatButton dictionary.
bool KeyedStyleExists(const MarkupScan& scan, const std::u16string& tag, const std::u16string& key)
{
    for (const StyleDictionary& d : scan.dictionaries) {
        if (Serves(d, tag) && d.keyed.count(key))
            return true;
    }
    return false;
}

// The name between the last backslash and the last dot: "Main\About.cml" gives "About".
std::u16string BaseName(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    const size_t dot = path.rfind(u'.');
    return path.substr(slash + 1, dot - slash - 1);
}

void CheckElement(const MarkupScan& scan, const ScannedFile& file, const ScannedElement& e, CPictureCheck& pictures,
                  CResourceReport& report)
{
    const std::string where = "<" + Utf8(e.tag) + (e.name.empty() ? "" : " " + Utf8(e.name)) + ">";
    if (!IsKnownTag(e.tag)) {
        report.Add(file.path, where + " is no element's tag");
        return;
    }
    // sizeAt ends at the last Width or Height, gradientAt stays at the first gradient point.
    // Width, Gradient.StartPoint, Height gives 2 and 1, so the late Height is enough for a report.
    // Minus one means that none was met.
    int sizeAt = -1, gradientAt = -1;
    for (size_t i = 0; i < e.attributes.size(); ++i) {
        const Setter& a = e.attributes[i];
        if (!TakesAttribute(e.tag, a.property))
            report.Add(file.path, where + " takes no " + Utf8(a.property));
        if (IsPictureAttribute(a.property) && !pictures.Loads(a.value))
            report.Add(file.path, where + " picture does not load: " + Utf8(a.value));
        if (a.property == u"Style" && !KeyedStyleExists(scan, e.tag, a.value))
            report.Add(file.path, where + " style " + Utf8(a.value) + " is in no dictionary serving it");
        if (a.property == u"Width" || a.property == u"Height")
            sizeAt = static_cast<int>(i);
        if ((a.property == u"Gradient.StartPoint" || a.property == u"Gradient.EndPoint") && gradientAt < 0)
            gradientAt = static_cast<int>(i);
    }
    // A shape turns its gradient points into pixels from the size it has then.
    if (e.tag == u"Shape" && gradientAt >= 0 && sizeAt > gradientAt)
        report.Add(file.path, where + " sets its size after its gradient points");
}

}  // namespace

void CheckMarkupFiles(const MarkupScan& scan, CResourceReport& report)
{
    CPictureCheck pictures(scan.skinFolder);
    if (scan.dictionaries.empty())
        report.Add(scan.skinFolder, "no style dictionary loads");
    CheckDictionaries(scan, pictures, report);
    // A file that did not parse has no elements and passes silently here; ScanMarkup is the one
    // that reports it.
    for (const ScannedFile& file : scan.files) {
        for (const ScannedElement& e : file.elements)
            CheckElement(scan, file, e, pictures, report);
        // A dialog's root window carries its file's name (the handler factory's word).
        if (!file.elements.empty() && file.elements[0].tag == u"Window" && file.elements[0].name != BaseName(file.path))
            report.Add(file.path, "root window is named " + Utf8(file.elements[0].name));
    }
}

}  // namespace mornvale::resources
