// The resource check of the panel's program folder (the simulated PC's
// C:\Program Files\Mornvale folder as laid out): every file the program
// reads is read the way the program reads it, and every problem becomes one
// line of the report. An empty report means the folder is sound.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <vector>

namespace mornvale::resources {

class CResourceReport {
public:
    void Add(const std::u16string& file, const std::string& problem);
    const std::vector<std::string>& Problems() const { return m_Problems; }
    bool Empty() const { return m_Problems.empty(); }
    // One problem a line.
    std::string Text() const;

private:
    std::vector<std::string> m_Problems;
};

// Windows paths of the folder's files whose name ends with `suffix` (case
// folded), below `subfolder` (empty: the whole folder), sorted.
std::vector<std::u16string> ListFiles(const std::u16string& folder, const std::u16string& subfolder,
                                      const std::u16string& suffix);

// The whole check of the program folder `folder` (with its backslash):
// - every markup file of the skin and the profiles parses, its tags and
//   attributes are the elements' own (at most 64), its pictures load, its
//   keyed styles resolve; each tag's first serving style dictionary is its
//   own; no implicit style appends ticks;
// - the language files' entries have their form, and the English table
//   holds every key the markup and the program's messages use, with
//   distinct texts for the keys controls show; in every locale, measured
//   as the skin measures a caption, every one-line text block (page titles
//   included) fits its control's width, the text of a sized button, check
//   box or radio button wraps within the control's height without breaking
//   a word, a combo box item fits the box's label and a menu item its
//   menu's MaxWidth;
// - each control the handlers look up is in its file with its kind and its
//   fixed values; every panel a menu or the factory names has its file;
// - the profiles and FactoryDefault.xml load, each driver value in them is
//   a number of its row's type within the range the configuration library
//   accepts for it, the test sounds have their
//   format and are heard, Information.info gives three texts a module,
//   ASIO.ini's GUIDs parse, the tray icon is one 32 x 32, 32-bit image.
CResourceReport CheckProgramFolder(const std::u16string& folder);

// What is wrong with `value` for the driver property `key` by the
// configuration library's own map ("KEY = V is outside ..."): a name the
// library does not know, or a value outside the range it accepts; empty
// when the library takes the value (or checks no range for the key).
std::string DriverValueRangeProblem(const std::u16string& key, double value);

}  // namespace mornvale::resources
