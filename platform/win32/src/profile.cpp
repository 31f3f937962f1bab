// Private-profile (INI) files with the Windows rules: case-insensitive
// section and key names, blanks around names and values ignored, the first
// of duplicate sections or keys wins, a matching pair of single or double
// quotes around a read value is removed, a default loses its trailing
// blanks, truncation answers capacity - 1 (one string) or capacity - 2 (a
// list of strings). Lines whose first non-blank character is ';' are
// comments. Writes keep every other line as it was: a new key goes after
// the last line of its section, a new section at the end of the file, new
// lines end in CR LF. A file starting with the UTF-16LE byte-order mark is
// read and written as UTF-16; any other file as UTF-8.
#include "desktop.h"

#include "base/wstring.h"

#include <cstring>

using namespace kx::win32::detail;

namespace {

struct IniFile {
    std::vector<std::u16string> lines;  // without their line ends
    std::vector<std::u16string> ends;   // each line's own end ("\r\n", "\n", "")
    bool utf16 = false;
    bool utf8Bom = false;
    bool exists = false;
};

std::u16string ProfilePath(LPCWSTR fileName)
{
    std::u16string name(fileName);
    if (name.find('\\') == std::u16string::npos && name.find('/') == std::u16string::npos &&
        !(name.size() >= 2 && name[1] == ':'))
        return u"C:\\Windows\\" + name;
    return name;
}

bool ReadAll(const std::u16string& path, std::vector<BYTE>* bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD size = GetFileSize(h, nullptr);
    if (size == INVALID_FILE_SIZE || size > (64u << 20)) {
        CloseHandle(h);
        return false;
    }
    bytes->resize(size);
    DWORD got = 0;
    BOOL ok = size == 0 || ReadFile(h, bytes->data(), size, &got, nullptr);
    CloseHandle(h);
    bytes->resize(got);
    return ok;
}

IniFile Load(LPCWSTR fileName)
{
    IniFile ini;
    std::vector<BYTE> bytes;
    if (!ReadAll(ProfilePath(fileName), &bytes))
        return ini;
    ini.exists = true;
    std::u16string text;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        ini.utf16 = true;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<WCHAR>(bytes[i] | (bytes[i + 1] << 8));
    } else {
        size_t start = 0;
        if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            ini.utf8Bom = true;
            start = 3;
        }
        text = kx::Utf8ToWide(std::string(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.end()));
    }
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find(u'\n', pos);
        if (nl == std::u16string::npos) {
            ini.lines.push_back(text.substr(pos));
            ini.ends.push_back(u"");
            break;
        }
        bool cr = nl > pos && text[nl - 1] == '\r';
        ini.lines.push_back(text.substr(pos, nl - pos - (cr ? 1 : 0)));
        ini.ends.push_back(cr ? u"\r\n" : u"\n");
        pos = nl + 1;
    }
    return ini;
}

