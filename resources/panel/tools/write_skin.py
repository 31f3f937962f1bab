#!/usr/bin/env python3
"""Writes the panel's skin markup, style dictionaries, language files and the
picture list from the tables below (run from anywhere; the output lies in
resources/panel/program/ and resources/panel/pictures.list, checked in):

    python3 resources/panel/tools/write_skin.py

Controls' names and kinds are those the page handlers look up; every text
is a language key with its English text; every picture named is drawn by
the build (mornvale-make-resources) from pictures.list."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from skin_model import (E, FONT, TEXT_SIZE, Language, Pictures, box, button_images, check_images,  # noqa: E402
                        language_file, markup_file)
import skin_pages  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.normpath(os.path.join(HERE, "..", "program"))
SKIN = os.path.join(PROGRAM, "Skin", "Mornvale")

BACK = "#1E2A38"
PANEL = "#26364A"
BUTTON = "#3A6EA5"
ACCENT = "#2A9FD4"
SWITCH = "#2A9F5A"
DIM = "#5A6675"
WARN = "#D48A2A"
ERROR = "#C43A3A"

lang = Language()
pics = Pictures()


# ---- style dictionaries ---------------------------------------------------------
# One file per tag, each root named after its tag. The merged order puts
# each tag's own file first among those whose root name holds the tag:
# Button before RadioButton and RepeatButton, Panel before PanelVS,
# ComboBox before ComboBoxItem, SkinMenu before SkinMenuItem.
def setter(prop, value):
    return E("Setter", {"Property": prop, "Value": value})


def style(key, **setters):
    return E("Style", {"Key": key}, *[setter(k.replace("_", "."), v) for k, v in setters.items()])


def dictionary(tag, implicit, *keyed):
    return E(tag, None, *[setter(k, v) for k, v in implicit.items()], *keyed)


TEXT_LOOK = {"FontFamily": FONT, "FontSize": TEXT_SIZE, "Foreground": "#E8EEF4"}

STYLE_FILES = [
    ("Button", dictionary("Button", {**TEXT_LOOK, "Cursor": "Hand"},
                          style("TextButton", FontWeight="Bold"))),
    ("RadioButton", dictionary("RadioButton", {**TEXT_LOOK, "Cursor": "Hand"},
                               style("DeviceRow", FontSize="8"),
                               style("DefaultMark", Cursor="Hand"))),
    ("RepeatButton", dictionary("RepeatButton", {"Cursor": "Hand"})),
    ("CheckBox", dictionary("CheckBox", {**TEXT_LOOK, "Cursor": "Hand"},
                            style("Switch", Text_HorizontalAlignment="Left"))),
    ("Canvas", dictionary("Canvas", {"Background": "Transparent"})),
    ("Panel", dictionary("Panel", {"Background": "Transparent"})),
    ("PanelVS", dictionary("PanelVS", {})),
    ("Image", dictionary("Image", {})),
    ("TextBlock", dictionary("TextBlock", TEXT_LOOK,
                             style("Title", FontSize="11", FontWeight="Bold", Text_HorizontalAlignment="Left"),
                             style("Caption", Text_HorizontalAlignment="Left"),
                             style("Small", FontSize="7", Foreground="#A8B4C0"),
                             style("Indicator", FontSize="7", Foreground="#9FE0FF"))),
    ("TextBox", dictionary("TextBox", {**TEXT_LOOK, "Foreground": "#101820", "Background": "#F0F4F8",
                                       "CaretColor": "#101820"})),
    ("Slider", dictionary("Slider", {"Cursor": "Hand"})),
    ("ComboBox", dictionary("ComboBox", {**TEXT_LOOK, "Cursor": "Hand"})),
    ("ComboBoxItem", dictionary("ComboBoxItem", {})),
    ("SkinMenu", dictionary("SkinMenu", {"Background": PANEL, "Border": "1", "Border.Color": ACCENT})),
    ("SkinMenuItem", dictionary("SkinMenuItem", {"Normal.Text.FontName": FONT, "Normal.Text.FontHeight": TEXT_SIZE,
                                                  "Normal.Text.Foreground": "#E8EEF4", "Over.Text.FontName": FONT,
                                                  "Over.Text.FontHeight": TEXT_SIZE, "Over.Text.Foreground": "#FFFFFF",
                                                  "Normal.LightColor": ACCENT})),
    ("Shape", dictionary("Shape", {})),
]


def resource_dictionary():
    return E("ResourceDictionary.MergedDictionaries", None,
             *[E("ResourceDictionary", {"Source": "Style\\%s.cml" % tag}) for tag, _ in STYLE_FILES])


# ---- shared controls --------------------------------------------------------------
def text(name, key, left, top, width, height=16, style_key=None, **extra):
    attrs = {"Name": name}
    if style_key:
        attrs["Style"] = style_key
    attrs.update(box(left, top, width, height))
    if key:
        attrs["Text"] = key
    attrs.update(extra)
    return E("TextBlock", attrs)


def push(name, left, top, w, h, colour, glyph=None, key=None, tip=None, tag=None, kind="Button", **extra):
    states = pics.button("Button\\%s_%s_%dx%d" % (glyph or "Plain", colour.lstrip("#"), w, h), w, h, colour, glyph)
    attrs = {"Name": name, **box(left, top, w, h), **button_images(states)}
    if key:
        attrs["Text"] = key
    if tip:
        attrs["Tooltip"] = tip
    if tag:
        attrs["Tag"] = tag
    attrs.update(extra)
    return E(kind, attrs)


def switch(name, left, top, key=None, tip=None, width=44, kind="CheckBox", label_width=84, **extra):
    faces = pics.check("Switch\\Switch_%dx18" % width, width, 18, SWITCH, style="check")
    attrs = {"Name": name, "Style": "Switch", **box(left, top, width, 18), **check_images(faces)}
    if tip:
        attrs["Tooltip"] = tip
    attrs.update(extra)
    element = E(kind, attrs)
    if key:
        return [element, text(name + "Label", key, left + width + 6, top + 1, label_width, 16, "Caption")]
    return [element]


def slider(name, left, top, length, minimum, maximum, horizontal=True, small_change="1", tag=None,
           tip_show=True, progress=False, **extra):
    w, h = (length, 20) if horizontal else (20, length)
    bar = pics.single("Slider\\Bar_%dx%d" % (w, h), w, h, DIM, style="flat")
    fill = pics.single("Slider\\Fill_%dx%d" % (w, h), w, h, ACCENT, style="flat")
    dis = pics.single("Slider\\Disable_%dx%d" % (w, h), w, h, "#3A4450", style="flat")
    thumb = pics.single("Slider\\Thumb", 16, 16, "#E8EEF4", style="thumb")
    attrs = {"Name": name, **box(left, top, w, h), "Orientation": "Horizontal" if horizontal else "Vertical"}
    if progress:
        attrs["Type"] = "ProgressBar"
    attrs.update({"Image.Bar.Normal": bar, "Image.Bar.Color": fill, "Image.Bar.Disable": dis,
                  "Image.Thumb.Normal": thumb, "Minimum": minimum, "Maximum": maximum,
                  "SmallChange": small_change})
    if tip_show:
        attrs["Tooltip.Show"] = "True"
    if tag is not None:
        attrs["Tag"] = tag
    attrs.update(extra)
    return E("Slider", attrs)


def window(name, width, height, title_key, *children, background_colour=PANEL, **extra):
    back = pics.single("Dialog\\Background_%dx%d" % (width, height), width, height, background_colour, style="flat")
    attrs = {"Name": name, "Title": title_key, "Background.Image": back, "AllowsTransparency": "True",
             "Width": width, "Height": height, "CornerRadius": 8}
    attrs.update(extra)
    return E("Window", attrs, *children)


def close_button(name, width):
    return push(name, width - 30, 6, 24, 24, ERROR, "cross", tip=lang.key("ml_Common_Close", "Close"))


class Skin:
    """What the page writer needs of this module."""
    lang = lang
    pics = pics
    text = staticmethod(text)
    push = staticmethod(push)
    switch = staticmethod(switch)
    slider = staticmethod(slider)
    colours = {"back": BACK, "panel": PANEL, "button": BUTTON, "accent": ACCENT, "switch": SWITCH, "dim": DIM}


# ---- main window -------------------------------------------------------------------
DEVICE_ROWS = [  # endpoint, panel, menu, default mark, glyph, English
    ("Speaker", "PanelSpeaker", "MenuSpeakers", "DefaultSpeakers", "speaker", "Speakers"),
    ("SpeakerQuarter", "PanelSpeakerQuarter", "MenuSpeakersQuarter", "DefaultSpeakersQuarter", "speaker",
     "Rear speakers"),
    ("HeadPhone", "PanelHeadPhone", "MenuHeadPhone", "DefaultHeadPhone", "headphone", "Headphones"),
    ("HDMI", "PanelHDMI", "MenuHDMI", "DefaultHDMI", "plug", "HDMI output"),
    ("SPDIFOut", "PanelSPDIFOut", "MenuSPDIFOut", "DefaultSPDIFOut", "plug", "S/PDIF output"),
    ("MicIn", "PanelMicIn", "MenuMicIn", "DefaultMicIn", "microphone", "Microphone"),
    ("DesktopMic", "PanelDesktopMic", "MenuDesktopMic", "DefaultDesktopMic", "microphone", "Desktop microphone"),
    ("LineIn", "PanelLineIn", "MenuLineIn", "DefaultLineIn", "wave", "Line input"),
    ("SPDIFIn", "PanelSPDIFIn", "MenuSPDIFIn", "DefaultSPDIFIn", "plug", "S/PDIF input"),
    ("SPDIFInRCA", "PanelSPDIFInRCA", "MenuSPDIFInRCA", "DefaultSPDIFInRCA", "plug", "S/PDIF coaxial input"),
    ("StereoMix", "PanelStereoMixer", "MenuStereoMixer", "DefaultStereoMixer", "wave", "Stereo mix"),
]
ROW_PITCH = 40


def device_list():
    rows = []
    for i, (endpoint, panel, menu, mark, glyph, english) in enumerate(DEVICE_ROWS):
        capture = i >= 5
        key = lang.key("ml_DeviceList_%s" % endpoint, english)
        tip = lang.key("ml_DeviceList_%s_Tip" % endpoint, english + " (right-click for its pages)")
        row_faces = pics.check("DeviceList\\Row", 112, 34, BUTTON)
        mark_faces = pics.check("DeviceList\\DefaultMark", 18, 18, SWITCH, "tick")
        rows.append(E("Canvas", {"Name": panel, **box(0, i * ROW_PITCH, 140, 34)},
                      E("RadioButton", {"Name": menu, "Style": "DeviceRow", **box(0, 0, 112, 34),
                                        **check_images(row_faces), "GroupName": "DeviceRows",
                                        "Text": key, "Tooltip": tip}),
                      E("RadioButton", {"Name": mark, "Style": "DefaultMark", **box(118, 8, 18, 18),
                                        **check_images(mark_faces),
                                        "GroupName": "DefaultCapture" if capture else "DefaultRender",
                                        "Tooltip": lang.key("ml_DeviceList_MakeDefault",
                                                            "Make this the Windows default device")})))
    return E("Canvas", {"Name": "PanelDeviceList", **box(12, 64, 150, 380)},
             push("ScrollUp", 55, 0, 40, 14, DIM, "up", tip=lang.key("ml_DeviceList_ScrollUp", "Scroll up")),
             E("Canvas", {"Name": "PanelDeviceIconList", **box(4, 16, 142, 348), "Scroll.cy": 0,
                          "Page.cy": ROW_PITCH}, *rows),
             push("ScrollDown", 55, 366, 40, 14, DIM, "down",
                  tip=lang.key("ml_DeviceList_ScrollDown", "Scroll down")))


# Indicators whose names are wider than their 25-unit column show a short form.
INDICATOR_TEXT = {"PLIIX": "PLII", "Neo:PC": "Neo", "Interactive": "Int"}

STATUS_GROUPS = [  # group label, wrap panel, indicators, left, width
    ("Out", "OutWrapPanel", "EQ|EM|VSS|FB|KS|VF|XSS|XSH|AB|DB|SVN|VC|SMX", 150, 130),
    ("In", "InWrapPanel", "SF|ENC|AEC|BF|NR|MV", 296, 60),
    ("Dolby", "DolbyWrapPanel", "DS|PLIIX|DL", 370, 30),
    ("dts", "DTSWrapPanel", "SS|Neo:PC|Interactive", 420, 60),
]


def status_panel():
    back = pics.single("Status\\Background", 490, 66, "#22303F", style="flat")
    parts = [text("Render_Method", None, 6, 4, 100, 14, "Caption"),
             text("Capture_Method", None, 6, 20, 100, 14, "Caption")]
    x = 6
    for label, sep in (("2", None), ("4", "2/"), ("5.1", "4/"), ("7.1", "5.1/")):
        if sep:
            parts.append(E("TextBlock", {"Name": sep, "Style": "Small", **box(x, 40, 8, 12), "Text": "/"}))
            x += 8
        width = 4 + 6 * len(label)
        parts.append(E("TextBlock", {"Name": label, "Style": "Small", **box(x, 40, width, 12), "Text": label}))
        x += width
    parts.append(text("KHzVaule", None, 100, 40, 30, 12, "Small"))
    for unit, left in (("KHz", 130), ("KHz2", 124), ("KHz3", 120)):
        parts.append(E("TextBlock", {"Name": unit, "Style": "Small", **box(left, 40, 22, 12), "Text": "kHz",
                                     "Visibility": "Hidden"}))
    for group, wrap, indicators, left, width in STATUS_GROUPS:
        parts.append(E("TextBlock", {"Name": group, "Style": "Small", **box(left, 2, max(width, 40), 10),
                                     "Text": group.upper() if group == "dts" else group}))
        # Placed as the panel lays them out with every indicator shown:
        # columns of three, 25 apart.
        parts.append(E("Canvas", {"Name": wrap, **box(left, 12, width, 54)},
                       *[E("TextBlock", {"Name": n, "Style": "Indicator", **box(25 * (k // 3), 18 * (k % 3), 25, 18),
                                         "Text": INDICATOR_TEXT.get(n, n)})
                         for k, n in enumerate(indicators.split("|"))]))
    return E("Canvas", {"Name": "PanelStatus", **box(178, 458, 490, 66), "Background.Image": back}, *parts)


def profile_panel():
    back = pics.single("Profile\\Background", 490, 66, "#22303F", style="flat")
    return E("Canvas", {"Name": "PanelProfile", **box(178, 458, 490, 66), "Background.Image": back,
                        "Animate.Style": "D3D", "Visibility": "Hidden"},
             push("ScrollLeft", 4, 20, 18, 26, DIM, "left", tip=lang.key("ml_Profile_ScrollLeft", "Earlier profiles")),
             E("Canvas", {"Name": "PanelProfileList", **box(26, 4, 380, 58), "Scroll.cx": 0, "Page.cx": 76},
               E("Embed", {"Name": "PanelProfileListContent", **box(0, 0, 380, 58)})),
             push("ScrollRight", 410, 20, 18, 26, DIM, "right", tip=lang.key("ml_Profile_ScrollRight", "Later profiles")),
             push("AddProfile", 436, 6, 24, 24, SWITCH, "plus",
                  tip=lang.key("ml_Profile_Add", "Save the current settings as a profile")),
             push("DeleteProfile", 436, 36, 24, 24, ERROR, "minus",
                  tip=lang.key("ml_Profile_Delete", "Delete profiles")),
             text("DescriptionName", None, 26, 50, 380, 14, "Small"))


def main_window():
    logo = pics.button("Main\\Logo", 40, 40, ACCENT, "logo")
    master = [
        E("CheckBox", {"Name": "SpeakerMute", **box(14, 470, 28, 28),
                       **check_images(pics.check("Main\\Mute", 28, 28, BUTTON, "mute")),
                       "Tooltip": lang.key("ml_Main_MasterMute", "Mute every output")}),
        slider("SpeakerVol", 48, 474, 118, 0, 100, tag=-1,
               Tooltip=lang.key("ml_Main_MasterVolume", "Master volume of every output")),
    ]
    switches = (switch("EnableSmartVol", 250, 22, lang.key("ml_Main_SmartVolume", "Auto volume"),
                       lang.key("ml_Main_SmartVolume_Tip", "Keeps loud and quiet sounds at one level"))
                + switch("EnableGX", 385, 22, lang.key("ml_Main_GX", "Game mode"),
                         lang.key("ml_Main_GX_Tip", "Boosts positional effects for games"))
                + switch("EnableENC", 520, 22, lang.key("ml_Main_ENC", "Noise filter", "Rauschfilter"),
                         lang.key("ml_Main_ENC_Tip", "Removes background noise from the microphone")))
    return window(
        "MainWindow", 780, 540, lang.key("ml_Main_Title", "Tandrel Audio Engine", control=False),
        E("Button", {"Name": "BtnMainLogo", **box(14, 10, 40, 40), **button_images(logo),
                     "Tag": "https://www.kelvanex.example/mornvale",
                     "Tooltip": lang.key("ml_Main_Logo_Tip", "Visit the Mornvale web site")}),
        # Up to the first switch.
        text("TitleText", lang.key("ml_Main_Caption", "Mornvale audio panel", "Mornvale Audiopanel"),
             62, 20, 184, 20, "Title"),
        *switches,
        push("BtnASIO", 662, 20, 40, 22, BUTTON, key=lang.key("ml_Main_ASIO", "ASIO"),
             tip=lang.key("ml_Main_ASIO_Tip", "Open the ASIO control panel")),
        push("BtnSetting", 708, 4, 20, 20, BUTTON, "gear", tip=lang.key("ml_Main_Settings", "Settings", "Einstellungen")),
        push("BtnInfo", 708, 28, 20, 20, BUTTON, "info", tip=lang.key("ml_Main_Information", "Information")),
        push("BtnMinimize", 732, 4, 20, 20, BUTTON, "minus", tip=lang.key("ml_Main_Minimize", "Minimise", "Minimieren")),
        push("BtnClose", 756, 4, 20, 20, ERROR, "cross", tip=lang.key("ml_Main_Close", "Close the window",
                                                                    "Fenster schließen")),
        device_list(),
        E("Embed", {"Name": "FrameContent", **box(178, 64, 590, 380)}),
        status_panel(),
        profile_panel(),
        push("PanelSwitchButton", 676, 474, 28, 28, BUTTON, "flip",
             tip=lang.key("ml_Main_SwitchStatusProfile", "Switch between status and profiles")),
        *master,
        background_colour=BACK)


# ---- dialogs --------------------------------------------------------------------------
def yes_no(yes, no, left, top, yes_key, no_key):
    return [push(yes, left, top, 80, 26, SWITCH, key=yes_key), push(no, left + 92, top, 80, 26, DIM, key=no_key)]


YES = lambda: lang.key("ml_Common_Yes", "Yes", "Ja")  # noqa: E731
NO = lambda: lang.key("ml_Common_No", "No", "Nein")  # noqa: E731
OK = lambda: lang.key("ml_Common_OK", "OK")  # noqa: E731


def message_box():
    icons = [E("Image", {"Name": n, **box(20, 50, 40, 40), "Source": pics.single("Dialog\\" + n, 40, 40, c, g),
                         "Visibility": "Hidden"})
             for n, c, g in (("ConfirmIcon", ACCENT, "question"), ("WarningIcon", WARN, "warning"),
                             ("ErrorIcon", ERROR, "cross"))]
    return window("DialogMessageBox", 360, 170, lang.key("ml_Message_Caption", "Mornvale", control=False),
                  text("Message_Title", None, 14, 10, 300, 20, "Title"),
                  close_button("BtnWinClose", 360),
                  *icons,
                  text("Message_Text", None, 72, 44, 270, 56, "Caption", TextWrapping="Wrap"),
                  *yes_no("BtnYes", "BtnNo", 90, 126, YES(), NO()),
                  push("BtnClose", 140, 126, 80, 26, BUTTON, key=OK(), Visibility="Hidden"))


def welcome_dialog():
    return window("Dialog_WelcomeMsg", 420, 220, lang.key("ml_Welcome_Title", "Welcome"),
                  text("WelcomeTitle", lang.key("ml_Welcome_Heading", "Welcome to Mornvale"), 14, 10, 300, 20, "Title"),
                  close_button("BtnWinClose", 420),
                  text("WelcomeText", lang.key("ml_Welcome_Text",
                                               "Choose an output on the left and its pages open on the right. "
                                               "Profiles keep your favourite settings."),
                       20, 44, 380, 90, "Caption", TextWrapping="Wrap"),
                  *switch("BtnDisableWelcomeMsg", 20, 150, lang.key("ml_Welcome_DontShow",
                                                                    "Do not show this again"), label_width=250),
                  push("BtnExit", 320, 180, 80, 26, BUTTON, key=lang.key("ml_Common_Start", "Start")))


def enc_prompt_dialog():
    return window("Dialog_ENCPromptMsg", 400, 200, lang.key("ml_ENCPrompt_Title", "Noise cancelling is on"),
                  text("ENCPromptTitle", lang.key("ml_ENCPrompt_Heading", "Noise cancelling switched on"),
                       14, 10, 300, 20, "Title"),
                  close_button("BtnWinClose", 400),
                  text("ENCPromptText", lang.key("ml_ENCPrompt_Text",
                                                 "Speak about a hand's width from the microphone for the best result."),
                       20, 44, 360, 70, "Caption", TextWrapping="Wrap"),
                  *switch("BtnDisableENCPromptMsg", 20, 128, lang.key("ml_ENCPrompt_DontShow",
                                                                      "Do not remind me again"), label_width=250),
                  push("BtnExit", 300, 160, 80, 26, BUTTON, key=OK()))


def combo(name, left, top, width):
    return E("ComboBox", {"Name": name, **box(left, top, width, 22), **skin_pages.combo_look(pics, Skin.colours, width)})


def app_setting_dialog():
    return window(
        "Dialog_AppSetting", 420, 300, lang.key("ml_AppSetting_Title", "Settings of the panel", "Einstellungen des Programms"),
        text("AppSettingTitle", lang.key("ml_AppSetting_Heading", "Panel settings"), 14, 10, 300, 20, "Title"),
        close_button("BtnWinClose", 420),
        text("LanguageLabel", lang.key("ml_AppSetting_Language", "Language", "Sprache"), 20, 50, 120, 18, "Caption"),
        combo("MultiLanguage", 150, 48, 240),
        text("AudioDeviceLabel", lang.key("ml_AppSetting_AudioDevice", "Audio device"), 20, 82, 120, 18, "Caption"),
        combo("AudioDevice", 150, 80, 240),
        text("SkinLabel", lang.key("ml_AppSetting_Skin", "Skin"), 20, 114, 120, 18, "Caption"),
        combo("Skin", 150, 112, 240),
        *switch("SystemTray", 20, 148, lang.key("ml_AppSetting_SystemTray", "Keep running in the system tray"),
                label_width=300),
        *switch("DisableWelcomeMsg", 20, 176, lang.key("ml_AppSetting_HideWelcome", "Do not show the welcome message",
                                               "Willkommensnachricht nicht zeigen"),
                label_width=300),
        text("TransparencyLabel", lang.key("ml_AppSetting_Transparency", "Transparency"), 20, 212, 130, 18, "Caption"),
        slider("UITransparent", 150, 211, 240, 0, 9),
        push("OK", 140, 260, 80, 26, SWITCH, key=OK()),
        push("Apply", 228, 260, 80, 26, BUTTON, key=lang.key("ml_Common_Apply", "Apply", "Anwenden")),
        push("Cancel", 316, 260, 80, 26, DIM, key=lang.key("ml_Common_Cancel", "Cancel", "Abbrechen")))


INFO_LOGOS = ["LogoAmbient", "LogoAmbientEM", "LogoAmbientEQ", "LogoAmbientFBII", "LogoAmbientSVN",
              "LogoAmbientVSS", "LogoAudioBrilliant", "LogoCarolix", "LogoDynamicBass", "LogoMagicVoice",
              "LogoPitchShifting", "LogoPurlane", "LogoPurlaneAEC", "LogoPurlaneBF", "LogoPurlaneENC",
              "LogoPurlaneNR", "LogoSingingEcho", "LogoSmartVolume", "LogoSpatialEX", "LogoStudio", "LogoSurround",
              "LogoSurroundHeadphone", "LogoSurroundSpeaker", "LogoTonal", "LogoVocalFading", "LogoVoiceClarity",
              "LogoZevudedeDav"]


def info_dialog():
    rows = []
    for i, (name, english) in enumerate((("CPLVer", "Panel version"), ("DriverVer", "Driver version"),
                                         ("FirmwareVer", "Firmware version"), ("AudioCodec", "Audio codec"),
                                         ("DirectXVer", "DirectX version"))):
        rows.append(text(name + "Label", lang.key("ml_Info_" + name, english), 20, 44 + 22 * i, 130, 18, "Caption"))
        rows.append(text(name, None, 160, 44 + 22 * i, 220, 18, "Caption"))
    # Logos start hidden: the dialog shows those the device supports.
    logos = [E("Image", {"Name": n, **box(0, 0, 48, 32),
                         "Source": pics.single("Info\\" + n, 48, 32, ACCENT, "star"), "Visibility": "Hidden"})
             for n in INFO_LOGOS]
    return window("DialogInfo", 440, 330, lang.key("ml_Info_Title", "About Mornvale"),
                  text("InfoTitle", lang.key("ml_Info_Heading", "Mornvale information"), 14, 10, 300, 20, "Title"),
                  push("BtnClose", 410, 6, 24, 24, ERROR, "cross", tip=lang.key("ml_Common_Close", "Close")),
                  *rows,
                  E("Canvas", {"Name": "LogoCanvas", **box(20, 160, 400, 100)}, *logos),
                  push("BtnUrl", 20, 284, 120, 26, BUTTON, key=lang.key("ml_Info_Website", "Web site"),
                       tag="https://www.kelvanex.example/support"),
                  push("BtnDetail", 150, 284, 80, 26, BUTTON, key=lang.key("ml_Info_Detail", "Details")),
                  push("BtnLegal", 240, 284, 80, 26, BUTTON, key=lang.key("ml_Info_Legal", "Legal")),
                  push("BtnExit", 340, 284, 80, 26, SWITCH, key=OK()))


def info_detail_window():
    return window("DialogInfo_DetailWindow", 400, 280, lang.key("ml_InfoDetail_Title", "Module versions"),
                  text("DetailTitle", lang.key("ml_InfoDetail_Heading", "Installed modules"), 14, 10, 300, 20, "Title"),
                  push("DetailWindowClose", 370, 6, 24, 24, ERROR, "cross", tip=lang.key("ml_Common_Close", "Close")),
                  E("Canvas", {"Name": "PanelDetailList", **box(14, 40, 350, 200), "Scroll.cy": 0, "Page.cy": 16},
                    text("item", None, 0, 0, 150, 16, "Small"),
                    text("itemVer", None, 155, 0, 90, 16, "Small"),
                    text("itemDate", None, 250, 0, 100, 16, "Small")),
                  push("ArrowUp", 370, 44, 20, 20, DIM, "up", tip=lang.key("ml_InfoDetail_Up", "Earlier modules")),
                  push("ArrowDown", 370, 216, 20, 20, DIM, "down", tip=lang.key("ml_InfoDetail_Down", "Later modules")),
                  push("DetailWindowExit", 300, 246, 80, 26, SWITCH, key=OK()))


def info_legal_window():
    # "DetailWindowExit" is its only way out.
    return window("DialogInfo_Legal", 400, 260, lang.key("ml_Legal_Title", "Legal notices"),
                  text("LegalTitle", lang.key("ml_Legal_Heading", "Legal information"), 14, 10, 300, 20, "Title"),
                  text("LegalText", lang.key("ml_Legal_Text",
                                             "Mornvale and KELVANEX are made by the KELVANEX project. "
                                             "All rights reserved."),
                       20, 44, 360, 150, "Caption", TextWrapping="Wrap"),
                  push("DetailWindowExit", 300, 222, 80, 26, SWITCH, key=OK()))


def add_profile_dialog():
    def box_field(name, top, hint):
        return E("TextBox", {"Name": name, **box(150, top, 240, 22), "BackgroundImage": skin_pages.field(pics, 240, 22),
                             "MaxLength": 32, "InputHintText": hint})
    return window("Dialog_AddProFile", 420, 200, lang.key("ml_AddProfile_Title", "Save a profile"),
                  text("AddTitle", lang.key("ml_AddProfile_Heading", "New profile"), 14, 10, 300, 20, "Title"),
                  text("AddNameLabel", lang.key("ml_AddProfile_Name", "Profile name"), 20, 52, 120, 18, "Caption"),
                  box_field("AddProfileName", 50, lang.key("ml_AddProfile_NameHint", "Letters and digits")),
                  text("AddDescLabel", lang.key("ml_AddProfile_Description", "Description"), 20, 88, 120, 18, "Caption"),
                  box_field("AddProfileDescription", 86, lang.key("ml_AddProfile_DescriptionHint", "Optional")),
                  *yes_no("AddProFileBtnYes", "AddProFileBtnNo", 140, 150, lang.key("ml_Common_Save", "Save"),
                          lang.key("ml_Common_Cancel", "Cancel", "Abbrechen")))


def delete_profile_dialog():
    return window("Dialog_DelProFile", 420, 260, lang.key("ml_DelProfile_Title", "Remove saved profiles"),
                  text("DelTitle", lang.key("ml_DelProfile_Heading", "Choose the profiles to delete"),
                       14, 10, 330, 20, "Title"),
                  combo("DelProfileBox", 90, 60, 240),
                  text("PanelProfileSeletDescription", None, 20, 196, 380, 16, "Small"),
                  *yes_no("DelProFileBtnYes", "DelProFileBtnNo", 140, 222, lang.key("ml_Common_Delete", "Delete"),
                          lang.key("ml_Common_Cancel", "Cancel", "Abbrechen")))


# ---- tray and menus ------------------------------------------------------------------------
def menu(name, items, width=180):
    back = pics.single("Menu\\Background_%d_%d" % (width, len(items)), width, 8 + 24 * len(items), PANEL, style="flat")
    # A menu takes its name from the window it is applied to.
    return E("SkinMenu", {"Image.Background": back, "MaxWidth": width},
             *[E("SkinMenuItem", {"Name": n, "Height": 24, "Content": k}) for n, k in items])


def tray_left_click():
    return window("SystemTrayLClick", 60, 200, lang.key("ml_Tray_Volume", "Master volume"),
                  slider("SpeakerVol", 20, 10, 150, 0, 100, horizontal=False, tag=-1),
                  E("CheckBox", {"Name": "SpeakerMute", **box(16, 168, 28, 28),
                                 **check_images(pics.check("Main\\Mute", 28, 28, BUTTON, "mute")),
                                 "Tooltip": lang.key("ml_Main_MasterMute", "Mute every output")}))


TRAY_ITEMS = [("OpenMainWnd", "ml_Tray_Open", "Open Mornvale"), ("ASIO", "ml_Tray_ASIO", "ASIO panel"),
              ("MultimediaProperties", "ml_Tray_Multimedia", "Sound properties"),
              ("SoundRecorder", "ml_Tray_Recorder", "Sound recorder"),
              ("VolumeControl", "ml_Tray_VolumeControl", "Volume mixer"),
              ("WindowMediaPlayer", "ml_Tray_MediaPlayer", "Media player"),
              ("Settings", "ml_Tray_Settings", "Settings..."), ("AppClose", "ml_Tray_Exit", "Exit")]

TEXTBOX_ITEMS = [("Cut", "ml_TextBox_Cut", "Cut"), ("Copy", "ml_TextBox_Copy", "Copy"),
                 ("Paste", "ml_TextBox_Paste", "Paste"), ("Delete", "ml_TextBox_Delete", "Delete text"),
                 ("SelectAll", "ml_TextBox_SelectAll", "Select all")]


def keyed(items):
    return [(n, lang.key(k, t)) for n, k, t in items]


# ---- program files -------------------------------------------------------------------------
# The program's modules and the driver, for the information dialog's detail list.
MODULES = [("Mornvale.exe", "1.0.43.0"), ("Orvancfg.dll", "1.0.34.0"), ("TDHID_X64.dll", "1.0.34.0"),
           ("KELVANEX.sys", "1.0.34.0"), ("Kestflt.dll", "1.0.21.0")]
MODIFIED = "2026-12-31"

# One section per virtual headset: vendor and product id, upper-case hex.
ASIO_DEVICES = [("3A111001", "stereo headset", "5D3C2A1E-8B4F-4C6D-9E0A-1B2C3D4E5F60"),
                ("3A112001", "surround headset", "6E4D3B2F-9C50-4D7E-AF1B-2C3D4E5F6071"),
                ("3A113001", "tone-control headset", "7F5E4C30-AD61-4E8F-B02C-3D4E5F607182"),
                ("3A114001", "S/PDIF headset", "80605D41-BE72-4F90-C13D-4E5F60718293")]


def information_file():
    return "".join('<Module Name="%s" Version="%s" ModifiedDate="%s" />\r\n' % (n, v, MODIFIED) for n, v in MODULES)


def asio_file():
    return "".join("; %s\r\n[%s]\r\nGUID=%s\r\n\r\n" % (what, section, guid) for section, what, guid in ASIO_DEVICES)


# ---- writing -------------------------------------------------------------------------------
def write(path, text_):
    path = os.path.join(PROGRAM, path)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # ANSI files (Information.info, ASIO.ini) hold ASCII only, so one encoding serves all.
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text_)


def skin_file(name, root):
    write(os.path.join("Skin", "Mornvale", name + ".cml"), markup_file(root))


def main():
    skin_file("DesignDictResource", resource_dictionary())
    for tag, root in STYLE_FILES:
        skin_file(os.path.join("Style", tag), root)
    skin_file("MainWindow", main_window())
    for build in (message_box, welcome_dialog, enc_prompt_dialog, app_setting_dialog, info_dialog,
                  info_detail_window, info_legal_window, add_profile_dialog, delete_profile_dialog,
                  tray_left_click):
        root = build()
        skin_file(dict(root.attrs)["Name"], root)
    skin_file("SystemTrayRClick", menu("SystemTrayRClick", keyed(TRAY_ITEMS)))
    skin_file("MenuTextBox", menu("MenuTextBox", keyed(TEXTBOX_ITEMS), 140))

    pages = skin_pages.PageWriter(Skin)
    for name, root in pages.pages():
        skin_file(name, root)
    for name, root in pages.jack_menus(menu):
        skin_file(name, root)
    for path, text_ in pages.profiles():
        write(path, text_)

    write("Information.info", information_file())
    write("ASIO.ini", asio_file())
    for key, english in skin_pages.MESSAGE_TEXTS:
        lang.key(key, english, control=False)
    write(os.path.join("lang", "en-US", "common.xaml"), language_file(lang.english, "en-US", "English"))
    write(os.path.join("lang", "de-DE", "common.xaml"), language_file(lang.german, "de-DE", "Deutsch"))
    with open(os.path.join(HERE, "..", "pictures.list"), "w") as f:
        f.write(pics.listing())


if __name__ == "__main__":
    main()
