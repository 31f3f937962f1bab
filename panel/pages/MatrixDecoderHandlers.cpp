#include "pages/MatrixDecoderHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"
#include "skin/SkinRadioButton.h"
#include "skin/SkinShape.h"
#include "skin/SkinSlider.h"

namespace {

constexpr const char16_t* kPLIIxNames[] = {
    u"BtnEnableDolby_PLIIx", u"ProLogic_Logo", u"BtnMusicMode", u"BtnMovieMode", u"CenterGain",
    u"Dimension", u"BtnReset", u"Fan", u"Shape", u"BtnPanorama", u"Panorama", u"FanNarrow", u"FanWide",
    u"CircleFront", u"CircleBack", u"Circle", u"Speaker_L", u"Speaker_C", u"Speaker_W", u"Speaker_R",
    u"Speaker_Ls", u"Speaker_Rs", u"Speaker_Lb", u"Speaker_Rb", u"Speaker_Head",
};
constexpr const char16_t* kNeoPCNames[] = {
    u"BtnEnableDTSNeoPC", u"NeoPC_Logo", u"BtnMusicMode", u"BtnMovieMode", u"CenterGain", u"Dimension",
    u"BtnReset", u"Fan", u"Shape", u"FanNarrow", u"FanWide", u"CircleFront", u"CircleBack", u"Circle",
    u"Speaker_L", u"Speaker_C", u"Speaker_W", u"Speaker_R", u"Speaker_Ls", u"Speaker_Rs", u"Speaker_Lb",
    u"Speaker_Rb", u"Speaker_Head",
};

constexpr MatrixDecoderPage kPLIIxPage = {
    u"SpeakerDolbyPLIIx", u"Enable_PLIIX_LFX", u"PLIIX_MODE", u"PLIIX_PANORAMA",
    u"PLIIX_SLIDER_CENTERWIDTH", u"PLIIX_SLIDER_DIMENSION", 4, 7, u"DolbyPLIIx", kPLIIxNames, false, false,
};
constexpr MatrixDecoderPage kNeoPCPage = {
    u"SpeakerDTSNeoPC", u"Enable_NEOPC_LFX", u"NEOPC_MODE", nullptr,
    u"NEOPC_SLIDER_CENTERGAIN", u"NEOPC_SLIDER_DIMENSION", 5, 7, u"DTSNeoPC", kNeoPCNames, true, true,
};

constexpr int kMusicMode = 1;
constexpr int kModeButtonsEnd = 4;  // names before this follow the switch alone
constexpr float kFanMinDegrees = 10.0f;
constexpr float kFanSpanDegrees = 80.0f;

}  // namespace

const std::span<const char16_t* const> PLIIxElementNames = kPLIIxNames;
const std::span<const char16_t* const> NeoPCElementNames = kNeoPCNames;

CMatrixDecoderHandler::CMatrixDecoderHandler(const MatrixDecoderPage& page)
    : CBaseHandler(page.handlerName), m_page(page)
{
}

void CMatrixDecoderHandler::RunDefaults(const MatrixDecoderPage& page, int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), page.feature, endpointType);
}

void CMatrixDecoderHandler::Report(const char16_t* key, int flag)
{
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(key, flag);
}

BOOL CMatrixDecoderHandler::IsElementEnabled(const std::u16string& name)
{
    if (name == m_page.elementNames[0])
        return TRUE;
    IDriverInstance& driver = *GetDriverInstance();
    if (ReadPageIntegerOrZero(driver, m_page.enableKey) == 0)
        return FALSE;
    for (size_t i = 1; i < kModeButtonsEnd; ++i)
        if (name == m_page.elementNames[i])
            return TRUE;
    LONG mode = 0;
    return ReadPageInteger(driver, m_page.modeKey, &mode) && mode == kMusicMode ? TRUE : FALSE;
}

int CMatrixDecoderHandler::ToggleEnable()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    const LONG next = ReadPageInteger(driver, m_page.enableKey, &on) ? (on != 0 ? 0 : 1) : 1;
    // The rivals go off only once this decoder is really on.
    const bool written = WritePageInteger(driver, m_page.enableKey, next);
    if (written && next == 1)
        ApplyConflicts(m_page.enableKey, true);
    // A refused write: the button (flipped by the click) shows the driver's value.
    RefreshControls(written ? FALSE : TRUE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    Report(m_page.enableKey, 1);
    return 1;
}

int CMatrixDecoderHandler::SetMode(LONG mode)
{
    WritePageInteger(*GetDriverInstance(), m_page.modeKey, mode);
    RefreshControls(FALSE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
    Report(m_page.modeKey, 0);
    return 1;
}

int CMatrixDecoderHandler::WriteSlider(const char16_t* key, int value, int notify)
{
    if (!WritePageInteger(*GetDriverInstance(), key, value))
        return 0;
    if (notify)
        Report(key, 0);
    return 1;
}

int CMatrixDecoderHandler::TogglePanorama()
{
    if (m_page.panoramaKey != nullptr)
        SetPanorama(ReadPageIntegerOrZero(*GetDriverInstance(), m_page.panoramaKey) != 0 ? 0 : 1, FALSE);
    return 1;
}

void CMatrixDecoderHandler::SetPanorama(int value, BOOL redraw)
{
    if (m_page.panoramaKey == nullptr)
        return;
    WritePageInteger(*GetDriverInstance(), m_page.panoramaKey, value);
    Report(m_page.panoramaKey, 0);
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnPanorama")))
        button->SetSelected(value, redraw);
}

int CMatrixDecoderHandler::Reset()
{
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"CenterGain")))
        slider->SetValue(static_cast<float>(m_page.centreReset), TRUE);
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"Dimension")))
        slider->SetValue(static_cast<float>(m_page.dimensionReset), TRUE);
    SetCenter(m_page.centreReset, 1);
    SetDimension(m_page.dimensionReset, 1);
    UpdateDiagram(TRUE);
    SetPanorama(0, TRUE);
    return 1;
}

