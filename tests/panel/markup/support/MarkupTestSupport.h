// Shared helpers of the markup tests: a fresh simulated PC folder tree, and
// whole files written and read through the desktop's file calls.
#pragma once

#include "base/wintypes.h"

#include <string>

namespace markup_test {

// A fresh folder tree for the simulated PC, removed afterwards; file faults
// are lifted when it goes.
class TempPc {
public:
    TempPc();
    ~TempPc();
    TempPc(const TempPc&) = delete;
    TempPc& operator=(const TempPc&) = delete;

private:
    std::string m_Path;
};

bool PutFile(const std::u16string& path, const std::string& bytes);
// The file's bytes; "<missing>" when it cannot be opened.
std::string GetFile(const std::u16string& path);
bool FileExists(const std::u16string& path);

// Readable forms for assertion messages.
std::string Narrow(const std::u16string& text);
std::string Narrow(const WCHAR* text);

}  // namespace markup_test
