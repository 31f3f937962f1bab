#include "app/AGCHandler.h"

#include "app/DriverInstanceInterface.h"
#include "skin/SkinCheckbox.h"

namespace {

constexpr const char16_t* kAgc = u"AGCControl";

}  // namespace

CAGCHandler::CAGCHandler() : CBaseHandler(u"AGCHandler") {}

int CAGCHandler::WriteAGC(int on)
{
    const LONG value = on ? 1 : 0;
    return GetDriverInstance()->SetProperty(kAgc, &value, kValueInteger, 0, nullptr, 0, 0);
}

int CAGCHandler::SetAGC(float value)
{
    const int whole = static_cast<int>(value);
    if (WriteAGC(whole != 0) != 0)
        return 0;
    m_nLastSet = whole;
    return 1;
}

int CAGCHandler::ToggleAGC()
{
    WriteAGC(!IsAGCOn());
    return 1;
}

bool CAGCHandler::IsAGCOn()
{
    LONG value = 0;
    return GetDriverInstance()->GetProperty(kAgc, &value, kValueInteger, 0, nullptr, 0, 0, 1, 0) == 0 && value != 0;
}

void CAGCHandler::Refresh()
{
    if (CxSkinCheckbox* box = DYNAMIC_DOWNCAST(CxSkinCheckbox, FindControl(u"BtnEnableAGC")))
        box->SetCheck(IsAGCOn() ? 1 : 0, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CAGCHandler::PollChanged()
{
    IDriverInstance* driver = GetDriverInstance();
    if (!driver->IsFeatureSupported(u"AGC"))
        return FALSE;
    LONG live = 0, cached = 0;
    driver->GetProperty(kAgc, &live, kValueInteger, 0, nullptr, 0, 0, 0, 0);
    driver->GetProperty(kAgc, &cached, kValueInteger, 0, nullptr, 0, 0, 0, 1);
    return live != cached ? TRUE : FALSE;
}

BOOL CAGCHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnEnableAGC")
        ToggleAGC();
    return TRUE;
}

void CAGCHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    if (name == u"AGC")
        SetAGC(value);
}
