// The single pass of the markup reader over its converted text: tokens are
// cut in place (terminators written behind the scanner, never ahead of it)
// and element records appended in document order. The walk is iterative:
// the open element and its parent chain are the records' own links.
#pragma once

#include "markup/MarkupReader.h"

class CMarkupParse {
public:
    explicit CMarkupParse(CMarkupReader& reader);
    bool Run();

private:
    enum class Step { Continue, Done, Failed };

    Step OpenElement();
    Step ReadAttributes();
    Step CloseElement();
    Step AtEndOfText();
    void SkipMarkupDeclaration();
    WCHAR* DecodeUntil(WCHAR stop);
    bool AppendRecord(ULONG nameOffset);
    bool Fail(const WCHAR* text, const WCHAR* at);

    void SkipWhitespace();
    bool AtEnd() const { return m_At >= m_End; }
    ULONG Offset(const WCHAR* p) const { return static_cast<ULONG>(p - m_Text); }

    CMarkupReader& m_Reader;
    WCHAR* m_Text;
    WCHAR* m_End;  // the terminator, or the first NUL of the text
    WCHAR* m_At;
    ULONG m_Open = 0;      // the element whose content is being read, 0 at the top level
    ULONG m_LastChild = 0; // the last element closed under m_Open (the previous sibling)
    ULONG m_Depth = 0;
};
