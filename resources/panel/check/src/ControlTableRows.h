// The settings that profiles know, read from the program's own control
// table (main/ControlTable.h): a key, the endpoint kinds that have it as
// mask bits, the page word it belongs to; for the check of the profile
// documents, and the range of each from the configuration library's own
// property map.
#pragma once

#include <string>

namespace mornvale::resources {

// The control table's mask bit of an endpoint name (a kind without a bit of
// its own counts as Speaker, as in the program); 0 for a name of no kind.
int EndpointMaskBit(const std::u16string& endpointName);
// Whether a profile may set `key` on the page `pageWord` of an endpoint of `bit`.
bool ProfileMayName(const std::u16string& key, const std::u16string& pageWord, int bit);
// What is wrong with a profile's value text for the driver property `key`,
// read as the program reads it (by the row's value type) and checked by
// DriverValueRangeProblem; empty when the value is sound.
std::string DriverValueProblem(const std::u16string& key, const std::u16string& value);

}  // namespace mornvale::resources
