// One pass over the program folder's markup: the style dictionaries and
// every markup file, read with the panel's own reader. The checks of the
// markup, the language table and the control manifest share it.
#pragma once

#include "resources/ResourceCheck.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mornvale::resources {

struct Setter {
    std::u16string property;
    std::u16string value;
};

struct StyleDictionary {
    std::u16string file;
    std::u16string root;  // the tags it serves are those its root name holds
    std::vector<Setter> implicit;
    std::map<std::u16string, std::vector<Setter>> keyed;
};

struct ScannedElement {
    std::u16string tag;
    std::u16string name;
    std::vector<Setter> attributes;  // in document order
    int depth = 0;                   // the root is at 0, its children at 1
};

struct ScannedFile {
    std::u16string path;
    bool parsed = false;
    std::vector<ScannedElement> elements;  // document order, the root first
};

struct MarkupScan {
    std::u16string skinFolder;
    std::vector<StyleDictionary> dictionaries;  // merged order
    std::vector<ScannedFile> files;             // skin and profile markup
    // Language keys the markup names, with whether a control shows them as
    // text or tooltip (the language switch finds those by their text).
    std::map<std::u16string, bool> keys;
};

// Problems of reading go to report when it is given.
MarkupScan ScanMarkup(const std::u16string& folder, CResourceReport* report);

// The markup reader's reading of one file; false (with the reader's error
// text in *error) when it does not parse.
struct ReadElement {
    std::u16string tag;
    std::vector<Setter> attributes;
    std::u16string text;
    ULONG attributeCount = 0;
    int depth = 0;
};
bool ReadMarkupFile(const std::u16string& path, std::vector<ReadElement>* elements, std::string* error);

// Each locale's texts as the program shows them (its own over en-US's).
using LanguageTables = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

// The parts of the check (ResourceCheck.h says what each covers).
void CheckMarkupFiles(const MarkupScan& scan, CResourceReport& report);
void CheckLanguageFiles(const std::u16string& folder, const MarkupScan& scan, CResourceReport& report);
void CheckTextWidths(const MarkupScan& scan, const LanguageTables& shown, CResourceReport& report);
void CheckControlManifest(const MarkupScan& scan, CResourceReport& report);
void CheckProgramFiles(const std::u16string& folder, CResourceReport& report);

}  // namespace mornvale::resources
