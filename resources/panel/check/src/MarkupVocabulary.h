// What each markup tag takes: the elements' attribute names (exact,
// case-sensitive), as the element classes read them. "Style" is the
// parser's own and is taken everywhere.
#pragma once

#include <string>
#include <vector>

namespace mornvale::resources {

// Every tag, in table order.
std::vector<std::u16string> KnownTags();
// Whether `tag` is an element of the markup (the controller's tags, and
// "Window" for a dialog's root).
bool IsKnownTag(const std::u16string& tag);
// Whether an element of `tag` takes the attribute `name`.
bool TakesAttribute(const std::u16string& tag, const std::u16string& name);
// Whether the attribute's value names a picture.
bool IsPictureAttribute(const std::u16string& name);

}  // namespace mornvale::resources
