// Per-thread temporary wrappers of handles the caller does not own (the
// FromHandle of windows, DCs and drawing objects). A wrapper is made on first
// use of a handle and kept, so the same handle gives the same pointer, until
// the thread's idle processing or its end deletes it; deleting never touches
// the handle (the wrapper is detached first).
#pragma once

#include "mfc/Object.h"

#include <map>
#include <memory>
#include <utility>

namespace kx::mfc {

// A distinct address per wrapper type, to keep wrappers of one handle as
// different types apart.
template <typename T>
const void* TypeKey()
{
    static const char key = 0;
    return &key;
}

template <typename Base>
class TempMap {
public:
    // Wrapper of handle as a T (T derives from Base); attach(T*, handle)
    // binds it, detach(Base*) unbinds it before deletion.
    template <typename T, typename Handle, typename Attach>
    T* Get(Handle handle, Attach&& attach)
    {
        Key key{TypeKey<T>(), reinterpret_cast<const void*>(handle)};
        auto it = m_items.find(key);
        if (it != m_items.end())
            return static_cast<T*>(it->second.get());
        auto owned = std::make_unique<T>();
        T* raw = owned.get();
        attach(raw, handle);
        m_items.emplace(key, std::move(owned));
        return raw;
    }

    // Deletes the wrapper p when it is one of this map's; answers whether it was.
    template <typename Detach>
    bool Remove(Base* p, Detach&& detach)
    {
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (it->second.get() == p) {
                detach(p);
                m_items.erase(it);
                return true;
            }
        return false;
    }

    bool Contains(const Base* p) const
    {
        for (const auto& item : m_items)
            if (item.second.get() == p)
                return true;
        return false;
    }

    template <typename Detach>
    void Clear(Detach&& detach)
    {
        for (auto& item : m_items)
            detach(item.second.get());
        m_items.clear();
    }

private:
    using Key = std::pair<const void*, const void*>;
    std::map<Key, std::unique_ptr<Base>> m_items;
};

}  // namespace kx::mfc
