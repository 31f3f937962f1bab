#include "pages/SamplingRateHandler.h"

#include "app/DeviceRecord.h"
#include "app/DriverInstanceInterface.h"
#include "app/MainHandlerInterface.h"
#include "pages/PageValues.h"
#include "skin/SkinRadioButton.h"

namespace {

constexpr SampleRateRow kRows[] = {
    {44100, u"Canvas44100", u"Hz44100", u"Diagram44100"},
    {48000, u"Canvas48000", u"Hz48000", u"Diagram48000"},
    {88200, u"Canvas88200", u"Hz88200", u"Diagram88200"},
    {96000, u"Canvas96000", u"Hz96000", u"Diagram96000"},
    {176400, u"Canvas176400", u"Hz176400", u"Diagram176400"},
    {192000, u"Canvas192000", u"Hz192000", u"Diagram192000"},
};

// The places the supported canvases fill, in order: the markup's two
// columns read row by row.
constexpr const char16_t* kSlotCanvases[] = {u"Canvas44100", u"Canvas96000", u"Canvas48000",
                                             u"Canvas176400", u"Canvas88200", u"Canvas192000"};

constexpr const WCHAR* kRateKey = u"DevSampleRateControl";
constexpr const WCHAR* kDepthKey = u"DevBitDepthControl";
constexpr const WCHAR* kDolbyKey = u"DolbyDigitalLiveControl";
constexpr const WCHAR* kDtsKey = u"DTSInteractiveControl";
constexpr int kDepthBytes = 2;
constexpr int kDepths[] = {16, 24, 32};
constexpr const char16_t* kDepthCanvases[] = {u"Canvas16", u"Canvas24", u"Canvas32"};

// {channels, bits, rate}, as the driver's format question takes it.
struct FormatRecord {
    USHORT channels;
    USHORT bits;
    ULONG rate;
};
static_assert(sizeof(FormatRecord) == 8);

void Select(CBaseHandler& page, const char16_t* name, BOOL redraw)
{
    if (auto* button = DYNAMIC_DOWNCAST(CxSkinRadioButton, page.FindControl(name)))
        button->Select(redraw);
}

}  // namespace

const std::span<const SampleRateRow> SampleRatePageTable(kRows);

int CSamplingRateHandler::SetSampleRate(int rate)
{
    return GetDriverInstance()->SetProperty(kRateKey, &rate, kValueInteger1, sizeof rate, nullptr, 0, 0);
}

int CSamplingRateHandler::GetSampleRate() { return ReadPageIntegerOrZero(*GetDriverInstance(), kRateKey); }

int CSamplingRateHandler::SetBitDepth(int bits)
{
    const int result = GetDriverInstance()->SetProperty(kDepthKey, &bits, kValueInteger1, kDepthBytes, nullptr, 0, 0);
    if (IMainHandler* main = GetMainHandler())
        main->OnPropertyChanged(kDepthKey, 0);
    return result;
}

short CSamplingRateHandler::GetBitDepth()
{
    LONG bits = 0;
    if (GetDriverInstance()->GetProperty(kDepthKey, &bits, kValueInteger1, kDepthBytes, nullptr, 0, 0, 1, 0) != 0)
        return 0;
    return static_cast<short>(bits);
}

int CSamplingRateHandler::IsSupportDolbyDigitalLive()
{
    return GetDriverInstance()->IsFeatureSupported(u"IsSupportDolbyDigitalLive");
}

int CSamplingRateHandler::IsSupportDTSInteractive()
{
    return GetDriverInstance()->IsFeatureSupported(u"IsSupportDTSInteractive");
}

int CSamplingRateHandler::WriteEncoder(const WCHAR* key, int on)
{
    const LONG value = on != 0 ? 1 : 0;
    const int result = GetDriverInstance()->SetProperty(key, &value, kValueInteger1, sizeof value, nullptr, 0, 0);
    if (result == 0 && value == 1)
        ApplyConflicts(key, true);
    return result;
}

int CSamplingRateHandler::SetDolbyDigitalLive(int on) { return WriteEncoder(kDolbyKey, on); }
int CSamplingRateHandler::SetDTSInteractive(int on) { return WriteEncoder(kDtsKey, on); }

