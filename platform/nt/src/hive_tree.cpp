// In-memory key tree of the registry hive.
#include "nt/hive.h"

#include "base/wstring.h"

#include <algorithm>

namespace kx::nt {

int Hive::CompareNames(const std::u16string& a, const std::u16string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        WCHAR ca = WideToUpper(a[i]);
        WCHAR cb = WideToUpper(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

namespace {

bool ValidNameChars(const std::u16string& name)
{
    for (WCHAR c : name)
        if (c == 0)
            return false;
    return true;
}

}  // namespace

Hive::Hive() : m_root(std::make_shared<Key>()) {}

namespace {

void MarkDeleted(Hive::Key& key)
{
    key.deleted = true;
    for (auto& child : key.subkeys)
        MarkDeleted(*child);
}

}  // namespace

void Hive::Clear()
{
    MarkDeleted(*m_root);
    m_root = std::make_shared<Key>();
    ++m_generation;
}

bool Hive::NamesEqual(const std::u16string& a, const std::u16string& b)
{
    return a.size() == b.size() && CompareNames(a, b) == 0;
}

bool Hive::ValidKeyName(const std::u16string& name)
{
    if (name.empty() || name.size() > kMaxKeyNameChars || !ValidNameChars(name))
        return false;
    return name.find(u'\\') == std::u16string::npos;
}

bool Hive::ValidValueName(const std::u16string& name)
{
    return name.size() <= kMaxValueNameChars && ValidNameChars(name);
}

std::shared_ptr<Hive::Key> Hive::FindSubkey(const Key& parent, const std::u16string& name)
{
    auto it = std::lower_bound(parent.subkeys.begin(), parent.subkeys.end(), name,
                               [](const std::shared_ptr<Key>& k, const std::u16string& n) {
                                   return CompareNames(k->name, n) < 0;
                               });
    if (it != parent.subkeys.end() && CompareNames((*it)->name, name) == 0)
        return *it;
    return nullptr;
}

std::shared_ptr<Hive::Key> Hive::CreateSubkey(Key& parent, const std::u16string& name, bool isVolatile, bool* created)
{
    if (created)
        *created = false;
    if (!ValidKeyName(name) || parent.deleted)
        return nullptr;
    auto it = std::lower_bound(parent.subkeys.begin(), parent.subkeys.end(), name,
                               [](const std::shared_ptr<Key>& k, const std::u16string& n) {
                                   return CompareNames(k->name, n) < 0;
                               });
    if (it != parent.subkeys.end() && CompareNames((*it)->name, name) == 0)
        return *it;
    auto key = std::make_shared<Key>();
    key->name = name;
    key->parent = &parent;
    key->isVolatile = isVolatile || parent.isVolatile;
    parent.subkeys.insert(it, key);
    if (created)
        *created = true;
    Touched(*key);
    return key;
}

bool Hive::DeleteKey(Key& key)
{
    if (!key.subkeys.empty() || key.parent == nullptr || key.deleted)
        return false;
    Touched(key);
    Key& parent = *key.parent;
    auto it = std::find_if(parent.subkeys.begin(), parent.subkeys.end(),
                           [&](const std::shared_ptr<Key>& k) { return k.get() == &key; });
    key.deleted = true;
    key.parent = nullptr;
    key.values.clear();
    if (it != parent.subkeys.end())
        parent.subkeys.erase(it);  // open handles keep the node alive
    return true;
}

Hive::Value* Hive::FindValue(Key& key, const std::u16string& name)
{
    for (Value& v : key.values)
        if (NamesEqual(v.name, name))
            return &v;
    return nullptr;
}

void Hive::SetValue(Key& key, const std::u16string& name, ULONG type, const UCHAR* data, size_t length)
{
    Value* v = FindValue(key, name);
    if (v == nullptr) {
        key.values.push_back(Value{name, type, {}});
        v = &key.values.back();
    }
    v->type = type;
    v->data.assign(data, data + length);
    Touched(key);
}

bool Hive::DeleteValue(Key& key, const std::u16string& name)
{
    for (auto it = key.values.begin(); it != key.values.end(); ++it) {
        if (NamesEqual(it->name, name)) {
            key.values.erase(it);
            Touched(key);
            return true;
        }
    }
    return false;
}

void Hive::Touched(const Key& key)
{
    if (!key.isVolatile)
        ++m_generation;
}

}  // namespace kx::nt
