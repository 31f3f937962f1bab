// Icons loaded from files: each handle owns its picture until DestroyIcon.
// Icons of a module's resources and the system's have handles only (see
// LoadIconW in system.cpp); DestroyIcon leaves those alone.
#include "desktop.h"
#include "draw/Surface.h"

#include <map>

using namespace kx::win32::detail;

namespace {

// Above every resource handle (those count up from 0x48000 in steps of 4).
constexpr uintptr_t kFirstFileIcon = uintptr_t{1} << 40;

struct FileIcons {
    std::map<uintptr_t, std::shared_ptr<kx::draw::Surface>> pictures;
    uintptr_t next = kFirstFileIcon;
};

FileIcons& Icons()
{
    static auto* icons = new FileIcons;
    return *icons;
}

}  // namespace

HANDLE LoadImageW(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_ICON || (flags & LR_LOADFROMFILE) == 0 || name == nullptr || IS_INTRESOURCE(name)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::string host;
    if (!kx::win32::HostPathFor(name, &host)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    if ((flags & LR_DEFAULTSIZE) != 0) {
        cx = cx == 0 ? GetSystemMetrics(SM_CXICON) : cx;
        cy = cy == 0 ? GetSystemMetrics(SM_CYICON) : cy;
    }
    auto picture = kx::draw::ReadIconFile(host, cx, cy);
    if (!picture) {
        SetLastError(GetFileAttributesW(name) == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_DATA);
        return nullptr;
    }
    Guard g(DesktopLock());
    const uintptr_t handle = Icons().next;
    Icons().next += 4;
    Icons().pictures[handle] = std::move(picture);
    return reinterpret_cast<HANDLE>(handle);
}

BOOL DestroyIcon(HICON icon)
{
    Guard g(DesktopLock());
    Icons().pictures.erase(reinterpret_cast<uintptr_t>(icon));
    return TRUE;
}

namespace kx::win32 {

bool IconPixels(HICON icon, int* width, int* height, std::vector<uint32_t>* argb)
{
    std::shared_ptr<kx::draw::Surface> picture;
    {
        Guard g(DesktopLock());
        auto it = Icons().pictures.find(reinterpret_cast<uintptr_t>(icon));
        if (it == Icons().pictures.end())
            return false;
        picture = it->second;
    }
    picture->Flush();
    *width = picture->Width();
    *height = picture->Height();
    argb->clear();
    for (int y = 0; y < picture->Height(); ++y)
        for (int x = 0; x < picture->Width(); ++x)
            argb->push_back(kx::draw::Unpremultiply(picture->Pixel(x, y)));
    return true;
}

}  // namespace kx::win32
