#include "markup/SkinPath.h"

std::u16string ResolveSkinRelative(const std::u16string& skinFolder, const std::u16string& path)
{
    if (path.empty() || (path.size() >= 2 && path[1] == u':'))
        return path;
    return skinFolder + path;
}