bool Save(const IniFile& ini, LPCWSTR fileName)
{
    std::u16string text;
    for (size_t i = 0; i < ini.lines.size(); ++i)
        text += ini.lines[i] + ini.ends[i];
    std::vector<BYTE> bytes;
    if (ini.utf16) {
        bytes = {0xFF, 0xFE};
        for (WCHAR c : text) {
            bytes.push_back(static_cast<BYTE>(c & 0xFF));
            bytes.push_back(static_cast<BYTE>(c >> 8));
        }
    } else {
        if (ini.utf8Bom)
            bytes = {0xEF, 0xBB, 0xBF};
        std::string u = kx::WideToUtf8(text);
        bytes.insert(bytes.end(), u.begin(), u.end());
    }
    HANDLE h = CreateFileW(ProfilePath(fileName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = bytes.empty() || WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == bytes.size();
}

std::u16string Trim(const std::u16string& s)
{
    size_t b = s.find_first_not_of(u" \t");
    if (b == std::u16string::npos)
        return {};
    size_t e = s.find_last_not_of(u" \t");
    return s.substr(b, e - b + 1);
}

bool IsComment(const std::u16string& line)
{
    std::u16string t = Trim(line);
    return !t.empty() && t[0] == ';';
}

// Section name of a header line, or false.
bool SectionOf(const std::u16string& line, std::u16string* name)
{
    std::u16string t = Trim(line);
    if (t.empty() || t[0] != '[')
        return false;
    size_t close = t.find(']');
    *name = Trim(t.substr(1, close == std::u16string::npos ? std::u16string::npos : close - 1));
    return true;
}

// Key and raw value of an entry line; a line without '=' is a key with no value.
bool EntryOf(const std::u16string& line, std::u16string* key, std::u16string* value)
{
    if (IsComment(line))
        return false;
    std::u16string t = Trim(line);
    if (t.empty())
        return false;
    size_t eq = t.find('=');
    *key = Trim(t.substr(0, eq));
    *value = eq == std::u16string::npos ? std::u16string() : Trim(t.substr(eq + 1));
    return !key->empty() || eq != std::u16string::npos;
}

bool Same(const std::u16string& a, const std::u16string& b) { return kx::WideCompareInsensitive(a.c_str(), b.c_str()) == 0; }

// Line range [begin, end) of the first section named so (begin = the header).
bool FindSection(const IniFile& ini, const std::u16string& section, size_t* begin, size_t* end)
{
    std::u16string name;
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (SectionOf(ini.lines[i], &name) && Same(name, section)) {
            size_t j = i + 1;
            std::u16string other;
            while (j < ini.lines.size() && !SectionOf(ini.lines[j], &other))
                ++j;
            *begin = i;
            *end = j;
            return true;
        }
    }
    return false;
}

std::u16string Unquote(const std::u16string& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

DWORD CopyString(const std::u16string& s, LPWSTR buffer, DWORD capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    return static_cast<DWORD>(CopyOut(s, buffer, capacity));
}

// Strings each terminated, plus a final terminator; a list that does not fit
// is cut and ends in two terminators, answering capacity - 2.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD capacity)
{
    if (!buffer || capacity == 0)
        return 0;
    if (capacity == 1) {
        buffer[0] = 0;
        return 0;
    }
    std::u16string all;
    for (auto& s : items) {
        all += s;
        all += u'\0';
    }
    if (all.size() + 1 <= capacity) {
        std::memcpy(buffer, all.data(), all.size() * sizeof(WCHAR));
        buffer[all.size()] = 0;
        return static_cast<DWORD>(all.size());
    }
    std::memcpy(buffer, all.data(), (capacity - 2) * sizeof(WCHAR));
    buffer[capacity - 2] = 0;
    buffer[capacity - 1] = 0;
    return capacity - 2;
}

std::vector<std::u16string> SectionNames(const IniFile& ini)
{
    std::vector<std::u16string> names;
    std::u16string name;
    for (auto& l : ini.lines)
        if (SectionOf(l, &name))
            names.push_back(name);
    return names;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD capacity,
                               LPCWSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    IniFile ini = Load(fileName);
    std::u16string def = defaultValue ? std::u16string(defaultValue) : std::u16string();
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    if (!ini.exists)
        SetLastError(ERROR_FILE_NOT_FOUND);
    if (!section)
        return CopyList(SectionNames(ini), buffer, capacity);
    size_t begin, end;
    bool found = FindSection(ini, section, &begin, &end);
    if (!key) {
        std::vector<std::u16string> keys;
        std::u16string k, v;
        for (size_t i = begin + 1; found && i < end; ++i)
            if (EntryOf(ini.lines[i], &k, &v))
                keys.push_back(k);
        return CopyList(keys, buffer, capacity);
    }
    std::u16string k, v;
    for (size_t i = begin + 1; found && i < end; ++i)
        if (EntryOf(ini.lines[i], &k, &v) && Same(k, Trim(key)))
            return CopyString(Unquote(v), buffer, capacity);
    return CopyString(def, buffer, capacity);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    WCHAR text[64];
    const WCHAR* marker = u"\x01";  // cannot come out of a file: tells a missing key apart
    GetPrivateProfileStringW(section, key, marker, text, 64, fileName);
    if (kx::WideCompare(text, marker) == 0)
        return static_cast<UINT>(defaultValue);
    // Decimal, with blanks and a sign in front; reading stops at the first
    // other character, and no digits give 0.
    const WCHAR* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long v = 0;
    while (*p >= '0' && *p <= '9' && v < 0x100000000ll)
        v = v * 10 + (*p++ - '0');
    return static_cast<UINT>(negative ? -v : v);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!section)
        return (!key && !value) ? TRUE : FALSE;  // all null: flush, nothing is cached here
    IniFile ini = Load(fileName);
    size_t begin, end;
    bool found = FindSection(ini, section, &begin, &end);
    if (!key) {
        if (!found)
            return TRUE;
        ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(begin), ini.lines.begin() + static_cast<ptrdiff_t>(end));
        ini.ends.erase(ini.ends.begin() + static_cast<ptrdiff_t>(begin), ini.ends.begin() + static_cast<ptrdiff_t>(end));
        return Save(ini, fileName) ? TRUE : FALSE;
    }
    std::u16string name = Trim(key);
    std::u16string k, v;
    if (found) {
        for (size_t i = begin + 1; i < end; ++i) {
            if (EntryOf(ini.lines[i], &k, &v) && Same(k, name)) {
                if (!value) {
                    ini.lines.erase(ini.lines.begin() + static_cast<ptrdiff_t>(i));
                    ini.ends.erase(ini.ends.begin() + static_cast<ptrdiff_t>(i));
                } else {
                    ini.lines[i] = k + u"=" + value;
                }
                return Save(ini, fileName) ? TRUE : FALSE;
            }
        }
    }
    if (!value)
        return TRUE;
    auto endLine = [&](size_t at) {
        if (at < ini.ends.size() && ini.ends[at].empty())
            ini.ends[at] = u"\r\n";
    };
    if (found) {
        size_t at = end;
        while (at > begin + 1 && Trim(ini.lines[at - 1]).empty())
            --at;
        endLine(at - 1);
        ini.lines.insert(ini.lines.begin() + static_cast<ptrdiff_t>(at), name + u"=" + value);
        ini.ends.insert(ini.ends.begin() + static_cast<ptrdiff_t>(at), u"\r\n");
    } else {
        if (!ini.lines.empty())
            endLine(ini.lines.size() - 1);
        ini.lines.push_back(u"[" + std::u16string(section) + u"]");
        ini.ends.push_back(u"\r\n");
        ini.lines.push_back(name + u"=" + value);
        ini.ends.push_back(u"\r\n");
    }
    return Save(ini, fileName) ? TRUE : FALSE;
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD capacity, LPCWSTR fileName)
{
    if (!section || !fileName)
        return 0;
    IniFile ini = Load(fileName);
    size_t begin, end;
    std::vector<std::u16string> entries;
    if (FindSection(ini, section, &begin, &end)) {
        std::u16string k, v;
        for (size_t i = begin + 1; i < end; ++i)
            if (EntryOf(ini.lines[i], &k, &v))
                entries.push_back(Trim(ini.lines[i]));
    }
    return CopyList(entries, buffer, capacity);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD capacity, LPCWSTR fileName)
{
    if (!fileName)
        return 0;
    return CopyList(SectionNames(Load(fileName)), buffer, capacity);
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR pairs, LPCWSTR fileName)
{
    if (!section || !fileName)
        return FALSE;
    WritePrivateProfileStringW(section, nullptr, nullptr, fileName);
    if (!pairs)
        return TRUE;
    IniFile ini = Load(fileName);
    if (!ini.lines.empty() && ini.ends.back().empty())
        ini.ends.back() = u"\r\n";
    ini.lines.push_back(u"[" + std::u16string(section) + u"]");
    ini.ends.push_back(u"\r\n");
    for (const WCHAR* p = pairs; *p; p += kx::WideLength(p) + 1) {
        ini.lines.push_back(p);
        ini.ends.push_back(u"\r\n");
    }
    return Save(ini, fileName) ? TRUE : FALSE;
}
