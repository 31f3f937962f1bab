#include "support/ScratchFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kx::fuzz {

ScratchFile::ScratchFile(const char* name)
    : m_path((std::filesystem::temp_directory_path() /
              ("kx-fuzz-" + std::to_string(::getpid()) + "-" + name))
                 .string())
{
}

ScratchFile::~ScratchFile()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);  // a folder a target made there too
}

void ScratchFile::Write(const uint8_t* data, size_t size) const
{
    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    if (!file || (size && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", m_path.c_str());
        std::abort();
    }
}

}  // namespace kx::fuzz
