/*
 * Turns UTF-16 text into UTF-8 for messages, with a null pointer shown as "<null>".
 */
#include "MarkupTestSupport.h"

#include "base/wstring.h"

namespace markup_test {

std::string Narrow(const std::u16string& text) { return kx::WideToUtf8(text); }
std::string Narrow(const WCHAR* text) { return text ? kx::WideToUtf8(text) : std::string("<null>"); }

}  // namespace markup_test
