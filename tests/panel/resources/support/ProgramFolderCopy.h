// The laid-out program folder, and a private copy of it on a fresh
// simulated PC for tests that break a file on purpose.
#pragma once

#include "support/pc_files.h"

#include <string>

namespace kx::test {

inline constexpr char16_t kProgramFolder[] = u"C:\\Program Files\\Mornvale\\";

// The build's simulated PC (build/pc) as the file system root.
void UseLaidOutPc();

// A TempPc holding a copy of the laid-out program folder.
class ProgramFolderCopy {
public:
    ProgramFolderCopy();
    // Host path of a file of the copy, relative to the program folder
    // ("Skin/Mornvale/MainWindow.cml").
    std::string Host(const std::string& relative) const;
    // Replaces the first occurrence of `from` in the file; false when absent.
    bool Replace(const std::string& relative, const std::string& from, const std::string& to) const;
    std::string Read(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& bytes) const;
    void Remove(const std::string& relative) const;

private:
    TempPc m_Pc;
    std::string m_Root;
};

}  // namespace kx::test
