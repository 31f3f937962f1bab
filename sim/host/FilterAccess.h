// What the simulated PC's commands share to reach a published filter: its
// name in narrow text, an NTSTATUS as the command line prints it, and the
// open of a filter by name or symbolic link.
#pragma once

#include "ksclient/audio_client.h"

#include <string>

namespace kx::sim {

// "0xC0000010"
std::string StatusText(NTSTATUS status);
// ASCII of a UTF-16 name ('?' for anything beyond).
std::string NarrowText(const std::u16string& text);
// Opens a filter by subdevice name (case-insensitive) or, for a name that
// starts with '\', by symbolic link; false with a one-line reason naming the
// published filters.
bool OpenFilter(const std::string& name, kx::ksclient::KsFilter* filter, std::string* error);

}  // namespace kx::sim
