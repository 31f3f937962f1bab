// The controls the handlers look up by name, with the kind each must be,
// and the values some of them must carry: the check's list of what the
// program expects of its skin files.
#pragma once

#include <string>
#include <vector>

namespace mornvale::resources {

struct ControlRow {
    std::u16string file;  // below the skin folder, without ".cml"
    std::u16string name;
    std::u16string kind;  // a tag; "Canvas" also admits "Panel"
};

struct ValueRow {
    std::u16string file;
    std::u16string name;
    std::u16string attribute;
    std::u16string value;  // exact; a value ending in '*' is a prefix
};

std::vector<ControlRow> ControlManifest();
std::vector<ValueRow> ValueManifest();
// The sample-rate pages, and the order in which such a page takes the
// places of its rate canvases for the supported rates (ascending).
std::vector<std::u16string> SamplingRatePages();
std::vector<std::u16string> RateSlotOrder();
// Panel names whose "apo<Panel>.cml" must exist: the handler factory's page
// names and every endpoint's volume and settings pages.
std::vector<std::u16string> RequiredPanels();

}  // namespace mornvale::resources
