// The style dictionaries of the markup parser: one node tree per style file
// named by the resource dictionary, in its order, and the two ways their
// setters reach an element (implicit styles by tag, keyed styles by name).
#pragma once

#include "markup/CmlObjectInterface.h"
#include "markup/MarkupReader.h"
#include "markup/XmlTreeBuilder.h"

#include <string>
#include <vector>

class ICmlParserListener;

class CCmlStyleDictionaries {
public:
    static constexpr const WCHAR* kResourceDictionaryRoot = u"ResourceDictionary.MergedDictionaries";

    CCmlStyleDictionaries() = default;
    ~CCmlStyleDictionaries() { Clear(); }
    CCmlStyleDictionaries(const CCmlStyleDictionaries&) = delete;
    CCmlStyleDictionaries& operator=(const CCmlStyleDictionaries&) = delete;

    // Reads the resource dictionary and then every style file its children
    // name by "Source" (relative to the skin folder unless its second
    // character is ':'); a style file that cannot be read or has no root is
    // skipped. Style files merge no further files. False, keeping the
    // dictionaries held, when the resource dictionary itself cannot be read
    // or has no root.
    bool Load(const WCHAR* path, const std::u16string& skinFolder, const XmlNodeFactory& create);
    void Clear();
    size_t Count() const { return m_Trees.size(); }

    // The setters of the first dictionary that serves `key` ("Control" or a
    // tag), in document order.
    void ApplyImplicit(const WCHAR* key, ICmlObject* element, ICmlParserListener* listener) const;
    // The setters of the first Style with this Key in a dictionary that
    // serves `tag`, skipping every property the element's own start tag sets.
    void ApplyKeyed(const WCHAR* tag, const WCHAR* key, const MarkupAttributeList& own, ICmlObject* element,
                    ICmlParserListener* listener) const;

private:
    std::vector<IXmlObject*> m_Trees;  // owned
};
