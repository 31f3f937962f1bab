// A file (or folder) of this process's own in the temporary folder, for
// targets whose reader takes a path: each input is written to it before
// the read, and it goes when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kx::fuzz {

class ScratchFile {
public:
    // `name` tells the targets' files apart; the process id makes it unique.
    explicit ScratchFile(const char* name);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Replaces the file's content; aborts when it cannot be written.
    void Write(const uint8_t* data, size_t size) const;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace kx::fuzz
