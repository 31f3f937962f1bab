// The panel's one XML reader. It reads a whole UTF-8 file, converts it to
// UTF-16 and cuts it in place, in a single pass, into zero-terminated names,
// attribute values and texts; a flat array of element records in document
// order (pre-order) gives the tree. It reads a small subset of XML:
// elements, attributes in double quotes, the five named entity references,
// comments and processing instructions (skipped). Anything else is one of
// the error texts below.
//
// Record 0 is reserved (a link of 0 means none); record 1 is the root
// element, further top-level elements follow as its siblings. A count below
// 2 means the document holds no element.
//
// Name characters are ASCII letters and digits, '_', ':' and '.', and every
// code unit from 0x80 up: a name in another script reads whole and no
// non-ASCII character ends a name. Malformed UTF-8 becomes U+FFFD and never
// stops a load. A NUL character ends the text.
#pragma once

#include "base/wintypes.h"

#include <memory>
#include <string>
#include <vector>

struct MarkupRecord {
    ULONG name;        // offset of the element name in the text (UTF-16 units)
    ULONG firstChild;  // index of the first child, 0 for none
    ULONG nextSibling; // index of the next element with the same parent, 0 for none
    ULONG parent;      // index of the parent, 0 for a top-level element
    ULONG content;     // offset of the element's text; an empty string for <name ... />
};
static_assert(sizeof(MarkupRecord) == 20);

class CMarkupReader {
public:
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
    // Elements may nest this deep (the root is level 1); deeper nesting is
    // refused so that no walk over a hostile document runs away.
    static constexpr ULONG kMaxDepth = 256;
    static constexpr size_t kErrorTextChars = 99;
    static constexpr size_t kErrorContextChars = 49;

    CMarkupReader() = default;
    ~CMarkupReader() = default;
    CMarkupReader(const CMarkupReader&) = delete;
    CMarkupReader& operator=(const CMarkupReader&) = delete;

    // Clears, remembers the path, reads, converts and parses the file. On
    // failure the reader is empty and ErrorText says why.
    bool LoadFile(const WCHAR* path);
    // The same for a document already in memory (the bytes of a file).
    bool LoadBytes(const char* bytes, size_t size);
    // Frees the text and the records; the error text goes too.
    void Clear();

    const WCHAR* Text() const { return m_Text.get(); }
    const MarkupRecord* Records() const { return m_Records.get(); }
    ULONG RecordCount() const { return m_Count; }
    ULONG RecordCapacity() const { return m_Capacity; }
    bool HasRoot() const { return m_Count >= 2; }
    // Name and text of a record; null for an index outside the records.
    const WCHAR* Name(ULONG index) const;
    const WCHAR* Content(ULONG index) const;
    // How many attributes the element's start tag holds, also past the 64
    // that MarkupAttributeList lists (for checks of project files).
    ULONG AttributeCount(ULONG index) const;

    const WCHAR* ErrorText() const { return m_ErrorText; }
    const WCHAR* ErrorContext() const { return m_ErrorContext; }
    const std::u16string& Path() const { return m_Path; }

private:
    friend class MarkupAttributeList;
    friend class CMarkupParse;

    bool Load(const char* bytes, size_t size);
    bool Fail(const WCHAR* text, const WCHAR* at);
    bool Grow();

    std::unique_ptr<WCHAR[]> m_Text;
    size_t m_TextLength = 0;
    std::unique_ptr<MarkupRecord[]> m_Records;
    // Beside each record: the index of its first entry in m_Attributes (an
    // element's attributes are contiguous and end where the next record's begin).
    std::unique_ptr<ULONG[]> m_AttributeStart;
    ULONG m_Count = 0;
    ULONG m_Capacity = 0;
    struct AttributeOffsets {
        ULONG name;
        ULONG value;
    };
    std::vector<AttributeOffsets> m_Attributes;
    WCHAR m_ErrorText[kErrorTextChars + 1] = {};
    WCHAR m_ErrorContext[kErrorContextChars + 1] = {};
    std::u16string m_Path;
};

// The attributes of one element, in the order of its start tag, duplicates
// included; at most the first 64 (the rest are not listed, silently).
class MarkupAttributeList {
public:
    static constexpr ULONG kMaxAttributes = 64;

    // Lists the attributes of the element; none for an index outside the records.
    void Fill(const CMarkupReader& reader, ULONG element);

    ULONG Element() const { return m_Element; }
    ULONG Count() const { return m_Count; }
    const WCHAR* Name(ULONG i) const { return m_Reader->Text() + m_Pairs[i].name; }
    const WCHAR* Value(ULONG i) const { return m_Reader->Text() + m_Pairs[i].value; }
    // Whether an attribute of exactly this name is listed.
    bool Contains(const WCHAR* name) const;

private:
    const CMarkupReader* m_Reader = nullptr;
    ULONG m_Element = 0;
    ULONG m_Count = 0;
    struct {
        ULONG name;
        ULONG value;
    } m_Pairs[kMaxAttributes] = {};
};
