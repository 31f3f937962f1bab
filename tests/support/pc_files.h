// Shared by the panel's tests: a fresh folder tree for the simulated PC,
// and whole files written and read through the desktop's file calls
// (included as "support/pc_files.h").
#pragma once

#include "base/wintypes.h"

#include <string>

namespace kx::test {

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

// Writes the whole file (folders must exist); false when it cannot.
bool PutFile(const std::u16string& path, const std::string& bytes);
// The file's bytes; "<missing>" when it cannot be opened.
std::string GetFile(const std::u16string& path);
bool FileExists(const std::u16string& path);

}  // namespace kx::test
