/*
 * Moves two tone levels between the driver and a pair of sliders. A refresh reads both levels into
 * the page's fields and then sets the sliders from those fields. A slider movement goes the other
 * way: its name picks the key, and one shared write tells the main window on success. Polling
 * compares the driver's levels with the cached ones.
 */
#include "pages/SpeakerHWEQHandler.h"

#include "pages/PageValues.h"

#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "skin/SkinSlider.h"

namespace {

constexpr const char16_t* kBassKey = u"HWEQBassControl";
constexpr const char16_t* kTrebleKey = u"HWEQTrebleControl";
constexpr int kFloatType = 2;
constexpr double kTolerance = 0.03;

// Asks for a live value and has it stored in the cache, which gives the later poll its point of
// comparison. The driver returns 0 for success.
bool ReadLevel(IDriverInstance& driver, const char16_t* key, float* value, int store, int fromCache)
{
    return driver.GetProperty(key, value, kFloatType, sizeof *value, nullptr, 0, 0, store, fromCache) == 0;
}

}  // namespace

CxSkinSlider* FindBassLevelSlider(CBaseHandler& page)
{
    return DYNAMIC_DOWNCAST(CxSkinSlider, page.FindControl(u"BassLevel"));
}

CxSkinSlider* CSpeakerHWEQHandler::FindTrebleSlider()
{
    return DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"TrebleLevel"));
}

void CSpeakerHWEQHandler::ReadLevels()
{
    IDriverInstance& driver = *GetDriverInstance();
    float value = 0.0f;
    if (ReadLevel(driver, kBassKey, &value, TRUE, FALSE))
        m_fBass = value;
    value = 0.0f;
    if (ReadLevel(driver, kTrebleKey, &value, TRUE, FALSE))
        m_fTreble = value;
}

void CSpeakerHWEQHandler::Refresh()
{
    ReadLevels();
    if (CxSkinSlider* bass = FindBassLevelSlider(*this))
        bass->SetValue(m_fBass, TRUE);
    if (CxSkinSlider* treble = FindTrebleSlider())
        treble->SetValue(m_fTreble, TRUE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(TRUE);
}

// A write leaves m_fBass and m_fTreble alone; they follow at the next ReadLevels.
int CSpeakerHWEQHandler::SetLevel(const char16_t* key, float value)
{
    if (GetDriverInstance()->SetProperty(key, &value, kFloatType, sizeof value, nullptr, 0, 0) != 0)
        return 0;
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, 0);
    return 1;
}

int CSpeakerHWEQHandler::SetBass(float value) { return SetLevel(kBassKey, value); }

int CSpeakerHWEQHandler::SetTreble(float value) { return SetLevel(kTrebleKey, value); }

void CSpeakerHWEQHandler::OnSliderChanged(const std::u16string& name, float value, BOOL)
{
    if (name == u"BassLevel")
        SetBass(value);
    else if (name == u"TrebleLevel")
        SetTreble(value);
}

BOOL CSpeakerHWEQHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    // One differing level is enough. Levels of 0.50 and 0.52 lie within kTolerance and count as
    // equal.
    for (const char16_t* key : {kBassKey, kTrebleKey})
        if (FloatDiffersFromCache(driver, key, kTolerance))
            return TRUE;
    return FALSE;
}
