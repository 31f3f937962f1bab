// Wide-string (UTF-16) helpers for the stand-ins and the code built on them:
// length, copy, compare, case folding, number parsing and UTF-8 conversion.
// Bounded forms never write past the given capacity and always terminate
// when the capacity is non-zero.
#pragma once

#include "base/wintypes.h"

#include <string>

namespace kx {

size_t WideLength(const WCHAR* s);
size_t WideLengthBounded(const WCHAR* s, size_t maxChars);

// Copies at most capacity-1 characters and terminates. Returns false when
// the source did not fit (the destination then holds the truncated text).
bool WideCopy(WCHAR* dst, size_t capacity, const WCHAR* src);
bool WideAppend(WCHAR* dst, size_t capacity, const WCHAR* src);

// Ordinal comparison (<0, 0, >0); the Insensitive forms fold ASCII and
// Latin-1 letters, as the kernel's and the desktop's up-casing does for them.
int WideCompare(const WCHAR* a, const WCHAR* b);
int WideCompareN(const WCHAR* a, const WCHAR* b, size_t n);
int WideCompareInsensitive(const WCHAR* a, const WCHAR* b);
int WideCompareInsensitiveN(const WCHAR* a, const WCHAR* b, size_t n);
WCHAR WideToUpper(WCHAR c);
WCHAR WideToLower(WCHAR c);

const WCHAR* WideFind(const WCHAR* haystack, const WCHAR* needle);
const WCHAR* WideFindChar(const WCHAR* s, WCHAR c);
const WCHAR* WideFindLastChar(const WCHAR* s, WCHAR c);

// Parses an integer in the given base (0 = C rules: 0x hex, leading 0 octal).
// Leading spaces and a sign are accepted; *end (when given) receives the
// first character not consumed. Out-of-range values saturate.
long long WideToInteger(const WCHAR* s, const WCHAR** end, int base);
unsigned long long WideToUnsigned(const WCHAR* s, const WCHAR** end, int base);
double WideToDouble(const WCHAR* s, const WCHAR** end);

// Strict UTF-8 to UTF-16 into a caller's buffer, without a terminator:
// the number of units written, or -1 when the input is not valid UTF-8 or
// does not fit in `capacity` units.
long Utf8ToWideBounded(const char* s, size_t n, WCHAR* out, size_t capacity);

// UTF-8 <-> UTF-16. Invalid input becomes U+FFFD.
std::u16string Utf8ToWide(const std::string& s);
std::string WideToUtf8(const WCHAR* s);
std::string WideToUtf8(const std::u16string& s);

}  // namespace kx
