/*
 * Builds elements from a markup file by walking the reader's flat records and telling the listener
 * what to create, set, finish and show. ParseWindow loads the file and gives the root to a CBuild,
 * whose Apply sets styles and attributes while BuildChildren walks the tree below. The listener
 * makes the elements and may refuse one. Keyed and implicit styles come from the dictionaries that
 * LoadResourceDictionary has filled before.
 */
#include "markup/CmlParser.h"

#include "base/wformat.h"
#include "base/wstring.h"
#include "markup/MarkupReader.h"
#include "markup/ValueParsers.h"

#include <new>

ICmlParser* CreateCmlParser(ICmlParserListener* listener) { return new (std::nothrow) CCmlParser(listener); }

namespace {

// Saturation bounds the length: the longest text, "-2147483648", takes 12 units with its
// terminator, so 16 are enough.
struct DecimalText {
    explicit DecimalText(long long value) { kx::FormatWide(text, sizeof text / sizeof text[0], u"%d", SaturateToLong(value)); }
    WCHAR text[16];
};

}  // namespace

// One build of one markup file; everything it needs lives here, so builds
// may nest.
class CCmlParser::CBuild {
public:
    CBuild(ICmlParserListener* listener, const CCmlStyleDictionaries& styles, const CMarkupReader& reader)
        : m_Listener(listener), m_Styles(styles), m_Reader(reader)
    {
    }

    // The root (record 1) as the given element, then every element below it.
    void Run(ICmlObject* root, const RECT* rect)
    {
        Apply(root, 1, rect);
        // With a rectangle the root was created for this build and is ended before its children
        // are built, like the elements below it. A host element passed in without one gets no
        // EndElement here.
        if (rect)
            m_Listener->EndElement(root);
        BuildChildren(root);
    }

private:
    // Implicit styles, the rectangle, then the element's own attributes in
    // document order with "Style" applying its keyed style in place.
    void Apply(ICmlObject* element, ULONG index, const RECT* rect)
    {
        const WCHAR* tag = m_Reader.Name(index);
        // The order sets precedence: styles for "Control", styles for the tag, the rectangle, then
        // the element's own attributes, so the more specific value is sent last.
        m_Styles.ApplyImplicit(u"Control", element, m_Listener);
        m_Styles.ApplyImplicit(tag, element, m_Listener);
        if (rect) {
            Set(element, u"Left", rect->left);
            Set(element, u"Top", rect->top);
            // Widened before subtracting: right 2147483647 and left -1 give 2147483648, which 32
            // bits cannot hold; it is then written as 2147483647.
            Set(element, u"Width", static_cast<long long>(rect->right) - rect->left);
            Set(element, u"Height", static_cast<long long>(rect->bottom) - rect->top);
        }
        MarkupAttributeList attributes;
        attributes.Fill(m_Reader, index);
        for (ULONG i = 0; i < attributes.Count(); ++i) {
            // Left and Top of a root with a rectangle count from its corner: rect->left 100 and
            // Left="20" send first 100, then 120. Its own Width and Height are sent unchanged.
            const WCHAR* name = attributes.Name(i);
            const WCHAR* value = attributes.Value(i);
            if (kx::WideCompare(name, u"Style") == 0)
                m_Styles.ApplyKeyed(tag, value, attributes, element, m_Listener);
            else if (rect && kx::WideCompare(name, u"Left") == 0)
                Set(element, name, static_cast<long long>(ReadDecimal(value)) + rect->left);
            else if (rect && kx::WideCompare(name, u"Top") == 0)
                Set(element, name, static_cast<long long>(ReadDecimal(value)) + rect->top);
            else
                m_Listener->SetAttribute(element, name, value);
        }
    }

    void Set(ICmlObject* element, const WCHAR* name, long long value)
    {
        // The temporary text lives only until this call returns.
        m_Listener->SetAttribute(element, name, DecimalText(value).text);
    }

    // Depth first in document order; an element whose tag gives no element
    // is skipped with everything below it.
    void BuildChildren(ICmlObject* root)
    {
        const MarkupRecord* records = m_Reader.Records();
        std::vector<ICmlObject*> parents{root};  // the elements of the current record's ancestors
        ULONG index = records[1].firstChild;
        while (index) {
            // parents.back() belongs to the current record's parent, because an element is pushed
            // only when the walk goes down into its children. A refused element is never pushed,
            // so its subtree is passed over and the stack still matches.
            ICmlObject* element = m_Listener->CreateElement(m_Reader.Name(index), parents.back());
            if (element) {
                Apply(element, index, nullptr);
                m_Listener->EndElement(element);
                if (records[index].firstChild) {
                    parents.push_back(element);
                    index = records[index].firstChild;
                    continue;
                }
            }
            // Climbs until a record has a next sibling. For a root holding A (with child B) and C,
            // the walk goes from B up to A, pops A and moves to C; C's parent is record 1, which
            // ends it. Siblings of the root are thus never built.
            for (;;) {
                if (records[index].nextSibling) {
                    index = records[index].nextSibling;
                    break;
                }
                index = records[index].parent;
                if (index == 1) {
                    index = 0;
                    break;
                }
                parents.pop_back();
            }
        }
    }

    ICmlParserListener* m_Listener;
    const CCmlStyleDictionaries& m_Styles;
    const CMarkupReader& m_Reader;
};

ICmlObject* CCmlParser::ParseWindow(const WCHAR* path, ICmlObject* element, const RECT* rect)
{
    // Creating an element may start another load on this parser; the limit ends files that would
    // include each other without end.
    if (!m_Listener || m_NestedBuilds >= kMaxNestedBuilds)
        return nullptr;
    ICmlObject* root = nullptr;
    ++m_NestedBuilds;
    {
        CMarkupReader reader;
        if (reader.LoadFile(path) && reader.HasRoot()) {
            root = rect ? m_Listener->CreateElement(reader.Name(1), element) : element;
            if (root)
                CBuild(m_Listener, m_Styles, reader).Run(root, rect);
        }
    }
    // The reader is gone and the level is given back before ShowElement, so a load started from
    // there does not count as nested in this one.
    --m_NestedBuilds;
    if (root)
        m_Listener->ShowElement(root);
    return root;
}

int CCmlParser::LoadResourceDictionary(const WCHAR* path)
{
    if (!m_Listener)
        return 0;
    return m_Styles.Load(path, m_SkinFolder, [this](const WCHAR* name) { return m_Listener->CreateStyleNode(name); })
               ? 1
               : 0;
}
