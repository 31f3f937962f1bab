// The matrix decoder pages of the loudspeakers: Pro Logic IIx and Neo:PC.
// Each switches its decoder, picks movie or music mode and, in music mode,
// sets a centre slider ("CenterGain") and a dimension slider ("Dimension");
// Pro Logic IIx also has a panorama switch. A diagram follows the sliders:
// the "Fan" picture is clipped to a wedge of 10 to 90 degrees (Pro Logic
// opens it as the centre width grows, Neo:PC closes it as the centre gain
// grows) and the "Shape" highlight moves from 1 to 0 across the dimension.
// The page works only on more than two configured channels; otherwise the
// warning is shown. It holds no state: every value is read from the driver.
//
// Switching a decoder on turns its rivals (the other decoder, channel
// copy) off through the conflict table, once its own write succeeded.
// Keys that cannot be read show 0 or off.
#pragma once

#include "app/BaseHandler.h"

#include <span>

struct MatrixDecoderPage {
    const char16_t* handlerName;
    const char16_t* enableKey;
    const char16_t* modeKey;       // 1 music, 0 movie
    const char16_t* panoramaKey;   // null without panorama
    const char16_t* centreKey;
    const char16_t* dimensionKey;
    LONG centreReset;
    LONG dimensionReset;
    const char16_t* feature;
    // The page's element names; the first is the enable button, the
    // second the logo, the third and fourth the mode buttons.
    std::span<const char16_t* const> elementNames;
    bool fanClosesWithCentre;
    bool enableAlwaysRedrawn;  // the enable button is set with redraw whatever the caller asks
};

extern const std::span<const char16_t* const> PLIIxElementNames;
extern const std::span<const char16_t* const> NeoPCElementNames;

class CMatrixDecoderHandler : public CBaseHandler {
public:
    void Refresh() override;
    BOOL PollChanged() override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;
    void OnSliderChanged(const std::u16string& name, float value, BOOL final) override;

    // Inverts the switch (1 when it cannot be read); a successful switch-on
    // turns the rivals off; then the controls follow and the switch is reported.
    int ToggleEnable();
    int SetMusicMode() { return SetMode(1); }
    int SetMovieMode() { return SetMode(0); }
    // 1 when the write succeeded (reported when notify is set), else 0.
    int SetCenter(int value, int notify) { return WriteSlider(m_page.centreKey, value, notify); }
    int SetDimension(int value, int notify) { return WriteSlider(m_page.dimensionKey, value, notify); }
    // Both sliders back to their reset values (and panorama off); the
    // switch and the mode stay.
    int Reset();
    int TogglePanorama();
    void SetPanorama(int value, BOOL redraw);
    void UpdateDiagram(BOOL redraw);
    void RefreshControls(BOOL readEnable, BOOL redraw);

protected:
    explicit CMatrixDecoderHandler(const MatrixDecoderPage& page);
    static void RunDefaults(const MatrixDecoderPage& page, int endpointType);

private:
    int SetMode(LONG mode);
    int WriteSlider(const char16_t* key, int value, int notify);
    void Report(const char16_t* key, int flag);

    const MatrixDecoderPage& m_page;
};

class CSpeakerDolbyPLIIxHandler : public CMatrixDecoderHandler {
public:
    CSpeakerDolbyPLIIxHandler();
    int SetCenterWidth(int value, int notify) { return SetCenter(value, notify); }
    static void InitDefaults(int endpointType);
};

class CSpeakerDTSNeoPCHandler : public CMatrixDecoderHandler {
public:
    CSpeakerDTSNeoPCHandler();
    int SetCenterGain(int value, int notify) { return SetCenter(value, notify); }
    static void InitDefaults(int endpointType);
};
