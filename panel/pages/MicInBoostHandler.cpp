#include "pages/MicInBoostHandler.h"

#include "pages/PageValues.h"

#include "app/AppServices.h"
#include "app/DefaultWriterTable.h"
#include "app/DriverInstanceInterface.h"
#include "skin/SkinButton.h"
#include "skin/SkinSlider.h"
#include "skin/SkinTextBox.h"

#include <cmath>
#include <string>

namespace {

constexpr const char16_t* kBoostKey = u"BoostControl";
constexpr int kFloatType = 2;
constexpr int kSwitchType = 1;
constexpr int kPageIntegerType = 0;
constexpr double kTolerance = 0.03;
enum BoostExtra { kCurrent = 0, kMaximum = 1, kMinimum = 2, kStep = 3 };

bool ReadBoostFloat(IDriverInstance& driver, int what, float* value, int store, int fromCache)
{
    return driver.GetProperty(kBoostKey, value, kFloatType, sizeof *value, &what, 0, sizeof what, store,
                              fromCache) == 0;
}

bool ReadBoostSwitch(IDriverInstance& driver, int* value, int store, int fromCache)
{
    return driver.GetProperty(kBoostKey, value, kSwitchType, sizeof *value, nullptr, 0, 0, store, fromCache) == 0;
}

std::u16string Decimal(int value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

}  // namespace

void CMicInBoostHandler::InitDefaults(int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), u"Boost", endpointType);
}

void CMicInBoostHandler::ShowBoostMode(bool checkBox)
{
    m_bCheckBox = checkBox;
    if (CxSkinCtrl* slider = FindControl(u"ShowSlider"))
        slider->SetVisible(checkBox ? FALSE : TRUE, FALSE);
    if (CxSkinCtrl* box = FindControl(u"ShowCheckBox"))
        box->SetVisible(checkBox ? TRUE : FALSE, FALSE);
}

void CMicInBoostHandler::ShowBoostValue(BOOL redraw)
{
    if (auto* box = DYNAMIC_DOWNCAST(CxSkinTextBox, FindControl(u"BoostValue"))) {
        box->SetText(Decimal(m_nBoost), FALSE);
        if (redraw)
            box->Invalidate(FALSE);
    }
}

void CMicInBoostHandler::Refresh()
{
    IDriverInstance& driver = *GetDriverInstance();
    bool checkBox = true;
    if (AppServices().IsVistaOrLater()) {
        m_nMaximum = 30;
        m_nStep = 1;
        const std::pair<int, int*> reads[] = {
            {kMaximum, &m_nMaximum}, {kMinimum, &m_nMinimum}, {kStep, &m_nStep}, {kCurrent, &m_nBoost}};
        for (const auto& [what, field] : reads) {
            float value = 0.0f;
            if (ReadBoostFloat(driver, what, &value, what == kCurrent, FALSE))
                *field = static_cast<int>(std::trunc(value));
        }
        // A step of 0 or less has no slider: the range cannot be divided by it.
        checkBox = m_nStep <= 0 || (m_nMaximum - m_nMinimum) / m_nStep < 2;
    } else {
        int value = 0;
        if (ReadBoostSwitch(driver, &value, TRUE, FALSE))
            m_nBoost = value != 0 ? 20 : 0;
    }
    ShowBoostMode(checkBox);
    if (checkBox) {
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnEnableBoost")))
            button->SetSelected(m_nBoost != 0 ? 1 : 0, TRUE);
    } else {
        if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"Boost"))) {
            slider->SetMax(m_nMaximum);
            slider->SetMin(m_nMinimum);
            slider->SetStep(m_nStep);
            slider->SetValue(static_cast<float>(m_nBoost), FALSE);
        }
        if (CxSkinCtrl* low = FindControl(u"BoostLowValue"))
            low->SetText(Decimal(m_nMinimum));
        if (CxSkinCtrl* high = FindControl(u"BoostHighValue"))
            high->SetText(Decimal(m_nMaximum));
        ShowBoostValue(FALSE);
    }
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

int CMicInBoostHandler::SetBoost(float value)
{
    IDriverInstance& driver = *GetDriverInstance();
    const int whole = static_cast<int>(std::trunc(value));
    int result;
    if (AppServices().IsVistaOrLater()) {
        int what = kCurrent;
        result = driver.SetProperty(kBoostKey, &value, kFloatType, sizeof value, &what, 0, sizeof what);
    } else {
        int on = whole != 0 ? 1 : 0;
        result = driver.SetProperty(kBoostKey, &on, kPageIntegerType, sizeof on, nullptr, 0, 0);
    }
    if (result == 0)
        m_nBoost = whole;
    ShowBoostValue(TRUE);
    return result == 0 ? 1 : 0;
}

void CMicInBoostHandler::ToggleBoost()
{
    IDriverInstance& driver = *GetDriverInstance();
    bool read;
    bool off;
    if (AppServices().IsVistaOrLater()) {
        float value = 0.0f;
        read = ReadBoostFloat(driver, kCurrent, &value, TRUE, FALSE);
        off = value == 0.0f;
    } else {
        int value = 0;
        read = ReadBoostSwitch(driver, &value, TRUE, FALSE);
        off = value == 0;
    }
    const int boost = !read ? 0 : off ? m_nMaximum : m_nMinimum;
    SetBoost(static_cast<float>(boost));
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnEnableBoost")))
        button->SetSelected(m_nBoost != 0 ? 1 : 0, TRUE);
}

void CMicInBoostHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    if (name == u"Boost")
        SetBoost(value);
}

BOOL CMicInBoostHandler::OnClick(const std::u16string& name)
{
    if (name == u"BtnEnableBoost")
        ToggleBoost();
    return TRUE;
}

BOOL CMicInBoostHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    if (!driver.IsFeatureSupported(u"Boost"))
        return FALSE;
    if (AppServices().IsVistaOrLater()) {
        const LONG current = kCurrent;
        return FloatDiffersFromCache(driver, kBoostKey, kTolerance, &current) ? TRUE : FALSE;
    }
    int live = 0;
    int cached = 0;
    if (!ReadBoostSwitch(driver, &live, FALSE, FALSE))
        live = 0;
    if (!ReadBoostSwitch(driver, &cached, FALSE, TRUE))
        cached = 0;
    return live != cached ? TRUE : FALSE;
}
