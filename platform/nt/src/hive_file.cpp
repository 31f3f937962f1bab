// Hive file reading and writing; the format is described in nt/hive.h.
#include "nt/hive.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx::nt {

namespace {

constexpr UCHAR kMagic[8] = {'K', 'X', 'H', 'I', 'V', 'E', 0, 1};
constexpr size_t kHeaderBytes = 16;

}  // namespace

uint32_t Hive::Checksum(const UCHAR* p, size_t n)
{
    static const auto table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace {

class Writer {
public:
    std::vector<UCHAR> bytes;
    void U16(uint16_t v) { bytes.push_back(UCHAR(v)); bytes.push_back(UCHAR(v >> 8)); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(UCHAR(v >> (8 * i)));
    }
    void Name(const std::u16string& s)
    {
        U16(uint16_t(s.size()));
        for (char16_t c : s)
            U16(uint16_t(c));
    }
    void KeyRecord(const Hive::Key& key)
    {
        Name(key.name);
        U32(uint32_t(key.values.size()));
        for (const Hive::Value& v : key.values) {
            Name(v.name);
            U32(v.type);
            U32(uint32_t(v.data.size()));
            bytes.insert(bytes.end(), v.data.begin(), v.data.end());
        }
        uint32_t kept = 0;
        for (const auto& k : key.subkeys)
            kept += k->isVolatile ? 0 : 1;
        U32(kept);
        for (const auto& k : key.subkeys)
            if (!k->isVolatile)
                KeyRecord(*k);
    }
};

class Reader {
public:
    Reader(const UCHAR* p, size_t n) : m_p(p), m_n(n) {}
    bool AtEnd() const { return m_pos == m_n; }
    bool U16(uint16_t* v)
    {
        if (m_n - m_pos < 2)
            return false;
        *v = uint16_t(m_p[m_pos] | (m_p[m_pos + 1] << 8));
        m_pos += 2;
        return true;
    }
    bool U32(uint32_t* v)
    {
        if (m_n - m_pos < 4)
            return false;
        *v = uint32_t(m_p[m_pos]) | uint32_t(m_p[m_pos + 1]) << 8 | uint32_t(m_p[m_pos + 2]) << 16 |
             uint32_t(m_p[m_pos + 3]) << 24;
        m_pos += 4;
        return true;
    }
    bool Name(std::u16string* s, size_t maxChars)
    {
        uint16_t len;
        if (!U16(&len) || len > maxChars || (m_n - m_pos) / 2 < len)
            return false;
        s->resize(len);
        for (uint16_t i = 0; i < len; ++i) {
            uint16_t c = 0;
            U16(&c);  // cannot fail: the length was checked above
            (*s)[i] = char16_t(c);
        }
        return true;
    }
    bool Bytes(std::vector<UCHAR>* out, size_t n)
    {
        if (m_n - m_pos < n)
            return false;
        out->assign(m_p + m_pos, m_p + m_pos + n);
        m_pos += n;
        return true;
    }
    // Every record needs at least this many bytes; bounds a count before
    // anything is reserved for it.
    bool CountFits(uint32_t count, size_t minRecordBytes) const
    {
        return count <= (m_n - m_pos) / minRecordBytes;
    }

    bool KeyRecord(Hive::Key* key, size_t depth, bool isRoot)
    {
        if (depth > Hive::kMaxDepth)
            return false;
        if (!Name(&key->name, Hive::kMaxKeyNameChars))
            return false;
        if (isRoot ? !key->name.empty() : !Hive::ValidKeyName(key->name))
            return false;
        uint32_t valueCount;
        if (!U32(&valueCount) || !CountFits(valueCount, 10))
            return false;
        key->values.resize(valueCount);
        for (Hive::Value& v : key->values) {
            uint32_t length;
            if (!Name(&v.name, Hive::kMaxValueNameChars) || !Hive::ValidValueName(v.name))
                return false;
            if (!U32(&v.type) || !U32(&length) || length > Hive::kMaxValueBytes || !Bytes(&v.data, length))
                return false;
        }
        for (size_t i = 0; i < key->values.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (Hive::NamesEqual(key->values[i].name, key->values[j].name))
                    return false;
        uint32_t subkeyCount;
        if (!U32(&subkeyCount) || !CountFits(subkeyCount, 10))
            return false;
        for (uint32_t i = 0; i < subkeyCount; ++i) {
            auto child = std::make_shared<Hive::Key>();
            child->parent = key;
            if (!KeyRecord(child.get(), depth + 1, false))
                return false;
            // Sub-keys are written sorted; anything else is not our file.
            if (!key->subkeys.empty() && Hive::CompareNames(key->subkeys.back()->name, child->name) >= 0)
                return false;
            key->subkeys.push_back(std::move(child));
        }
        return true;
    }

private:
    const UCHAR* m_p;
    size_t m_n;
    size_t m_pos = 0;
};

bool WriteAll(int fd, const UCHAR* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += w;
        n -= size_t(w);
    }
    return true;
}

void SyncFolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::vector<UCHAR> Hive::Serialize() const
{
    Writer payload;
    payload.KeyRecord(*m_root);
    Writer file;
    file.bytes.assign(kMagic, kMagic + sizeof(kMagic));
    file.U32(uint32_t(payload.bytes.size()));
    file.U32(Checksum(payload.bytes.data(), payload.bytes.size()));
    file.bytes.insert(file.bytes.end(), payload.bytes.begin(), payload.bytes.end());
    return file.bytes;
}

bool Hive::Deserialize(const UCHAR* bytes, size_t length)
{
    if (bytes == nullptr || length < kHeaderBytes || length > kMaxFileBytes)
        return false;
    if (std::memcmp(bytes, kMagic, sizeof(kMagic)) != 0)
        return false;
    Reader header(bytes + 8, 8);
    uint32_t payloadBytes, crc;
    header.U32(&payloadBytes);
    header.U32(&crc);
    if (payloadBytes != length - kHeaderBytes)
        return false;
    const UCHAR* payload = bytes + kHeaderBytes;
    if (Checksum(payload, payloadBytes) != crc)
        return false;
    Reader reader(payload, payloadBytes);
    auto root = std::make_shared<Key>();
    if (!reader.KeyRecord(root.get(), 0, true) || !reader.AtEnd())
        return false;
    Clear();  // handles still open on the old tree see deleted keys
    m_root = std::move(root);
    return true;
}

Hive::LoadResult Hive::Load(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LoadResult::Missing : LoadResult::IoError;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return LoadResult::IoError;
    }
    if (st.st_size < 0 || size_t(st.st_size) > kMaxFileBytes) {
        ::close(fd);
        return LoadResult::Corrupt;
    }
    std::vector<UCHAR> bytes(size_t(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t r = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += size_t(r);
    }
    ::close(fd);
    if (got != bytes.size())
        return LoadResult::IoError;
    return Deserialize(bytes.data(), bytes.size()) ? LoadResult::Ok : LoadResult::Corrupt;
}

bool Hive::Save(const std::string& path)
{
    std::vector<UCHAR> bytes = Serialize();
    std::string temp = path + ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t toWrite = m_saveFault == SaveFault::HalfWrittenTemp ? bytes.size() / 2 : bytes.size();
    bool ok = WriteAll(fd, bytes.data(), toWrite) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (m_saveFault != SaveFault::None)
        return false;  // the fault leaves its temporary file, as a crash would
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        const int why = errno;
        ::unlink(temp.c_str());
        errno = why;
        return false;
    }
    SyncFolderOf(path);
    return true;
}

}  // namespace kx::nt
