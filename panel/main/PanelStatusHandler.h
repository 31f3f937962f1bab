// CPanelStatusHandler ("PanelStatus"): the summary face of the main window.
// It shows the names of the default render and capture endpoints, the
// channel layouts the default render device takes with the current one
// lit, the sample rate, and one indicator per effect, lit when the effect
// is on, in four wrapping groups. It only reads; the values its poll
// compares with are those its last refresh left in the value cache.
#pragma once

#include "app/BaseHandler.h"

#include <string>
#include <string_view>
#include <vector>

class CxSkinCtrl;

class CPanelStatusHandler : public CBaseHandler {
public:
    CPanelStatusHandler();

    // Everything from the driver, then the root redrawn.
    void Refresh() override;
    // 1 when the channel count, the rate or a shown indicator's switch
    // differs from what the cache holds.
    BOOL PollChanged() override;

    // The part of the panel the key concerns ("" everything).
    void OnPropertyChanged(const std::u16string& key);
    void Retranslate();

private:
    void ShowDefaultEndpoints();
    // The last channel label looked up.
    CxSkinCtrl* ShowChannelCount();
    // "KHzVaule".
    CxSkinCtrl* ShowSampleRate();
    int IsIndicatorSupported(int row);
    int IsIndicatorOn(int row);
    void ShowIndicators();
    void LayoutWrapGroups();
    // The default render channel count (2 when unreadable).
    int ReadChannelCount();
};

// The pieces of text between "|" characters, empty pieces kept.
std::vector<std::u16string_view> SplitAtBar(std::u16string_view text);
