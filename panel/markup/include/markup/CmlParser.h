// The markup parser: turns a user-interface markup file into elements
// through its listener, and keeps the style dictionaries that give those
// elements their default attributes.
//
// Style files serve every tag that occurs in their root element's name (a
// case-sensitive substring test; "Control" stands for all elements). Below
// the root, Setter elements (exactly Property then Value) are the implicit
// style, Style elements with a Key hold keyed styles of their own Setters.
// For one element, later wins: implicit "Control" style, implicit tag
// style, placement rectangle (root only), then the element's attributes in
// document order, with a keyed style's setters applied where its Style
// attribute stands but never over a property the element sets itself.
//
// A build is re-entrant (an element may build another file while its own
// file is being built): everything a build needs lives in the call.
#pragma once

#include "markup/CmlObjectInterface.h"
#include "markup/CmlStyleDictionaries.h"
#include "markup/XmlObject.h"

#include <string>
#include <vector>

class ICmlParserListener {
public:
    // A new element for the tag under the parent, or null for an unknown tag.
    virtual ICmlObject* CreateElement(const WCHAR* tag, ICmlObject* parent) = 0;
    virtual void SetAttribute(ICmlObject* element, const WCHAR* name, const WCHAR* value) = 0;
    // All attributes of the element are set.
    virtual void EndElement(ICmlObject* element) = 0;
    // The whole tree below the root is built.
    virtual void ShowElement(ICmlObject* element) = 0;
    // A new, empty node of a style document.
    virtual IXmlObject* CreateStyleNode(const WCHAR* name) = 0;

protected:
    ~ICmlParserListener() = default;
};

class ICmlParser {
public:
    // Reads a markup file and builds its elements; answers the root or null.
    // With a rectangle (parent coordinates) the file's root is created under
    // `element` and placed by it; without one `element` plays the root.
    virtual ICmlObject* ParseWindow(const WCHAR* path, ICmlObject* element, const RECT* rect) = 0;
    // 1 when the resource dictionary was read, 0 otherwise.
    virtual int LoadResourceDictionary(const WCHAR* path) = 0;
    virtual void Release() = 0;
    virtual void SetSkinFolder(const WCHAR* folder) = 0;
    virtual ~ICmlParser() = default;
};

class CCmlParser final : public ICmlParser {
public:
    // Builds nested inside builds beyond this depth are refused (an Embed
    // that names its own file would otherwise recurse without end).
    static constexpr int kMaxNestedBuilds = 32;

    explicit CCmlParser(ICmlParserListener* listener) : m_Listener(listener) {}
    ~CCmlParser() override = default;

    ICmlObject* ParseWindow(const WCHAR* path, ICmlObject* element, const RECT* rect) override;
    int LoadResourceDictionary(const WCHAR* path) override;
    void Release() override { delete this; }
    void SetSkinFolder(const WCHAR* folder) override { m_SkinFolder = folder ? folder : u""; }

    size_t DictionaryCount() const { return m_Styles.Count(); }

private:
    class CBuild;

    ICmlParserListener* m_Listener;  // not owned
    std::u16string m_SkinFolder;
    CCmlStyleDictionaries m_Styles;
    int m_NestedBuilds = 0;
};

ICmlParser* CreateCmlParser(ICmlParserListener* listener);