void CMatrixDecoderHandler::UpdateDiagram(BOOL redraw)
{
    if (auto* centre = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"CenterGain"))) {
        const float m = static_cast<float>(centre->GetMax());
        if (CxSkinCtrl* fan = FindControl(u"Fan"); fan != nullptr && m > 0.0f) {
            const float value = centre->GetValue();
            const float open = m_page.fanClosesWithCentre ? m - value : value;
            fan->SetClipAngle(static_cast<int>(open * kFanSpanDegrees / m + kFanMinDegrees), FALSE);
        }
    }
    auto* shape = DYNAMIC_DOWNCAST(CxSkinShape, FindControl(u"Shape"));
    if (auto* dimension = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"Dimension"))) {
        const double m = dimension->GetMax();
        if (shape != nullptr && m > 0.0)
            shape->SetHighlight((m - dimension->GetValue()) / m);
    }
    if (redraw && shape != nullptr)
        shape->Redraw(FALSE);
}

void CMatrixDecoderHandler::RefreshControls(BOOL readEnable, BOOL redraw)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (readEnable || m_page.enableAlwaysRedrawn)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(m_page.elementNames[0])))
            button->SetSelected(ReadPageIntegerOrZero(driver, m_page.enableKey) != 0 ? 1 : 0,
                                m_page.enableAlwaysRedrawn ? TRUE : redraw);
    for (size_t i = 1; i < m_page.elementNames.size(); ++i)
        UpdateControl(m_page.elementNames[i], redraw);
    // An unreadable mode shows movie.
    const bool music = ReadPageIntegerOrZero(driver, m_page.modeKey) == kMusicMode;
    if (auto* radio = DYNAMIC_DOWNCAST(CxSkinRadioButton, FindControl(music ? u"BtnMusicMode" : u"BtnMovieMode")))
        radio->Select(FALSE);
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"CenterGain")))
        slider->SetValue(static_cast<float>(ReadPageIntegerOrZero(driver, m_page.centreKey)), FALSE);
    if (auto* slider = DYNAMIC_DOWNCAST(CxSkinSlider, FindControl(u"Dimension")))
        slider->SetValue(static_cast<float>(ReadPageIntegerOrZero(driver, m_page.dimensionKey)), FALSE);
    UpdateDiagram(FALSE);
    if (m_page.panoramaKey != nullptr)
        if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(u"BtnPanorama")))
            button->SetSelected(ReadPageIntegerOrZero(driver, m_page.panoramaKey) != 0 ? 1 : 0, FALSE);
    if (redraw && m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CMatrixDecoderHandler::Refresh()
{
    const bool surround = ReadChannelCount(*GetDriverInstance()) > 2;
    ShowMainContent(surround ? 1 : 0);
    if (surround)
        RefreshControls(TRUE, FALSE);
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

BOOL CMatrixDecoderHandler::PollChanged()
{
    IDriverInstance& driver = *GetDriverInstance();
    LONG on = 0;
    if (DriverDiffersFromCache(driver, m_page.enableKey, &on))
        return TRUE;
    if (on == 0)
        return FALSE;
    if (DriverDiffersFromCache(driver, m_page.modeKey))
        return TRUE;
    if (m_page.panoramaKey != nullptr && DriverDiffersFromCache(driver, m_page.panoramaKey))
        return TRUE;
    return AnyDriverDiffersFromCache(driver, {m_page.centreKey, m_page.dimensionKey}) ? TRUE : FALSE;
}

BOOL CMatrixDecoderHandler::OnClick(const std::u16string& name)
{
    if (name == m_page.elementNames[0])
        ToggleEnable();
    else if (name == u"BtnMusicMode")
        SetMusicMode();
    else if (name == u"BtnMovieMode")
        SetMovieMode();
    else if (name == u"BtnPanorama")
        TogglePanorama();
    else if (name == u"BtnReset")
        Reset();
    else if (name == u"ChannelsSetting")
        RequestSettingPanelRefresh();
    return TRUE;
}

void CMatrixDecoderHandler::OnSliderChanged(const std::u16string& name, float value, BOOL final)
{
    // Every position is written; the main window hears of the last one.
    if (name == u"CenterGain")
        SetCenter(static_cast<int>(value), final ? 1 : 0);
    else if (name == u"Dimension")
        SetDimension(static_cast<int>(value), final ? 1 : 0);
    UpdateDiagram(TRUE);
}

CSpeakerDolbyPLIIxHandler::CSpeakerDolbyPLIIxHandler() : CMatrixDecoderHandler(kPLIIxPage) {}
void CSpeakerDolbyPLIIxHandler::InitDefaults(int endpointType) { RunDefaults(kPLIIxPage, endpointType); }

CSpeakerDTSNeoPCHandler::CSpeakerDTSNeoPCHandler() : CMatrixDecoderHandler(kNeoPCPage) {}
void CSpeakerDTSNeoPCHandler::InitDefaults(int endpointType) { RunDefaults(kNeoPCPage, endpointType); }
