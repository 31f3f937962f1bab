// The node of every XML document the panel reads or writes: a name, a text,
// ordered attributes and ordered, owned children. A node is created by a
// listener or a controller, linked with Init and AddChild, and the whole
// tree goes with the root's Release.
#pragma once

#include "base/wintypes.h"

#include <string>
#include <utility>
#include <vector>

class IXmlObject {
public:
    // Sets the name and the parent; does not add the node to the parent's children. Answers 0.
    virtual int Init(const WCHAR* name, IXmlObject* parent) = 0;
    // Releases every child, then deletes the node. Answers 1.
    virtual int Release() = 0;
    // Appends a child (owned from now on); 0 for a null child.
    virtual int AddChild(IXmlObject* child) = 0;
    // Replaces the value of the attribute of exactly this name, or appends the pair. Answers 1.
    virtual int SetAttribute(const WCHAR* name, const WCHAR* value) = 0;
    // The node and all its children are complete.
    virtual int OnLoaded() = 0;
    virtual std::u16string GetName() = 0;
    virtual std::u16string GetText() = 0;
    // Refuses a null text (0); otherwise replaces the text and answers 1.
    virtual int SetText(const WCHAR* text) = 0;
    virtual int GetChildCount() = 0;
    virtual IXmlObject* GetParent() = 0;
    // Number of ancestors: 0 for a root.
    virtual int GetDepth() = 0;
    // Null for an index outside 0 .. count - 1.
    virtual IXmlObject* GetChild(int index) = 0;
    virtual int GetAttributeCount() = 0;
    // Copies the pair at the index and answers 1; 0 (outputs untouched) outside 0 .. count - 1.
    virtual int GetAttribute(int index, std::u16string* name, std::u16string* value) = 0;
    // The value of the first attribute of exactly this name; false (value untouched) when there is none.
    virtual bool FindAttribute(const WCHAR* name, std::u16string* value) = 0;

protected:
    ~IXmlObject() = default;
};

class CXmlObject : public IXmlObject {
public:
    CXmlObject() = default;
    CXmlObject(const CXmlObject&) = delete;
    CXmlObject& operator=(const CXmlObject&) = delete;

    int Init(const WCHAR* name, IXmlObject* parent) override;
    int Release() override;
    int AddChild(IXmlObject* child) override;
    int SetAttribute(const WCHAR* name, const WCHAR* value) override;
    int OnLoaded() override { return 0; }
    std::u16string GetName() override { return m_Name; }
    std::u16string GetText() override { return m_Text; }
    int SetText(const WCHAR* text) override;
    int GetChildCount() override { return static_cast<int>(m_Children.size()); }
    IXmlObject* GetParent() override { return m_Parent; }
    int GetDepth() override;
    IXmlObject* GetChild(int index) override;
    int GetAttributeCount() override { return static_cast<int>(m_Attributes.size()); }
    int GetAttribute(int index, std::u16string* name, std::u16string* value) override;
    bool FindAttribute(const WCHAR* name, std::u16string* value) override;

protected:
    virtual ~CXmlObject() = default;

private:
    std::u16string m_Name;
    std::u16string m_Text;
    IXmlObject* m_Parent = nullptr;
    std::vector<IXmlObject*> m_Children;
    std::vector<std::pair<std::u16string, std::u16string>> m_Attributes;
};

// The node class of profile and language documents; its type only marks
// where a node came from.
class CProfileObject : public CXmlObject {
protected:
    ~CProfileObject() override = default;
};
