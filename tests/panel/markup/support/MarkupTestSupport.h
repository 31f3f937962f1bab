// Shared helpers of the markup tests: the simulated PC's files (shared
// with the other panel tests) and readable forms of texts.
#pragma once

#include "base/wintypes.h"
#include "support/pc_files.h"

#include <string>

namespace markup_test {

using kx::test::FileExists;
using kx::test::GetFile;
using kx::test::PutFile;
using kx::test::TempPc;

// Readable forms for assertion messages.
std::string Narrow(const std::u16string& text);
std::string Narrow(const WCHAR* text);

}  // namespace markup_test
