// The surround-headphone page: the headphone/speaker virtualiser in its
// headphone mode, with a room size, the music/movie mode, channel copy,
// the speaker test and the link to the channel settings. Usable on two
// channels only: any other count greys the content and shows the warning.
//
// On an endpoint that also offers the surround-speakers page the switch
// shows on only while the effect runs in headphone mode; switching it on
// moves the effect to headphone mode.
#pragma once

#include "pages/SurroundVirtualizerHandler.h"

class IZorvelSurroundHeadPhoneHandler {
public:
    // 1 when written, 0 when the switch write failed.
    virtual int ToggleEnable() = 0;
    // 0 large, 1 medium, 2 small; reported (flag 0); a refused write puts
    // the buttons back to the driver's size. Always 1.
    virtual int SetRoomSize(int size) = 0;

protected:
    ~IZorvelSurroundHeadPhoneHandler() = default;
};

class CZorvelSurroundHeadPhoneHandler : public CSurroundVirtualizerHandler, public IZorvelSurroundHeadPhoneHandler {
public:
    // The defaults of the feature "ZorvelSurroundHeadPhone" on a device
    // that has no switch value yet.
    static void InitDefaults(int endpointType);

    int ToggleEnable() override { return CSurroundVirtualizerHandler::ToggleEnable(); }
    int SetRoomSize(int size) override;

    void Refresh() override;
    BOOL PollChanged() override;
    BOOL IsElementVisible(const std::u16string& name) override;
    BOOL IsElementEnabled(const std::u16string& name) override;
    BOOL OnClick(const std::u16string& name) override;

protected:
    explicit CZorvelSurroundHeadPhoneHandler(std::u16string name);

private:
    void UpdateControls();
};

class CHeadPhoneZorvelSurroundHeadPhoneHandler : public CZorvelSurroundHeadPhoneHandler {
public:
    CHeadPhoneZorvelSurroundHeadPhoneHandler()
        : CZorvelSurroundHeadPhoneHandler(u"HeadPhoneZorvelSurroundHeadPhoneHandler")
    {
    }
};

class CSpeakerZorvelSurroundHeadPhoneHandler : public CZorvelSurroundHeadPhoneHandler {
public:
    CSpeakerZorvelSurroundHeadPhoneHandler() : CZorvelSurroundHeadPhoneHandler(u"SpeakerZorvelSurroundHeadPhoneHandler") {}
};
