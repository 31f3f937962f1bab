/*
 * Reads the merged style dictionaries and then the remaining markup of the skin and profile
 * folders into one MarkupScan. ReadMarkupFile turns a file into a flat list of elements with their
 * depth, and both ReadDictionary and ScanMarkup build on that list. The dictionaries have to come
 * first, because IsStyleFile uses them to keep style files out of the page list. While the pages
 * are read, the language keys in their attributes are collected too.
 */
#include "MarkupScan.h"

#include "base/wstring.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;
#include "markup/MarkupReader.h"

namespace mornvale::resources {
namespace {

constexpr char16_t kResourceDictionary[] = u"DesignDictResource.cml";
constexpr char16_t kMergedRoot[] = u"ResourceDictionary.MergedDictionaries";

// Paths are compared character for character, so a Source spelt differently from the listed path
// leaves that file among the pages.
bool IsStyleFile(const std::u16string& path, const MarkupScan& scan)
{
    for (const StyleDictionary& d : scan.dictionaries) {
        if (d.file == path)
            return true;
    }
    return path == scan.skinFolder + kResourceDictionary;
}

void ReadDictionary(const std::u16string& path, MarkupScan& scan, CResourceReport* report)
{
    std::vector<ReadElement> elements;
    std::string error;
    if (!ReadMarkupFile(path, &elements, &error)) {
        if (report)
            report->Add(path, "style file does not parse: " + error);
        return;
    }
    StyleDictionary d{path, elements[0].tag, {}, {}};
    // Points at the list that takes the next setter. It may point into d.keyed because a std::map
    // does not move its entries when others are added; it is not used after d has been moved away.
    std::vector<Setter>* target = &d.implicit;
    for (size_t i = 1; i < elements.size(); ++i) {
        const ReadElement& e = elements[i];
        if (e.tag == u"Style" && e.depth == 1) {
            std::u16string key;
            for (const Setter& a : e.attributes) {
                if (a.property == u"Key")
                    key = a.value;
            }
            // Two Style elements with the same Key fill one list, and a Style without a Key goes
            // under the empty key.
            target = &d.keyed[key];
            continue;
        }
        // A setter directly below the root ends the Style before it. Setter, Style "a" holding a
        // Setter, Setter puts the first and last into implicit and the middle one under "a".
        if (e.depth == 1)
            target = &d.implicit;
        // The values are taken by position below, so Property has to be first and Value second.
        const bool wellFormed = e.tag == u"Setter" && e.attributes.size() == 2 &&
                                e.attributes[0].property == u"Property" && e.attributes[1].property == u"Value";
        if (!wellFormed) {
            if (report)
                report->Add(path, "not a setter of Property then Value: <" + WideToUtf8(e.tag) + ">");
            continue;
        }
        target->push_back({e.attributes[0].value, e.attributes[1].value});
    }
    scan.dictionaries.push_back(std::move(d));
}

}  // namespace

// Appends to *elements without clearing it, so callers pass an empty vector; after true they take
// elements[0] as the root.
bool ReadMarkupFile(const std::u16string& path, std::vector<ReadElement>* elements, std::string* error)
{
    CMarkupReader reader;
    if (!reader.LoadFile(path.c_str()) || !reader.HasRoot()) {
        *error = reader.ErrorText() ? WideToUtf8(reader.ErrorText()) : "no root element";
        if (reader.ErrorContext() && *reader.ErrorContext())
            *error += " at \"" + WideToUtf8(reader.ErrorContext()) + "\"";
        return false;
    }
    // Record 1 is the root; records follow in document order.
    const MarkupRecord* records = reader.Records();
    for (ULONG i = 1; i < reader.RecordCount(); ++i) {
        ReadElement e;
        e.tag = reader.Name(i);
        e.text = reader.Content(i) ? reader.Content(i) : u"";
        // Climbs the parent records until 0, which is no element: the root's parent is 0 and gives
        // depth 0, a child of record 1 climbs once and gets 1.
        for (ULONG p = records[i].parent; p != 0; p = records[p].parent)
            ++e.depth;
        MarkupAttributeList list;
        list.Fill(reader, i);
        for (ULONG a = 0; a < list.Count(); ++a)
            e.attributes.push_back({list.Name(a), list.Value(a)});
        // The reader's own count, kept beside the list that was filled, so that ScanMarkup can
        // tell when an element has more than the list takes.
        e.attributeCount = reader.AttributeCount(i);
        elements->push_back(std::move(e));
    }
    return true;
}

// folder has to end with a backslash, since the names are appended directly. A null report
// silences the messages; the scan comes back either way, possibly without dictionaries.
MarkupScan ScanMarkup(const std::u16string& folder, CResourceReport* report)
{
    MarkupScan scan;
    scan.skinFolder = folder + u"Skin\\Mornvale\\";
    const std::u16string resource = scan.skinFolder + kResourceDictionary;
    std::vector<ReadElement> merged;
    std::string error;
    if (!ReadMarkupFile(resource, &merged, &error)) {
        if (report)
            report->Add(resource, "does not parse: " + error);
    } else if (merged[0].tag != kMergedRoot) {
        if (report)
            report->Add(resource, "root is not " + WideToUtf8(kMergedRoot));
    } else {
        for (size_t i = 1; i < merged.size(); ++i) {
            for (const Setter& a : merged[i].attributes) {
                // A second character ':' marks a full path, which is used as it stands; other
                // values, such as "Button.cml", are taken from the skin folder. The size test
                // comes first because a[1] needs two characters.
                if (a.property == u"Source")
                    ReadDictionary(a.value.size() > 1 && a.value[1] == u':' ? a.value : scan.skinFolder + a.value,
                                   scan, report);
            }
        }
    }

    std::vector<std::u16string> paths = ListFiles(folder, u"Skin\\Mornvale", u".cml");
    for (const std::u16string& p : ListFiles(folder, u"profile", u".cml"))
        paths.push_back(p);
    for (const std::u16string& path : paths) {
        if (IsStyleFile(path, scan))
            continue;
        ScannedFile file{path, false, {}};
        std::vector<ReadElement> elements;
        if (!ReadMarkupFile(path, &elements, &error)) {
            if (report)
                report->Add(path, "does not parse: " + error);
            // Kept with parsed still false and no elements, so the path remains visible to the
            // checks.
            scan.files.push_back(std::move(file));
            continue;
        }
        file.parsed = true;
        for (ReadElement& e : elements) {
            // Moves the attributes out of e, so the loop below has to read them from s;
            // e.attributeCount is a plain number and stays valid.
            ScannedElement s{e.tag, {}, std::move(e.attributes), e.depth};
            for (const Setter& a : s.attributes) {
                if (a.property == u"Name")
                    s.name = a.value;
                if (a.value.rfind(u"ml_", 0) == 0) {
                    const bool control = a.property == u"Text" || a.property == u"Tooltip" ||
                                         a.property == u"ToolTip" || a.property == u"Content";
                    // Once a control shows the key the flag stays true, whatever later uses say. A
                    // key met elsewhere first is entered as false.
                    scan.keys[a.value] = scan.keys[a.value] || control;
                }
            }
            if (e.attributeCount > 64 && report)
                report->Add(path, "<" + WideToUtf8(s.tag) + "> holds " + std::to_string(e.attributeCount) +
                                      " attributes (at most 64 are read)");
            file.elements.push_back(std::move(s));
        }
        scan.files.push_back(std::move(file));
    }
    return scan;
}

}  // namespace mornvale::resources
