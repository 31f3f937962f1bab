#include "MarkupParse.h"

#include "base/wstring.h"
#include "markup/XmlEntities.h"

#include <new>

namespace {

bool IsWhitespace(WCHAR c) { return c >= 1 && c <= 32; }

bool IsNameChar(WCHAR c)
{
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u':' || c == u'.';
}

bool StartsWith(const WCHAR* at, const WCHAR* prefix, size_t length) { return kx::WideCompareN(at, prefix, length) == 0; }

}  // namespace

CMarkupParse::CMarkupParse(CMarkupReader& reader) : m_Reader(reader), m_Text(reader.m_Text.get())
{
    m_End = m_Text;
    WCHAR* last = m_Text + reader.m_TextLength;
    while (m_End < last && *m_End)
        ++m_End;
    m_At = m_Text;
}

bool CMarkupParse::Run()
{
    try {
        if (!AppendRecord(0))
            return Fail(u"Out of memory", nullptr);
        for (;;) {
            SkipWhitespace();
            if (AtEnd())
                return AtEndOfText() == Step::Done;
            if (*m_At != u'<')
                return Fail(u"Expected start tag", m_At);
            Step step;
            if (m_At[1] == u'/') {
                // A closing tag at the top level ends the document; what follows is ignored.
                if (m_Open == 0)
                    return true;
                step = CloseElement();
            } else {
                *m_At++ = 0;
                SkipWhitespace();
                if (*m_At == u'!' || *m_At == u'?') {
                    SkipMarkupDeclaration();
                    continue;
                }
                step = OpenElement();
            }
            if (step != Step::Continue)
                return step == Step::Done;
        }
    } catch (const std::bad_alloc&) {
        return Fail(u"Out of memory", nullptr);
    }
}

// At the end of the text: the top level, and any element whose parent is at
// the top level, may stay unclosed.
CMarkupParse::Step CMarkupParse::AtEndOfText()
{
    if (m_Open == 0 || m_Reader.m_Records[m_Open].parent == 0)
        return Step::Done;
    Fail(u"Expected start tag", m_At);
    return Step::Failed;
}

// A comment ends at the first "->", a processing instruction at the first
// "?>"; without one the rest of the text goes. Nothing else inside "<!" is
// understood.
void CMarkupParse::SkipMarkupDeclaration()
{
    WCHAR close = *m_At == u'!' ? u'-' : u'?';
    ++m_At;
    while (!AtEnd() && !(m_At[0] == close && m_At[1] == u'>'))
        ++m_At;
    if (!AtEnd())
        m_At += 2;
}

CMarkupParse::Step CMarkupParse::OpenElement()
{
    WCHAR* name = m_At;
    while (IsNameChar(*m_At))
        ++m_At;
    if (AtEnd()) {
        Fail(u"Error parsing element name", m_At);
        return Step::Failed;
    }
    if (m_Depth >= CMarkupReader::kMaxDepth) {
        Fail(u"Elements nested too deeply", name);
        return Step::Failed;
    }
    if (!AppendRecord(Offset(name))) {
        Fail(u"Out of memory", nullptr);
        return Step::Failed;
    }
    ULONG index = m_Reader.m_Count - 1;
    MarkupRecord* records = m_Reader.m_Records.get();
    records[index].parent = m_Open;
    if (m_LastChild)
        records[m_LastChild].nextSibling = index;
    else if (m_Open)
        records[m_Open].firstChild = index;

    WCHAR* nameEnd = m_At;
    if (ReadAttributes() == Step::Failed)
        return Step::Failed;
    SkipWhitespace();
    if (m_At[0] == u'/' && m_At[1] == u'>') {
        records[index].content = Offset(m_At);
        *m_At = 0;
        *nameEnd = 0;
        m_At += 2;
        m_LastChild = index;
        return Step::Continue;
    }
    if (*m_At != u'>') {
        Fail(u"Expected start-tag closing", m_At);
        return Step::Failed;
    }
    ++m_At;
    records[index].content = Offset(m_At);
    *nameEnd = 0;
    m_Open = index;
    m_LastChild = 0;
    ++m_Depth;
    // Only the text before the first child belongs to the element. When the
    // decoded text reaches the '<', that '<' becomes its terminator.
    WCHAR* textEnd = DecodeUntil(u'<');
    if (textEnd != m_At)
        *textEnd = 0;
    if (AtEnd()) {
        // An unclosed element at the top level or just below it ends the document.
        ULONG parent = records[index].parent;
        if (parent == 0 || parent == 1)
            return Step::Done;
        Fail(u"Expected end-tag start", m_At);
        return Step::Failed;
    }
    return Step::Continue;
}

