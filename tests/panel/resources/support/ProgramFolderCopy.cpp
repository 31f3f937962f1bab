/*
 * Copies the laid-out program folder under KX_PC_ROOT_DIR into the file system root in force when
 * the object is built, then reads, patches or deletes single files there. The file operations
 * share m_Root and turn a relative path into a host path through Host, so edits land in the copy.
 */
#include "support/ProgramFolderCopy.h"

#include "win32/sim.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace kx::test {
namespace {

const std::string kProgramFolderHost = "C/Program Files/Mornvale";

}  // namespace

void UseLaidOutPc() { kx::win32::SetFileSystemRoot(KX_PC_ROOT_DIR); }

ProgramFolderCopy::ProgramFolderCopy()
{
    // m_Pc is constructed before this body runs, so the root read here is the one in force after
    // it.
    m_Root = kx::win32::FileSystemRoot() + "/" + kProgramFolderHost;
    std::filesystem::create_directories(m_Root);
    std::filesystem::copy(std::string(KX_PC_ROOT_DIR) + "/" + kProgramFolderHost, m_Root,
                          std::filesystem::copy_options::recursive);
}

std::string ProgramFolderCopy::Host(const std::string& relative) const { return m_Root + "/" + relative; }

std::string ProgramFolderCopy::Read(const std::string& relative) const
{
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void ProgramFolderCopy::Write(const std::string& relative, const std::string& bytes) const
{
    std::ofstream(Host(relative), std::ios::binary | std::ios::trunc) << bytes;
}

bool ProgramFolderCopy::Replace(const std::string& relative, const std::string& from, const std::string& to) const
{
    std::string text = Read(relative);
    const size_t at = text.find(from);
    if (at == std::string::npos)
        return false;
    // An absent text returned earlier, so the file is rewritten just when something changed.
    text.replace(at, from.size(), to);
    Write(relative, text);
    return true;
}

void ProgramFolderCopy::Remove(const std::string& relative) const { std::filesystem::remove(Host(relative)); }

}  // namespace kx::test
