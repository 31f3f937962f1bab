#include "GalleryHandler.h"

#include "base/wstring.h"
#include "skin/SkinButton.h"
#include "skin/SkinMenu.h"
#include "skin/SkinStatic.h"

BOOL CGalleryHandler::OnClick(const std::u16string& name)
{
    heard.push_back("click " + kx::WideToUtf8(name));
    if (name == u"Plus" && level != nullptr) {
        ++levelValue;
        level->SetText(u"Level " + kx::Utf8ToWide(std::to_string(levelValue)));
        level->Redraw(FALSE);
    } else if (name == u"Output" && output != nullptr && menu != nullptr) {
        // Beside the button, the pointer at its middle.
        RECT r;
        output->GetClientRect(&r);
        output->RectToScreen(&r);
        menu->TrackPopup(r.right, (r.top + r.bottom) / 2);
    }
    return TRUE;
}

void CGalleryHandler::OnMenuShown(const std::u16string& menuName, BOOL shown)
{
    heard.push_back("menu " + kx::WideToUtf8(menuName) + (shown ? " shown" : " hidden"));
}

void CGalleryHandler::OnMenuCommand(const std::u16string& menuName, int id, const std::u16string& item)
{
    heard.push_back("command " + kx::WideToUtf8(menuName) + " " + std::to_string(id) + " " + kx::WideToUtf8(item));
}

int CGalleryHandler::OnSpeakerMoved(int index, float, float distance, int)
{
    heard.push_back("speaker " + std::to_string(index) + " at " + std::to_string(static_cast<int>(distance * 100)) +
                    " % of the radius");
    return 1;
}

void CGalleryHandler::OnRotateTick()
{
    if (room != nullptr)
        room->PostMessageToOwner(roomRedraw, 0, 0);
}
