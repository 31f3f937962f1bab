// The five named entity references the reader decodes and the writer
// escapes; no other reference is understood.
#pragma once

#include "base/wintypes.h"

#include <cstddef>

struct XmlEntity {
    const WCHAR* reference;  // "&amp;" ...
    size_t length;           // of the reference
    WCHAR character;
};

inline constexpr XmlEntity kXmlEntities[] = {
    {u"&amp;", 5, u'&'}, {u"&lt;", 4, u'<'}, {u"&gt;", 4, u'>'}, {u"&quot;", 6, u'"'}, {u"&apos;", 6, u'\''},
};
