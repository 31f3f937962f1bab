// Registry hive of one simulated PC: a tree of keys holding typed values,
// kept in memory and persisted to one file.
//
// Hive file (all integers little-endian):
//
//   offset  size  field
//   0       8     magic "KXHIVE\0\1"
//   8       4     payload length N in bytes
//   12      4     CRC-32 (IEEE 802.3) of the payload
//   16      N     payload: the root key record
//
//   key record:   u16 name length L (UTF-16 units), L x u16 name,
//                 u32 value count, value records,
//                 u32 sub-key count, key records
//   value record: u16 name length L, L x u16 name,
//                 u32 type, u32 data length D, D bytes of data
//
// A file is accepted only when its length is exactly 16 + N, the CRC
// matches, every count and length fits inside the payload, names keep to
// the registry's limits, nesting is at most kMaxDepth and no bytes are left
// over. A rejected file leaves the hive in memory as it was.
//
// Save writes "<path>.tmp", flushes it to disk, renames it over the hive
// file and flushes the folder: the file on disk is always either the old or
// the new hive. Volatile keys (and everything below them) are not saved.
#pragma once

#include "base/wintypes.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kx::nt {

class Hive {
public:
    static constexpr size_t kMaxKeyNameChars = 255;
    static constexpr size_t kMaxValueNameChars = 16383;
    static constexpr size_t kMaxValueBytes = 1u << 20;
    static constexpr size_t kMaxDepth = 128;
    static constexpr size_t kMaxFileBytes = 64u << 20;

    struct Value {
        std::u16string name;
        ULONG type = 0;
        std::vector<UCHAR> data;
    };

    struct Key {
        std::u16string name;
        bool isVolatile = false;
        bool deleted = false;
        Key* parent = nullptr;
        std::vector<Value> values;                 // in creation order
        std::vector<std::shared_ptr<Key>> subkeys;  // sorted, case-insensitive
    };

    enum class LoadResult { Ok, Missing, Corrupt, IoError };

    // Where a save stops, to show what a crash at that point leaves behind.
    enum class SaveFault { None, BeforeRename, HalfWrittenTemp };

    Hive();

    // Every operation below expects the caller to hold Lock().
    std::recursive_mutex& Lock() { return m_lock; }

    const std::shared_ptr<Key>& Root() const { return m_root; }
    // Drops every key; open handles keep their (now deleted) keys.
    void Clear();

    static std::shared_ptr<Key> FindSubkey(const Key& parent, const std::u16string& name);
    // Opens or creates; *created tells which. Null when the name is invalid.
    std::shared_ptr<Key> CreateSubkey(Key& parent, const std::u16string& name, bool isVolatile, bool* created);
    // Removes a key that has no sub-keys; false when it has some.
    bool DeleteKey(Key& key);

    static Value* FindValue(Key& key, const std::u16string& name);
    void SetValue(Key& key, const std::u16string& name, ULONG type, const UCHAR* data, size_t length);
    bool DeleteValue(Key& key, const std::u16string& name);

    static bool ValidKeyName(const std::u16string& name);
    static bool ValidValueName(const std::u16string& name);
    static bool NamesEqual(const std::u16string& a, const std::u16string& b);
    // Case-insensitive order of key names (<0, 0, >0).
    static int CompareNames(const std::u16string& a, const std::u16string& b);

    // The CRC-32 (IEEE 802.3) of the file's payload.
    static uint32_t Checksum(const UCHAR* bytes, size_t length);

    // Whole-hive serialisation in the file format above.
    std::vector<UCHAR> Serialize() const;
    // Replaces the tree with the parsed one; false (tree untouched) when the
    // bytes are not a valid hive file.
    bool Deserialize(const UCHAR* bytes, size_t length);

    LoadResult Load(const std::string& path);
    bool Save(const std::string& path);
    void SetSaveFault(SaveFault fault) { m_saveFault = fault; }

    // Bumped on every change of saved content; lets a caller flush lazily.
    uint64_t Generation() const { return m_generation; }

private:
    void Touched(const Key& key);

    mutable std::recursive_mutex m_lock;
    std::shared_ptr<Key> m_root;
    uint64_t m_generation = 0;
    SaveFault m_saveFault = SaveFault::None;
};

}  // namespace kx::nt