int CSamplingRateHandler::GetDolbyDigitalLive()
{
    return IsSupportDolbyDigitalLive() && ReadPageIntegerOrZero(*GetDriverInstance(), kDolbyKey) == 1 ? 1 : 0;
}

int CSamplingRateHandler::GetDTSInteractive()
{
    return IsSupportDTSInteractive() && ReadPageIntegerOrZero(*GetDriverInstance(), kDtsKey) == 1 ? 1 : 0;
}

void CSamplingRateHandler::StopEncoders()
{
    IDriverInstance& driver = *GetDriverInstance();
    for (const WCHAR* key : {kDtsKey, kDolbyKey})
        if (ReadPageIntegerOrZero(driver, key, PageRead::Live) == 1)
            WritePageInteger(driver, key, 0);
}

bool CSamplingRateHandler::IsFormatSupported(LONG channels, int bits, int rate)
{
    FormatRecord format{static_cast<USHORT>(channels), static_cast<USHORT>(bits), static_cast<ULONG>(rate)};
    LONG supported = 0;
    const int result = GetDriverInstance()->GetProperty(u"IsSupportFormat", &supported, kValueInteger1, sizeof supported,
                                                        &format, kValueRecord, sizeof format, 1, 0);
    return result == 0 && supported == 1;
}

void CSamplingRateHandler::CaptureRatePositions()
{
    m_nPositionsTaken = 1;
    for (int slot = 0; slot < kSlots; ++slot) {
        CxSkinCtrl* canvas = FindControl(kSlotCanvases[slot]);
        m_slotTaken[slot] = canvas != nullptr;
        if (canvas != nullptr)
            m_positions[slot] = canvas->GetPosition();
    }
}

void CSamplingRateHandler::ShowSupportedRates()
{
    const LONG channels = ReadChannelCount(*GetDriverInstance());
    const int bits = GetBitDepth();
    int slot = 0;
    for (const SampleRateRow& row : kRows) {
        const bool supported = IsFormatSupported(channels, bits, row.rate);
        CxSkinCtrl* canvas = FindControl(row.canvas);
        if (canvas == nullptr)
            continue;
        canvas->SetEnabled(TRUE, FALSE);
        if (!supported) {
            canvas->SetVisible(FALSE, FALSE);
            continue;
        }
        // The next place the markup gave a canvas.
        while (slot < kSlots && !m_slotTaken[slot])
            ++slot;
        if (slot < kSlots) {
            canvas->MoveTo(m_positions[slot].x, m_positions[slot].y);
            ++slot;
        }
        canvas->SetVisible(TRUE, FALSE);
    }
}

void CSamplingRateHandler::ShowBitDepths(BOOL enable)
{
    if (CxSkinCtrl* area = FindControl(u"CanvasBitDepth"))
        area->SetEnabled(enable, FALSE);
    CxSkinCtrl* diagram = FindControl(u"DiagramBits");
    if (enable) {
        const LONG channels = ReadChannelCount(*GetDriverInstance());
        const int rate = GetSampleRate();
        bool supported[3] = {};
        int count = 0;
        for (int i = 0; i < 3; ++i)
            count += (supported[i] = IsFormatSupported(channels, kDepths[i], rate)) ? 1 : 0;
        for (int i = 0; i < 3; ++i) {
            if (CxSkinCtrl* canvas = FindControl(kDepthCanvases[i])) {
                canvas->SetEnabled(TRUE, FALSE);
                canvas->SetVisible(supported[i] && count >= 2 ? TRUE : FALSE, TRUE);
            }
        }
        if (diagram != nullptr)
            diagram->SetVisible(count >= 2 ? TRUE : FALSE, FALSE);
    }
    if (diagram != nullptr)
        diagram->SetEnabled(TRUE, FALSE);
}

void CSamplingRateHandler::SelectBitDepthButton()
{
    const short bits = GetBitDepth();
    Select(*this, bits == 24 ? u"BitDepth24" : bits == 32 ? u"BitDepth32" : u"BitDepth16", FALSE);
}

