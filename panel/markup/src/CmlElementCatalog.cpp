/*
 * Looks a tag up by walking the table in order; the first matching row wins, and a null or empty
 * tag finds none.
 */
#include "markup/CmlElementCatalog.h"

#include "base/wstring.h"

const CmlTagRow* FindCmlTag(std::span<const CmlTagRow> tags, const WCHAR* tag)
{
    if (!tag || !*tag)
        return nullptr;
    for (const CmlTagRow& row : tags) {
        if (row.tag && kx::WideCompare(row.tag, tag) == 0)
            return &row;
    }
    return nullptr;
}
