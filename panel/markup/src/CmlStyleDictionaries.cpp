/*
 * Keeps the style trees named by the main dictionary and sends their setters to elements through
 * the listener. Load collects the Source paths from the main file, then reads each source into
 * m_Trees, which this class owns until Clear releases them. ApplyImplicit uses setters directly
 * under a tree's root, ApplyKeyed those inside a Style child with the wanted Key; both search the
 * trees in load order.
 */
#include "markup/CmlStyleDictionaries.h"

#include "markup/CmlParser.h"
#include "markup/SkinPath.h"

namespace {

IXmlObject* ReadTree(const WCHAR* path, const XmlNodeFactory& create)
{
    CMarkupReader reader;
    if (!reader.LoadFile(path))
        return nullptr;
    return BuildXmlTree(reader, create, XmlTextRule::Drop);
}

// A dictionary serves every key that occurs in its root's name.
bool Serves(IXmlObject* tree, const WCHAR* key)
{
    // The match is a case-sensitive substring: a root named "CheckButton" serves "CheckButton" and
    // also "Button".
    return key && *key && tree->GetName().find(key) != std::u16string::npos;
}

// A well-formed setter: exactly the attributes Property and Value, in this order.
bool ReadSetter(IXmlObject* node, std::u16string* property, std::u16string* value)
{
    // The count check ensures both reads below find a pair. The outputs may be overwritten even
    // when the answer is false, so callers use them only on true.
    if (node->GetName() != u"Setter" || node->GetAttributeCount() != 2)
        return false;
    std::u16string first, second;
    node->GetAttribute(0, &first, property);
    node->GetAttribute(1, &second, value);
    return first == u"Property" && second == u"Value";
}

}  // namespace

bool CCmlStyleDictionaries::Load(const WCHAR* path, const std::u16string& skinFolder, const XmlNodeFactory& create)
{
    IXmlObject* resources = ReadTree(path, create);
    if (!resources)
        return false;
    std::vector<std::u16string> sources;
    if (resources->GetName() == kResourceDictionaryRoot) {
        std::u16string source;
        for (int i = 0; i < resources->GetChildCount(); ++i) {
            if (resources->GetChild(i)->FindAttribute(u"Source", &source))
                sources.push_back(source);
        }
    }
    resources->Release();
    // The old trees go only after the main file has been read, so a failed load keeps them. A main
    // file with another root name still succeeds, but leaves no trees.
    Clear();
    for (const std::u16string& source : sources) {
        // A source that cannot be read is left out without failing the load.
        if (IXmlObject* tree = ReadTree(ResolveSkinRelative(skinFolder, source).c_str(), create))
            m_Trees.push_back(tree);
    }
    return true;
}

void CCmlStyleDictionaries::Clear()
{
    for (IXmlObject* tree : m_Trees)
        tree->Release();
    m_Trees.clear();
}

void CCmlStyleDictionaries::ApplyImplicit(const WCHAR* key, ICmlObject* element, ICmlParserListener* listener) const
{
    for (IXmlObject* tree : m_Trees) {
        if (!Serves(tree, key))
            continue;
        std::u16string property, value;
        for (int i = 0; i < tree->GetChildCount(); ++i) {
            if (ReadSetter(tree->GetChild(i), &property, &value))
                listener->SetAttribute(element, property.c_str(), value.c_str());
        }
        // The first tree that serves the key ends the search, even if it held no setter; later
        // trees add nothing.
        return;
    }
}

void CCmlStyleDictionaries::ApplyKeyed(const WCHAR* tag, const WCHAR* key, const MarkupAttributeList& own,
                                       ICmlObject* element, ICmlParserListener* listener) const
{
    for (IXmlObject* tree : m_Trees) {
        if (!Serves(tree, tag))
            continue;
        std::u16string styleKey;
        for (int i = 0; i < tree->GetChildCount(); ++i) {
            IXmlObject* style = tree->GetChild(i);
            if (style->GetName() != u"Style" || !style->FindAttribute(u"Key", &styleKey) || styleKey != key)
                continue;
            std::u16string property, value;
            for (int s = 0; s < style->GetChildCount(); ++s) {
                // A setter is dropped when the element has that attribute itself, wherever it
                // stands relative to Style.
                if (ReadSetter(style->GetChild(s), &property, &value) && !own.Contains(property.c_str()))
                    listener->SetAttribute(element, property.c_str(), value.c_str());
            }
            // Unlike the implicit search, this one goes on to further serving trees until a
            // matching style is found.
            return;
        }
    }
}
