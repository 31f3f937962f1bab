#include "GalleryHandler.h"

#include "base/wstring.h"
#include "skin/SkinButton.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinMenu.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTextBox.h"

#include <cstdio>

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

void CGalleryHandler::OnSliderChanged(const std::u16string& name, float value, BOOL final)
{
    char text[16];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    heard.push_back("slider " + kx::WideToUtf8(name) + " " + text + (final ? " final" : ""));
    if (name == u"Volume" && volume != nullptr && glow != nullptr) {
        // The highlight sits where the thumb is.
        const double maximum = volume->GetMaximum() / static_cast<double>(volume->GetValueDivisor());
        glow->SetHighlight(value / maximum);
        glow->Redraw(FALSE);
    }
}

void CGalleryHandler::OnSelectionChanged(const std::u16string& name, int index)
{
    heard.push_back("select " + kx::WideToUtf8(name) + " " + std::to_string(index));
}

BOOL CGalleryHandler::OnTextEnter(const std::u16string& name, const std::u16string& text)
{
    heard.push_back("enter " + kx::WideToUtf8(name) + " " + kx::WideToUtf8(text));
    return TRUE;
}

void CGalleryHandler::OnCaretTimer(const std::u16string& name)
{
    if (name == u"Profile" && profile != nullptr)
        profile->Redraw(FALSE);
}

BOOL CGalleryHandler::OnTextKillFocus(const std::u16string& name, const std::u16string& text)
{
    heard.push_back("left " + kx::WideToUtf8(name) + " " + kx::WideToUtf8(text));
    return TRUE;
}
