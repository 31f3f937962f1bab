#include "pages/MicProcessingHandlers.h"

#include "app/DefaultWriterTable.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinButton.h"

namespace {

constexpr MicSwitchPage kEchoCancelPage = {u"MicInAECHandler", u"Enable_AEC_LFX", u"BtnEnableAEC",
                                           u"Diagram_AECOn", u"Diagram_AECOff", nullptr, false, true, u"AEC"};
constexpr MicSwitchPage kBeamFormingPage = {u"MicInBeamForming", u"Enable_MICARRAY_LFX", u"BtnEnableBeamForming",
                                            u"Diagram_BEAMOn", u"Diagram_BEAMOff", nullptr, false, true,
                                            u"BeamForming"};
constexpr MicSwitchPage kNoiseCancelPage = {u"MicInENCHandler", u"Enable_ENC_LFX", u"BtnEnableENC",
                                            u"Diagram_ENCOn", u"Diagram_ENCOff", u"MicInENC_Logo_Image", true,
                                            false, u"ENC"};
constexpr MicSwitchPage kNoiseReductionPage = {u"MicInNoiseReductionHandler", u"Enable_NOISEREDUCTION_LFX",
                                               u"BtnEnableNR", u"Diagram_NROn", u"Diagram_NROff", u"NR_Logo",
                                               false, false, u"NoiseReduction"};

// The program-wide switch copies of the families that share one.
int g_echoCancelOn = 0;
int g_noiseCancelOn = 0;
int g_noiseReductionOn = 0;

}  // namespace

CMicSwitchHandler::CMicSwitchHandler(const MicSwitchPage& page, int* sharedFlag)
    : CBaseHandler(page.handlerName), m_page(page), m_pShared(sharedFlag)
{
}

void CMicSwitchHandler::RunDefaults(const MicSwitchPage& page, int endpointType)
{
    RunDefaultWriter(*GetDriverInstance(), page.feature, endpointType);
}

int CMicSwitchHandler::WriteSwitch(int on)
{
    IDriverInstance& driver = *GetDriverInstance();
    if (!WritePageInteger(driver, m_page.key, on != 0 ? 1 : 0))
        return 0;
    if (on != 0 && m_page.turnsEncOff)
        DisableENC();
    return 1;
}

void CMicSwitchHandler::ShowSwitch(BOOL on)
{
    auto logo = [&] {
        if (m_page.logo != nullptr)
            if (CxSkinCtrl* control = FindControl(m_page.logo))
                control->SetEnabled(on, FALSE);
    };
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinButton, FindControl(m_page.button)))
        button->SetSelected(on, FALSE);
    if (m_page.logoFirst)
        logo();
    if (CxSkinCtrl* picture = FindControl(m_page.pictureOn))
        picture->SetVisible(on, FALSE);
    if (CxSkinCtrl* picture = FindControl(m_page.pictureOff))
        picture->SetVisible(!on, FALSE);
    if (!m_page.logoFirst)
        logo();
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CMicSwitchHandler::Refresh()
{
    LONG value = 0;
    const bool read = ReadPageInteger(*GetDriverInstance(), m_page.key, &value);
    if (m_pShared != nullptr)
        *m_pShared = value != 0 ? 1 : 0;
    else
        m_nOwn = read ? value : 0;
    ShowSwitch(SwitchState() != 0 ? TRUE : FALSE);
}

BOOL CMicSwitchHandler::PollChanged()
{
    return DriverDiffersFromCache(*GetDriverInstance(), m_page.key) ? TRUE : FALSE;
}

BOOL CMicSwitchHandler::OnClick(const std::u16string& name)
{
    // Only the page's own button switches it.
    if (name != m_page.button)
        return TRUE;
    IMainHandler* main = GetMainHandler();
    if (m_pShared == nullptr) {
        // Beam forming: the field is written as it stands; the report
        // comes before ENC is turned off.
        m_nOwn = m_nOwn != 0 ? 0 : 1;
        if (!WritePageInteger(*GetDriverInstance(), m_page.key, m_nOwn)) {
            // Refused: the field and the button take the driver's value again.
            Refresh();
            return TRUE;
        }
        if (main != nullptr)
            main->OnPropertyChanged(m_page.key, 1);
        if (m_nOwn != 0)
            DisableENC();
        Refresh();
        return TRUE;
    }
    *m_pShared = *m_pShared != 0 ? 0 : 1;
    WriteSwitch(*m_pShared);
    // A failed write is reported too; the refresh shows the driver's value.
    if (main != nullptr)
        main->OnPropertyChanged(m_page.key, 1);
    Refresh();
    return TRUE;
}

CMicInAECHandler::CMicInAECHandler() : CMicSwitchHandler(kEchoCancelPage, &g_echoCancelOn) {}
void CMicInAECHandler::InitDefaults(int endpointType) { RunDefaults(kEchoCancelPage, endpointType); }

CMicInENCHandler::CMicInENCHandler() : CMicSwitchHandler(kNoiseCancelPage, &g_noiseCancelOn) {}
void CMicInENCHandler::InitDefaults(int endpointType) { RunDefaults(kNoiseCancelPage, endpointType); }

CMicInNoiseReductionHandler::CMicInNoiseReductionHandler()
    : CMicSwitchHandler(kNoiseReductionPage, &g_noiseReductionOn)
{
}
void CMicInNoiseReductionHandler::InitDefaults(int endpointType) { RunDefaults(kNoiseReductionPage, endpointType); }

CMicInBeamFormingHandler::CMicInBeamFormingHandler() : CMicSwitchHandler(kBeamFormingPage, nullptr) {}
void CMicInBeamFormingHandler::InitDefaults(int endpointType) { RunDefaults(kBeamFormingPage, endpointType); }