CMarkupParse::Step CMarkupParse::ReadAttributes()
{
    if (*m_At == u'>')
        return Step::Continue;
    // Whatever stands after the name ends it, unless the tag closes there.
    if (!(m_At[0] == u'/' && m_At[1] == u'>'))
        *m_At++ = 0;
    SkipWhitespace();
    for (;;) {
        if (AtEnd() || *m_At == u'>' || *m_At == u'/')
            return Step::Continue;
        WCHAR* name = m_At;
        while (IsNameChar(*m_At))
            ++m_At;
        WCHAR* nameEnd = m_At;
        SkipWhitespace();
        if (*m_At != u'=') {
            Fail(u"Error while parsing attributes", m_At);
            return Step::Failed;
        }
        *m_At++ = u' ';
        *nameEnd = 0;
        SkipWhitespace();
        if (*m_At != u'"') {
            Fail(u"Expected attribute value", AtEnd() ? m_At : m_At + 1);
            return Step::Failed;
        }
        WCHAR* value = ++m_At;
        WCHAR* valueEnd = DecodeUntil(u'"');
        if (AtEnd()) {
            Fail(u"Error while parsing attribute string", m_At);
            return Step::Failed;
        }
        *valueEnd = 0;
        *m_At++ = 0;
        m_Reader.m_Attributes.push_back({Offset(name), Offset(value)});
        SkipWhitespace();
    }
}

// At "</": the closing name must repeat the opening name, blanks allowed
// around it, and end with '>'.
CMarkupParse::Step CMarkupParse::CloseElement()
{
    *m_At = 0;
    m_At += 2;
    SkipWhitespace();
    const MarkupRecord& open = m_Reader.m_Records[m_Open];
    const WCHAR* name = m_Text + open.name;
    size_t length = kx::WideLength(name);
    if (!StartsWith(m_At, name, length)) {
        Fail(u"Unmatched closing tag", m_At);
        return Step::Failed;
    }
    m_At += length;
    SkipWhitespace();
    if (*m_At != u'>') {
        Fail(u"Unmatched closing tag", AtEnd() ? m_At : m_At + 1);
        return Step::Failed;
    }
    ++m_At;
    m_LastChild = m_Open;
    m_Open = open.parent;
    --m_Depth;
    return Step::Continue;
}

// Copies the text up to `stop` (or the end) onto itself, decoding the five
// entity references; any other '&' stays as written. Answers the end of the
// decoded text; the scanner stands at `stop` or the end.
WCHAR* CMarkupParse::DecodeUntil(WCHAR stop)
{
    WCHAR* out = m_At;
    while (!AtEnd() && *m_At != stop) {
        if (*m_At == u'&') {
            const XmlEntity* found = nullptr;
            for (const XmlEntity& e : kXmlEntities) {
                if (StartsWith(m_At, e.reference, e.length)) {
                    found = &e;
                    break;
                }
            }
            if (found) {
                *out++ = found->character;
                m_At += found->length;
                continue;
            }
        }
        *out++ = *m_At++;
    }
    return out;
}

bool CMarkupParse::AppendRecord(ULONG nameOffset)
{
    if (m_Reader.m_Count == m_Reader.m_Capacity && !m_Reader.Grow())
        return false;
    ULONG index = m_Reader.m_Count++;
    m_Reader.m_Records[index] = MarkupRecord{nameOffset, 0, 0, 0, 0};
    m_Reader.m_AttributeStart[index] = static_cast<ULONG>(m_Reader.m_Attributes.size());
    return true;
}

bool CMarkupParse::Fail(const WCHAR* text, const WCHAR* at) { return m_Reader.Fail(text, at); }

void CMarkupParse::SkipWhitespace()
{
    while (IsWhitespace(*m_At))
        ++m_At;
}
