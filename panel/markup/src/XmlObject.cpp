#include "markup/XmlObject.h"

#include "base/wstring.h"

int CXmlObject::Init(const WCHAR* name, IXmlObject* parent)
{
    m_Name = name ? name : u"";
    m_Parent = parent;
    return 0;
}

int CXmlObject::Release()
{
    for (IXmlObject* child : m_Children)
        child->Release();
    m_Children.clear();
    m_Attributes.clear();
    delete this;
    return 1;
}

int CXmlObject::AddChild(IXmlObject* child)
{
    if (!child)
        return 0;
    m_Children.push_back(child);
    return 1;
}

int CXmlObject::SetAttribute(const WCHAR* name, const WCHAR* value)
{
    std::u16string key = name ? name : u"";
    for (auto& attribute : m_Attributes) {
        if (attribute.first == key) {
            attribute.second = value ? value : u"";
            return 1;
        }
    }
    m_Attributes.emplace_back(std::move(key), value ? value : u"");
    return 1;
}

int CXmlObject::SetText(const WCHAR* text)
{
    if (!text)
        return 0;
    m_Text = text;
    return 1;
}

int CXmlObject::GetDepth()
{
    int depth = 0;
    for (IXmlObject* p = m_Parent; p; p = p->GetParent())
        ++depth;
    return depth;
}

IXmlObject* CXmlObject::GetChild(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Children.size())
        return nullptr;
    return m_Children[static_cast<size_t>(index)];
}

int CXmlObject::GetAttribute(int index, std::u16string* name, std::u16string* value)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Attributes.size())
        return 0;
    const auto& attribute = m_Attributes[static_cast<size_t>(index)];
    if (name)
        *name = attribute.first;
    if (value)
        *value = attribute.second;
    return 1;
}

bool CXmlObject::FindAttribute(const WCHAR* name, std::u16string* value)
{
    for (const auto& attribute : m_Attributes) {
        if (kx::WideCompare(attribute.first.c_str(), name ? name : u"") == 0) {
            if (value)
                *value = attribute.second;
            return true;
        }
    }
    return false;
}