void CSamplingRateHandler::ShowDiagram(int which)
{
    const char16_t* chosen = nullptr;
    if (which == 1) {
        const int rate = GetSampleRate();
        chosen = u"Diagram48000";
        for (const SampleRateRow& row : kRows) {
            if (CxSkinCtrl* diagram = FindControl(row.diagram))
                diagram->SetVisible(FALSE, FALSE);
            if (row.rate == rate)
                chosen = row.diagram;
        }
    } else {
        const short bits = GetBitDepth();
        chosen = bits == 32 ? u"Diagram32Bits" : bits == 24 ? u"Diagram24Bits" : u"Diagram16Bits";
        for (const char16_t* name : {u"Diagram16Bits", u"Diagram24Bits", u"Diagram32Bits"})
            if (CxSkinCtrl* diagram = FindControl(name); diagram != nullptr && std::u16string_view(name) != chosen)
                diagram->SetVisible(FALSE, FALSE);
    }
    if (CxSkinCtrl* diagram = FindControl(chosen)) {
        diagram->SetVisible(TRUE, TRUE);
        diagram->SetEnabled(TRUE, FALSE);
    }
}

void CSamplingRateHandler::RedrawRoot()
{
    if (m_pWindow != nullptr)
        m_pWindow->Redraw(FALSE);
}

void CSamplingRateHandler::Refresh()
{
    if (m_nPositionsTaken == 0)
        CaptureRatePositions();
    ShowSupportedRates();
    const char16_t* encoder = nullptr;
    const bool dts = IsSupportDTSInteractive() != 0;
    if (CxSkinCtrl* canvas = FindControl(u"CanvasDTSInteractive"))
        canvas->SetVisible(dts ? TRUE : FALSE, FALSE);
    if (dts && GetDTSInteractive() == 1) {
        encoder = u"DTSInteractive";
    } else if (CxSkinCtrl* canvas = FindControl(u"CanvasDolbyDigitalLive")) {
        const bool dolby = IsSupportDolbyDigitalLive() != 0;
        canvas->SetVisible(dolby ? TRUE : FALSE, FALSE);
        if (dolby && GetDolbyDigitalLive() == 1)
            encoder = u"DolbyDigitalLive";
    }
    BOOL depths = TRUE;
    if (encoder != nullptr) {
        if (FindControl(encoder) != nullptr) {
            Select(*this, encoder, FALSE);
            SelectBitDepthButton();
            ShowBitDepths(FALSE);
            ShowDiagram(1);
            ShowDiagram(0);
            RedrawRoot();
            return;
        }
        depths = FALSE;
    }
    const int rate = GetSampleRate();
    const char16_t* button = u"Hz48000";
    for (const SampleRateRow& row : kRows)
        if (row.rate == rate && FindControl(row.button) != nullptr)
            button = row.button;
    Select(*this, button, FALSE);
    SelectBitDepthButton();
    ShowBitDepths(depths);
    ShowDiagram(1);
    ShowDiagram(0);
    RedrawRoot();
}

BOOL CSamplingRateHandler::OnClick(const std::u16string& name)
{
    if (name == u"DTSInteractive") {
        SetDTSInteractive(1);
        Refresh();
    } else if (name == u"DolbyDigitalLive") {
        SetDolbyDigitalLive(1);
        Refresh();
    } else if (name == u"BitDepth16" || name == u"BitDepth24" || name == u"BitDepth32") {
        SetBitDepth(name == u"BitDepth16" ? 16 : name == u"BitDepth24" ? 24 : 32);
        ShowDiagram(0);
        ShowBitDepths(TRUE);
        RedrawRoot();
    } else {
        const SampleRateRow* clicked = nullptr;
        for (const SampleRateRow& row : kRows)
            if (name == row.button)
                clicked = &row;
        if (clicked == nullptr)
            return FALSE;
        StopEncoders();
        SetSampleRate(clicked->rate);
        if (IMainHandler* main = GetMainHandler())
            main->OnPropertyChanged(kRateKey, 1);
        Refresh();
    }
    if (IMainHandler* main = GetMainHandler()) {
        main->OnPropertyChanged(kRateKey, 1);
        main->OnPropertyChanged(kDolbyKey, 1);
        main->OnPropertyChanged(kDtsKey, 1);
    }
    return TRUE;
}

BOOL CSamplingRateHandler::PollChanged()
{
    return AnyDriverDiffersFromCache(*GetDriverInstance(), {kRateKey, kDepthKey}) ? TRUE : FALSE;
}
