/*
 * Turns equaliser profiles into bytes and back, and keeps them in a hidden file. Each record is a
 * name length, the name in UTF-16 units and one float per band, all little-endian, so
 * ParseEQProfiles and SerializeEQProfiles must change together. Reading accepts as many whole
 * records as it finds, while writing replaces the old file only once the new one is complete.
 */
#include "pages/EQProfileFile.h"

#include "win32/winbase.h"

#include <cmath>
#include <cstring>

namespace {

constexpr size_t kGainBytes = kEQBandCount * sizeof(float);

// The top byte is widened before its shift because as an int it could run into the sign bit.
uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

float ReadF32(const uint8_t* p)
{
    const uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

EQProfiles ParseEQProfiles(const std::vector<uint8_t>& bytes)
{
    EQProfiles profiles;
    size_t at = 0;
    // The subtraction cannot wrap, since at moves on only by a record that was found to fit.
    while (bytes.size() - at >= 4) {
        const uint32_t length = ReadU32(&bytes[at]);
        // A bad length gives no way to find the next record, so parsing ends here and keeps the
        // profiles read so far.
        if (length == 0 || length > kEQProfileNameMax)
            break;
        // With ten bands, a name of 5 units takes 4 + 10 + 40 = 54 bytes.
        const size_t record = 4 + 2 * size_t(length) + kGainBytes;
        if (bytes.size() - at < record)
            break;
        std::u16string name;
        const uint8_t* units = &bytes[at + 4];
        for (uint32_t i = 0; i < length; ++i) {
            const char16_t unit = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
            // A zero unit ends the name early, but the record is still skipped by its stated
            // length.
            if (unit == 0)
                break;
            name.push_back(unit);
        }
        EQGains gains{};
        bool finite = true;
        const uint8_t* gainBytes = units + 2 * size_t(length);
        for (size_t band = 0; band < kEQBandCount; ++band) {
            gains[band] = ReadF32(gainBytes + 4 * band);
            finite = finite && std::isfinite(gains[band]);
        }
        // A gain that is infinite or not a number drops this profile only; the next record is
        // still read.
        if (finite)
            profiles.emplace(name, gains);  // a name stored twice keeps the first
        at += record;
    }
    return profiles;
}

std::vector<uint8_t> SerializeEQProfiles(const EQProfiles& profiles)
{
    std::vector<uint8_t> out;
    for (const auto& [name, gains] : profiles) {
        PutU32(out, static_cast<uint32_t>(name.size()));
        for (char16_t unit : name) {
            out.push_back(static_cast<uint8_t>(unit & 0xFF));
            out.push_back(static_cast<uint8_t>(unit >> 8));
        }
        for (float gain : gains) {
            uint32_t bits;
            std::memcpy(&bits, &gain, sizeof bits);
            PutU32(out, bits);
        }
    }
    return out;
}

EQProfiles ReadEQProfileFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {};
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    DWORD read = 0;
    while (ReadFile(file, chunk, sizeof chunk, &read, nullptr) && read > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    CloseHandle(file);
    // What was read before a failure still counts.
    return ParseEQProfiles(bytes);
}

bool WriteEQProfileFile(const std::u16string& path, const EQProfiles& profiles)
{
    // Writing beside the target and moving afterwards leaves the old profiles whole if any step
    // fails.
    const std::u16string temporary = path + u".new";
    const std::vector<uint8_t> bytes = SerializeEQProfiles(profiles);
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_HIDDEN,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // No profiles means an empty file, which reads back as no profiles, so WriteFile is not
    // needed.
    const bool wrote = bytes.empty() || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                                   nullptr) &&
                                         written == bytes.size());
    // The file was opened without sharing, so it must be closed before it can be moved.
    const bool closed = CloseHandle(file) != FALSE;
    if (!wrote || !closed || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    // A failure to hide the file does not count, as the profiles are already stored.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0)
        SetFileAttributesW(path.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN);
    return true;
}
