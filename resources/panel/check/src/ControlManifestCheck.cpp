#include "ControlManifest.h"
#include "MarkupScan.h"

#include "base/wstring.h"
#include "markup/ValueParsers.h"

using kx::Utf8ToWide;
using kx::WideToUtf8;

#include <map>
#include <set>

namespace mornvale::resources {
namespace {

std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }

using FileElements = std::map<std::u16string, std::multimap<std::u16string, const ScannedElement*>>;

std::u16string SkinRelativeStem(const std::u16string& skinFolder, const std::u16string& path)
{
    if (path.compare(0, skinFolder.size(), skinFolder) != 0)
        return {};
    return path.substr(skinFolder.size(), path.size() - skinFolder.size() - 4);
}

bool KindMatches(const std::u16string& kind, const std::u16string& tag)
{
    return tag == kind || (kind == u"Canvas" && tag == u"Panel");
}

const std::u16string* AttributeOf(const ScannedElement& e, const std::u16string& name)
{
    for (const Setter& a : e.attributes) {
        if (a.property == name)
            return &a.value;
    }
    return nullptr;
}

}  // namespace

void CheckControlManifest(const MarkupScan& scan, CResourceReport& report)
{
    FileElements files;
    for (const ScannedFile& file : scan.files) {
        const std::u16string stem = SkinRelativeStem(scan.skinFolder, file.path);
        auto& names = files[stem];
        for (const ScannedElement& e : file.elements)
            names.emplace(e.name, &e);
    }
    auto fileOf = [&](const std::u16string& stem) { return scan.skinFolder + stem + u".cml"; };

    for (const ControlRow& row : ControlManifest()) {
        auto file = files.find(row.file);
        if (file == files.end()) {
            report.Add(fileOf(row.file), "missing (it holds " + Utf8(row.name) + ")");
            continue;
        }
        auto [first, last] = file->second.equal_range(row.name);
        if (first == last) {
            report.Add(fileOf(row.file), "has no " + Utf8(row.kind) + " " + Utf8(row.name));
            continue;
        }
        if (std::next(first) != last)
            report.Add(fileOf(row.file), "holds " + Utf8(row.name) + " twice");
        if (!KindMatches(row.kind, first->second->tag))
            report.Add(fileOf(row.file), Utf8(row.name) + " is a " + Utf8(first->second->tag) + ", not a " +
                                             Utf8(row.kind));
    }
    for (const ValueRow& row : ValueManifest()) {
        auto file = files.find(row.file);
        if (file == files.end())
            continue;  // reported above
        auto found = file->second.find(row.name);
        if (found == file->second.end())
            continue;
        const std::u16string* value = AttributeOf(*found->second, row.attribute);
        const bool prefix = !row.value.empty() && row.value.back() == u'*';
        const std::u16string wanted = prefix ? row.value.substr(0, row.value.size() - 1) : row.value;
        if (!value || (prefix ? value->compare(0, wanted.size(), wanted) != 0 : *value != wanted))
            report.Add(fileOf(row.file), Utf8(row.name) + " " + Utf8(row.attribute) + " is " +
                                             (value ? "\"" + Utf8(*value) + "\"" : "unset") + ", wants \"" +
                                             Utf8(row.value) + "\"");
    }

    // The rate canvases' places, taken in slot order, run across each row
    // and then down, so that supported rates read in ascending order.
    for (const std::u16string& page : SamplingRatePages()) {
        auto file = files.find(page);
        if (file == files.end())
            continue;
        std::vector<std::pair<LONG, LONG>> places;
        for (const std::u16string& canvas : RateSlotOrder()) {
            auto found = file->second.find(canvas);
            if (found == file->second.end())
                break;
            const std::u16string* left = AttributeOf(*found->second, u"Left");
            const std::u16string* top = AttributeOf(*found->second, u"Top");
            places.emplace_back(top ? ReadDecimal(top->c_str()) : 0, left ? ReadDecimal(left->c_str()) : 0);
        }
        for (size_t i = 1; i < places.size(); ++i) {
            if (!(places[i - 1] < places[i]))
                report.Add(fileOf(page), "rate canvas " + Utf8(RateSlotOrder()[i]) + " is out of the places' order");
        }
    }

    // Every panel a jack menu offers, and every page the program may open,
    // has its markup file.
    std::set<std::u16string> panels;
    for (const std::u16string& p : RequiredPanels())
        panels.insert(p);
    for (const auto& [stem, names] : files) {
        if (stem.rfind(u"Menu", 0) != 0 || stem == u"MenuTextBox")
            continue;
        for (const auto& [name, element] : names) {
            if (element->tag == u"SkinMenuItem")
                panels.insert(name);
        }
    }
    for (const std::u16string& panel : panels) {
        if (!files.count(u"apo" + panel))
            report.Add(fileOf(u"apo" + panel), "missing (panel " + Utf8(panel) + ")");
    }
    // A page's root carries the page's name, which attaches its handler.
    for (const auto& [stem, names] : files) {
        if (stem.rfind(u"apo", 0) != 0)
            continue;
        const ScannedFile* file = nullptr;
        for (const ScannedFile& f : scan.files) {
            if (f.path == fileOf(stem))
                file = &f;
        }
        if (file && !file->elements.empty() && file->elements[0].name != stem.substr(3))
            report.Add(file->path, "root is named " + Utf8(file->elements[0].name));
    }
}

}  // namespace mornvale::resources
