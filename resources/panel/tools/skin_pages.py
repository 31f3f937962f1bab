"""The endpoint pages ("apo<Panel>.cml"), the jack menus and the factory
profiles, from the handler factory's panel names."""

import os

from skin_effect_pages import EffectPages
from skin_model import FONT, TEXT_SIZE, E, box, check_images, markup_file

PAGE_W, PAGE_H = 590, 380

ZORVEL = ["ZorvelSmartVolume", "ZorvelDynamicBass", "ZorvelAudioBrilliant", "ZorvelVoiceClarity"]
SPEAKER_EFFECTS = ["EQ", "EM", "HWEQ", "Virtual", "DolbyHPVS", "DolbyHPV2", "DTSSS", "Karaoke",
                   "ZorvelSurroundSpeakers", "ZorvelSurroundHeadPhone", "DolbyPLIIx", "DTSNeoPC", "ZevudedeDav"]
MIC_EFFECTS = ["AEC", "ENC", "NoiseReduction", "Karaoke", "ZorvelMagicVoice", "Boost"]

# Endpoint -> its page words in menu order (each "<Endpoint><Word>" has a
# handler in the factory, or is a volume page every endpoint has).
ENDPOINT_PAGES = {
    "Speaker": ["Vol", "Setting", "SamplingRate", "FlexBass"] + SPEAKER_EFFECTS + ZORVEL,
    "SpeakerQuarter": ["Vol", "Setting"] + SPEAKER_EFFECTS + ZORVEL,
    "HeadPhone": ["Vol", "Setting", "SamplingRate", "EQ", "EM", "HWEQ", "Virtual", "DolbyHPVS", "DolbyHPV2",
                  "DTSSS", "ZorvelCarolix", "ZorvelSurroundHeadPhone", "ZorvelSurroundSpeakers",
                  "ZevudedeDav"] + ZORVEL,
    "HDMI": ["Vol", "SamplingRate"] + ZORVEL,
    "SPDIFOut": ["Vol", "Setting", "SamplingRate", "EQ", "EM", "Virtual", "Karaoke"] + ZORVEL,
    "MicIn": ["Vol", "SamplingRate"] + MIC_EFFECTS + ["BeamForming", "AGC"],
    "DesktopMic": ["Vol", "SamplingRate"] + MIC_EFFECTS + ["AGC"],
    "LineIn": ["Vol", "SamplingRate", "AGC"],
    "SPDIFIn": ["Vol", "SamplingRate", "AGC"],
    "SPDIFInRCA": ["Vol", "AGC"],
    "StereoMix": ["Vol", "SamplingRate", "AGC"],
}

JACK_MENUS = [("MenuSpeakers", "Speaker"), ("MenuSpeakersQuarter", "SpeakerQuarter"), ("MenuHeadPhone", "HeadPhone"),
              ("MenuHDMI", "HDMI"), ("MenuSPDIFOut", "SPDIFOut"), ("MenuMicIn", "MicIn"),
              ("MenuDesktopMic", "DesktopMic"), ("MenuLineIn", "LineIn"), ("MenuSPDIFIn", "SPDIFIn"),
              ("MenuSPDIFInRCA", "SPDIFInRCA"), ("MenuStereoMixer", "StereoMix")]

CAPTURE = {"MicIn", "DesktopMic", "LineIn", "SPDIFIn", "SPDIFInRCA", "StereoMix"}
ENDPOINT_TEXT = {"Speaker": "speakers", "SpeakerQuarter": "rear speakers", "HeadPhone": "headphones",
                 "HDMI": "HDMI output", "SPDIFOut": "S/PDIF output", "MicIn": "microphone",
                 "DesktopMic": "desktop microphone", "LineIn": "line input", "SPDIFIn": "S/PDIF input",
                 "SPDIFInRCA": "S/PDIF coaxial input", "StereoMix": "stereo mix"}
WORD_TEXT = {
    "Vol": "Volume", "Setting": "Channels", "SamplingRate": "Sample rate and format", "FlexBass": "Bass management",
    "EQ": "Equaliser", "EM": "Room effect", "HWEQ": "Tone control", "Virtual": "Virtual speakers",
    "DolbyHPVS": "Headphone virtualiser", "DolbyHPV2": "Headphone processor", "DTSSS": "Surround sensation",
    "Karaoke": "Karaoke", "ZorvelSurroundSpeakers": "Surround for speakers",
    "ZorvelSurroundHeadPhone": "Headphone surround", "DolbyPLIIx": "Matrix decoder",
    "DTSNeoPC": "Neo surround decoder", "ZevudedeDav": "Channel copy", "ZorvelSmartVolume": "Adaptive volume",
    "ZorvelDynamicBass": "Dynamic bass", "ZorvelAudioBrilliant": "Brilliance", "ZorvelVoiceClarity": "Voice clarity",
    "ZorvelCarolix": "Karaoke for headphones", "AEC": "Echo cancellation", "ENC": "Noise cancelling",
    "NoiseReduction": "Noise reduction", "ZorvelMagicVoice": "Voice changer", "Boost": "Microphone boost",
    "BeamForming": "Beam forming", "AGC": "Automatic gain",
}

EQ_BANDS = ["30", "60", "120", "250", "500", "1K", "2K", "4K", "8K", "16K"]
EQ_BAND_TEXT = ["30 Hz", "60 Hz", "120 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "16 kHz"]
EQ_PRESETS = [("BtnDance", "Dance"), ("BtnRap", "Rap"), ("BtnMetal", "Metal"), ("BtnJazz", "Jazz"),
              ("BtnSoftRock", "Soft rock"), ("BtnRock", "Rock"), ("BtnLive", "Live"), ("BtnTreble", "Treble"),
              ("BtnBass", "Bass"), ("BtnClassic", "Classical"), ("BtnVocal", "Vocal"), ("BtnDefault", "Flat"),
              ("BtnUserDefine", "Personal")]

EQ_PROFILE_WORDS = ["Speaker", "HeadPhone", "SPDIFOut"]
EQ_PROFILE_TEXTS = [
    ("HasTheSameUserDefineName", "An equaliser profile of this name already exists."),
    ("ProfileName_ContentSameAsPreset", "These gains are the same as a built-in preset."),
    ("ProfileName_DeleteError", "The equaliser profile could not be deleted."),
    ("ProfileName_Invalid", "Please give the equaliser profile a name."),
    ("ProfileName_LoadError", "The equaliser profiles could not be read."),
    ("ProfileName_SaveError", "The equaliser profile could not be saved."),
]

MESSAGE_TEXTS = [
    ("ml_Main_DeviceNotExist", "No KELVANEX audio device was found. Please connect the headset."),
    ("ml_Main_Info", "Information"),
    ("ml_DialogMsgBox_Confirm", "Please confirm"),
    ("ml_DialogMsgBox_Error", "Error"),
    ("ml_DialogMsgBox_Warning", "Warning"),
    ("ml_PanelProfile_HasTheSameSettingInProfileList", "A profile with these settings is already in the list."),
    ("ml_PanelProfile_HasTheSameUserDefineName", "A profile of this name already exists."),
    ("ml_PanelProfile_ProfileName_DeleteConfirm", "Delete the chosen profiles?"),
    ("ml_PanelProfile_ProfileName_Invalid", "A profile name may hold letters, digits and spaces only."),
    ("ml_PanelProfile_ProfileName_Prompt", "Please give the profile a name."),
    ("ml_PanelProfile_SaveError", "The profile could not be saved."),
    ("ml_SpeakerEQ_ProfileName_Prompt", "Please give the equaliser profile a name first."),
] + [("ml_%sEQ_%s" % (w, k), t) for w in EQ_PROFILE_WORDS for k, t in EQ_PROFILE_TEXTS]

SPEAKER_GROUPS = [  # group panel, link, (slider, dB box, channel), (slider, dB box, channel), English
    ("FrontChannels", "FrontBalance", ("FrontLeft", "LFdB", 0), ("FrontRight", "RFdB", 1), "Front"),
    ("RearChannels", "RearBalance", ("RearLeft", "LBdB", 2), ("RearRight", "RBdB", 3), "Rear"),
    ("CWChannels", "CWBalance", ("CWLeft", "CdB", 4), ("CWRight", "WdB", 5), "Centre, bass"),
    ("SideChannels", "SideBalance", ("SideLeft", "LSdB", 6), ("SideRight", "RSdB", 7), "Side"),
]


class PageWriter(EffectPages):
    def __init__(self, skin):
        self.s = skin
        self.lang = skin.lang
        self.pics = skin.pics

    # ---- shared parts -----------------------------------------------------------
    def page(self, name, *children):
        back = self.pics.single("Page\\Background", PAGE_W, PAGE_H, self.s.colours["panel"], style="flat")
        _, word = split_panel(name)
        # The page's word, as its menu item shows it: the device list shows whose page it is.
        title = self.panel_key(word)
        return E("Canvas", {"Name": name, **box(0, 0, PAGE_W, PAGE_H), "Background.Image": back},
                 self.s.text("PageTitle", title, 16, 10, 310, 20, "Title"), *children)

    def panel_key(self, word):
        """One key per page word, for its jack-menu items and its pages' titles."""
        return self.lang.key("ml_Panel_" + word, WORD_TEXT[word])

    def db_box(self, name, left, top):
        return E("TextBox", {"Name": name, **box(left, top, 56, 20), "BackgroundImage": field(self.pics, 56, 20),
                             "IsNumberOnly": "True", "MaxLength": 7})

    def two_state(self, name, left, top, glyph, tip_key, tip_text, tag=None):
        faces = self.pics.check("Page\\Toggle_%s" % glyph, 28, 28, self.s.colours["button"], glyph)
        attrs = {"Name": name, **box(left, top, 28, 28), **check_images(faces),
                 "Tooltip": self.lang.key(tip_key, tip_text)}
        if tag:
            attrs["Tag"] = tag
        return E("CheckBox", attrs)

    def channel_pair(self, left_slider, right_slider, left_db, right_db, link, mute, x, y, caption_key,
                     left_channel=0, right_channel=1):
        s = self.s
        return [
            s.text(link + "Caption", caption_key, x, y, 150, 16, "Caption"),
            s.slider(left_slider, x + 10, y + 24, 200, 0, 100, horizontal=False, tag=left_channel),
            s.slider(right_slider, x + 70, y + 24, 200, 0, 100, horizontal=False, tag=right_channel),
            self.db_box(left_db, x, y + 232),
            self.db_box(right_db, x + 62, y + 232),
            self.two_state(link, x + 36, y + 260, "plug", "ml_Vol_Link", "Move both channels together"),
        ] + ([self.two_state(mute, x + 130, y + 24, "mute", "ml_Vol_Mute", "Mute")] if mute else [])

    # ---- page families ----------------------------------------------------------------------
    def volume_page(self, endpoint):
        name = endpoint + "Vol"
        word = endpoint
        self.lang.key("ml_%sVol_VoldB_Range_Error" % word,
                      "Enter a volume between {0:F2} dB and {1:F2} dB for the %s." % ENDPOINT_TEXT[endpoint],
                      control=False)
        if endpoint in ("Speaker", "SpeakerQuarter"):
            return self.speaker_volume_page(name)
        parts = self.channel_pair("LeftChannel", "RightChannel", "LdB", "RdB", "Balance", "Mute", 30, 40,
                                  self.lang.key("ml_Vol_Playback" if endpoint not in CAPTURE else "ml_Vol_Recording",
                                                "Playback level" if endpoint not in CAPTURE else "Recording level"))
        if endpoint in ("MicIn", "LineIn"):
            parts += self.channel_pair("AALeft", "AARight", "AALdB", "AARdB", "AABalance", "AAMute", 250, 40,
                                       self.lang.key("ml_Vol_Monitor", "Monitor level"))
        if endpoint in CAPTURE:
            parts.append(self.two_state("ListenToDevice", 480, 40, "headphone", "ml_Vol_Listen",
                                        "Listen to this input", tag=endpoint))
        return self.page(name, *parts)

    def speaker_volume_page(self, name):
        s = self.s
        parts = [s.text("MasterCaption", self.lang.key("ml_Vol_Master", "Master"), 16, 40, 80, 16, "Caption"),
                 s.slider("MasterVol", 26, 64, 200, 0, 100, horizontal=False, tag=-1),
                 self.db_box("MasterdB", 10, 272),
                 self.two_state("BtnMute", 26, 300, "mute", "ml_Vol_Mute", "Mute")]
        for i, (panel, link, (ls, ldb, lc), (rs, rdb, rc), english) in enumerate(SPEAKER_GROUPS):
            group = E("Canvas", {"Name": panel, **box(90 + i * 122, 36, 120, 300)},
                      *self.channel_pair(ls, rs, ldb, rdb, link, None, 0, 0,
                                         self.lang.key("ml_Vol_Group_" + panel, english), lc, rc))
            parts.append(group)
        jack = [("BtnDeviceSpecificControlHP", "headphone", "ml_Vol_JackHeadphone", "Front jack: headphones"),
                ("BtnDeviceSpecificControlRCA", "plug", "ml_Vol_JackLine", "Front jack: line output")]
        for i, (n, glyph, key, english) in enumerate(jack):
            faces = self.pics.check("Page\\Jack_%s" % glyph, 28, 28, s.colours["button"], glyph)
            parts.append(E("RadioButton", {"Name": n, **box(520 + i * 32, 8, 28, 28), **check_images(faces),
                                           "GroupName": "Jack", "Tooltip": self.lang.key(key, english)}))
        return self.page(name, *parts)

    def eq_page(self, name):
        s = self.s
        parts = [s.switch("BtnEnableEQ", 470, 12, tip=self.lang.key("ml_EQ_Enable", "Switch the equaliser on"))[0],
                 E("Image", {"Name": "EQ_Logo", **box(420, 8, 40, 24),
                             "Source": self.pics.single("Page\\EQLogo", 40, 24, s.colours["accent"], "bars")})]
        for label, key, english, top in (("Text+20", "ml_EQ_Plus20", "+20 dB", 44), ("Text0", "ml_EQ_Zero", "0 dB", 134),
                                         ("Text-20", "ml_EQ_Minus20", "-20 dB", 224)):
            parts.append(E("TextBlock", {"Name": label, "Style": "Small", **box(10, top, 40, 12),
                                         "Text": self.lang.key(key, english)}))
        for i, (band, english) in enumerate(zip(EQ_BANDS, EQ_BAND_TEXT)):
            x = 56 + i * 50
            parts.append(s.slider("Hz" + band, x, 40, 200, -20, 20, horizontal=False))
            parts.append(E("TextBlock", {"Name": "Text" + band, "Style": "Small", **box(x - 12, 244, 44, 12),
                                         "Text": self.lang.key("ml_EQ_Band" + band, english)}))
        for i, (button, english) in enumerate(EQ_PRESETS):
            faces = self.pics.check("Page\\Preset", 76, 22, s.colours["button"])
            parts.append(E("RadioButton", {"Name": button, **box(16 + (i % 7) * 80, 266 + (i // 7) * 26, 76, 22),
                                           **check_images(faces), "GroupName": "EQPresets",
                                           "Text": self.lang.key("ml_EQ_" + button[3:], english)}))
        parts += [
            E("ComboBox", {"Name": "EQProfileList", **box(16, 322, 160, 22), **combo_look(self.pics, s.colours, 160)}),
            E("TextBox", {"Name": "EQProfileName", **box(186, 322, 160, 22), "BackgroundImage": field(self.pics, 160, 22),
                          "MaxLength": 32,
                          "InputHintText": self.lang.key("ml_EQ_ProfileHint", "Name of a new profile")}),
            s.push("BtnSave", 356, 322, 70, 22, s.colours["switch"], key=self.lang.key("ml_Common_Save", "Save")),
            s.push("BtnDelete", 434, 322, 70, 22, s.colours["dim"], key=self.lang.key("ml_Common_Delete", "Delete")),
        ]
        return self.page(name, *parts)

    # ---- further families ---------------------------------------------------------------------
    def master(self, name, word, left=380, top=12):
        """The page's master switch with its caption."""
        return self.s.switch(name, left, top, self.lang.key("ml_Page_Enable_" + word, "%s on" % WORD_TEXT[word]),
                             label_width=160)

    def caption(self, name, key, english, left, top, width=160):
        return self.s.text(name, self.lang.key(key, english), left, top, width, 16, "Caption")

    def value_box(self, name, left, top, width=48):
        return E("TextBox", {"Name": name, **box(left, top, width, 20), "BackgroundImage": field(self.pics, width, 20),
                             "IsNumberOnly": "True", "MaxLength": 4})

    def logo(self, name, glyph, left=330, top=8):
        return E("Image", {"Name": name, **box(left, top, 40, 24),
                           "Source": self.pics.single("Page\\Logo_%s" % glyph, 40, 24, self.s.colours["accent"], glyph)})

    def image(self, name, glyph, left, top, w=120, h=80, colour=None):
        return E("Image", {"Name": name, **box(left, top, w, h),
                           "Source": self.pics.single("Page\\%s" % name, w, h, colour or self.s.colours["button"], glyph)})

    def choice(self, name, group, left, top, key, english, w=96, h=24, glyph=None):
        faces = self.pics.check("Page\\Choice_%dx%d%s" % (w, h, "_" + glyph if glyph else ""), w, h,
                                self.s.colours["button"], glyph)
        attrs = {"Name": name, **box(left, top, w, h), **check_images(faces), "GroupName": group}
        if key:
            attrs["Text"] = self.lang.key(key, english)
        else:
            attrs["Tooltip"] = self.lang.key("ml_Tip_" + name, english)
        return E("RadioButton", attrs)

    def setting_page(self, name):
        endpoint, _ = split_panel(name)
        s = self.s
        speakers = [("ImgLF", "Front left", 40, 60), ("ImgRF", "Front right", 200, 60), ("ImgLB", "Back left", 40, 200),
                    ("ImgRB", "Back right", 200, 200), ("ImgCenter", "Centre", 120, 40), ("ImgWoofer", "Subwoofer", 120, 220),
                    ("ImgLS", "Side left", 20, 130), ("ImgRS", "Side right", 220, 130)]
        if endpoint != "Speaker" and endpoint != "SpeakerQuarter":
            speakers = speakers[:2]
        parts = [self.choice(n, "SpeakerTest", x, y, None, "Test the %s speaker" % english.lower(), 40, 40, "speaker")
                 for n, english, x, y in speakers]
        parts.append(self.two_state("BtnSpeakerTest", 120, 130, "wave", "ml_Setting_Test", "Test every speaker in turn"))
        parts.append(self.caption("TerminalCaption", "ml_Setting_Terminal", "Output jack", 300, 40))
        parts.append(E("ComboBox", {"Name": "OutputTerminalTypeControl", **box(300, 60, 180, 22),
                                    **combo_look(self.pics, s.colours, 180)},
                       *[E("ComboBoxItem", {"Name": n, "Content": self.lang.key("ml_Setting_Terminal_" + n, t)})
                         for n, t in (("Speaker", "Speaker jack"), ("Headphone", "Headphone jack"),
                                      ("SPDIF", "S/PDIF jack"))]))
        if endpoint in ("Speaker", "SpeakerQuarter"):
            parts.append(self.choice("Channels2", "Channels", 300, 100, "ml_Setting_Channels2", "2 speakers"))
            for i, (n, t) in enumerate((("Channels4", "4 speakers"), ("Channels6", "5.1 speakers"),
                                        ("Channels8", "7.1 speakers"))):
                parts.append(E("Canvas", {"Name": "Canvas_" + n, **box(300, 128 + 28 * i, 100, 26)},
                               self.choice(n, "Channels", 0, 0, "ml_Setting_" + n, t)))
            parts.append(E("Canvas", {"Name": "Canvas_WooferCenterSwap", **box(300, 220, 260, 28)},
                           *s.switch("WooferCenterSwap", 0, 4, self.lang.key("ml_Setting_SwapLfe",
                                                                             "Swap centre and subwoofer"), label_width=200)))
            parts.extend(s.switch("SideBackSwap", 300, 256, self.lang.key("ml_Setting_SwapSide", "Swap side and back"),
                                  label_width=200))
        if endpoint == "HeadPhone":
            parts.append(self.choice("HeadPhone", "Channels", 300, 100, "ml_Setting_HeadPhone", "Two headphone channels", 180))
            parts.append(E("Canvas", {"Name": "AmplifierTB", **box(300, 140, 200, 50)},
                           self.caption("AmplifierCaption", "ml_Setting_Amplifier", "Headphone amplifier", 0, 0),
                           E("ComboBox", {"Name": "Amplifier", **box(0, 22, 180, 22),
                                          **combo_look(self.pics, s.colours, 180)})))
        if endpoint in ("Speaker", "SpeakerQuarter", "SPDIFOut"):
            parts.append(E("Canvas", {"Name": "Canvas_ChannelCopy", **box(300, 290, 260, 28)},
                           s.switch("ChannelCopy", 0, 4)[0],
                           s.text("ChannelCopy_Text", self.lang.key("ml_Setting_ChannelCopy", "Stereo to every speaker"),
                                  50, 5, 200, 16, "Caption")))
        return self.page(name, *parts)

    def hardware_eq_page(self, name):
        s = self.s
        return self.page(name, self.caption("BassCaption", "ml_HWEQ_Bass", "Bass level of the device", 40, 50, 240),
                         s.slider("BassLevel", 40, 74, 400, -12, 12),
                         self.caption("TrebleCaption", "ml_HWEQ_Treble", "Treble level of the device", 40, 120, 240),
                         s.slider("TrebleLevel", 40, 144, 400, -12, 12))

    def boost_page(self, name):
        s = self.s
        return self.page(
            name,
            E("Canvas", {"Name": "ShowSlider", **box(20, 40, 540, 100)},
              self.caption("BoostCaption", "ml_Boost_Level", "Boost in dB", 0, 0),
              s.text("BoostLowValue", None, 0, 54, 40, 16, "Small"),
              s.slider("Boost", 40, 50, 400, 0, 30),
              s.text("BoostHighValue", None, 446, 54, 40, 16, "Small"),
              self.value_box("BoostValue", 490, 50)),
            E("Canvas", {"Name": "ShowCheckBox", **box(20, 150, 540, 40), "Visibility": "Hidden"},
              *s.switch("BtnEnableBoost", 0, 8, self.lang.key("ml_Boost_Enable", "Boost the microphone"),
                        label_width=200)))

    def agc_page(self, name):
        s = self.s
        return self.page(name, *s.switch("BtnEnableAGC", 30, 50, self.lang.key("ml_AGC_Enable", "Level the input"), label_width=200),
                         self.caption("AGCCaption", "ml_AGC_Slider", "Gain control off or on", 30, 90, 200),
                         s.slider("AGC", 30, 114, 60, 0, 1))

    MIC_PAGES = {  # word: button, diagram prefix, logo
        "AEC": ("BtnEnableAEC", "Diagram_AEC", None),
        "BeamForming": ("BtnEnableBeamForming", "Diagram_BEAM", None),
        "ENC": ("BtnEnableENC", "Diagram_ENC", "MicInENC_Logo_Image"),
        "NoiseReduction": ("BtnEnableNR", "Diagram_NR", "NR_Logo"),
    }

    def mic_page(self, name):
        _, word = split_panel(name)
        button, diagram, logo = self.MIC_PAGES[word]
        # One button: the page toggles on any click, so it has nothing else to click.
        parts = [self.master(button, word, 30, 50),
                 self.image(diagram + "On", "microphone", 30, 90, 240, 140, self.s.colours["switch"]),
                 self.image(diagram + "Off", "microphone", 30, 90, 240, 140, self.s.colours["dim"])]
        parts[2].attrs.append(("Visibility", "Hidden"))
        parts = parts[0] + parts[1:]
        if logo:
            parts.append(self.logo(logo, "microphone"))
        return self.page(name, *parts)

    ENVIRONMENTS = ["Generic", "Padded cell", "Room", "Bathroom", "Living room", "Stone room", "Auditorium",
                    "Concert hall", "Cave", "Arena", "Hangar", "Carpeted hallway", "Hallway", "Stone corridor",
                    "Alley", "Forest", "City", "Mountains", "Quarry", "Plain", "Parking lot", "Sewer pipe",
                    "Under water", "Drugged", "Dizzy", "Psychotic"]

    def room_page(self, name):
        s = self.s
        parts = self.master("BtnEnableEM", "EM")
        parts += [self.logo("EM_Logo", "ring"),
                  self.caption("TextRoomSize", "ml_EM_RoomSize", "Room size", 30, 50)]
        for i, (n, t) in enumerate((("BtnSmallRoom", "Small"), ("BtnMediumRoom", "Medium"), ("BtnLargeRoom", "Large"))):
            parts.append(self.choice(n, "RoomSize", 30 + 104 * i, 72, "ml_EM_" + n[3:], t))
        parts.append(self.caption("TextEM", "ml_EM_Environment", "Environment", 30, 112))
        parts.append(E("ComboBox", {"Name": "EffectList", **box(30, 134, 220, 22), **combo_look(self.pics, s.colours, 220)},
                       *[E("ComboBoxItem", {"Name": "Env%d" % (i + 1),
                                            "Content": self.lang.key("ml_EM_Env%d" % (i + 1), t)})
                         for i, t in enumerate(self.ENVIRONMENTS)]))
        parts.append(s.push("BtnEffectInCombox", 256, 134, 22, 22, s.colours["button"], "down",
                            tip=self.lang.key("ml_EM_List", "Every environment")))
        for i, (n, glyph, english) in enumerate((("BtnBathroom", "wave", "Bathroom shortcut"),
                                                 ("BtnConcertHall", "star", "Concert hall shortcut"),
                                                 ("BtnUnderWater", "wave", "Under water shortcut"),
                                                 ("BtnPsychotic", "ring", "Psychotic shortcut"))):
            parts.append(self.choice(n, "Shortcuts", 30 + 60 * i, 180, None, english, 52, 52, glyph))
        return self.page(name, *parts)

    ZORVEL_PAGES = {  # word: switch, logo, [(slider, min, max, text box, reset)], extra
        "ZorvelAudioBrilliant": ("BtnEnableAudioBrilliant", "AudioBrilliant_Logo",
                                 [("BrilliantLevel", 0, 6, "LevelTextBox", "ResetBrilliant", "Brilliance level")]),
        "ZorvelDynamicBass": ("BtnEnableDynamicBass", "DynamicBass_Logo",
                              [("BassLevel", 0, 10, "LevelTextBox", "ResetBassLevel", "Bass level"),
                               ("CutoffFrequency", 100, 400, "FrequencyTextBox", "ResetFrequency", "Cut-off in Hz")]),
        "ZorvelSmartVolume": ("BtnEnableSmartVol", "SmartVol_Logo",
                              [("VolumeLevel", 0, 100, "LevelTextBox", None, "Target level")]),
        "ZorvelVoiceClarity": ("BtnEnableVoiceClarity", "VoiceClarity_Logo",
                               [("VoiceClarityLevel", 0, 6, "LevelTextBox", "ResetVoiceLevel", "Clarity level"),
                                ("SuppLevel", 0, 20, "SuppLevelTextBox", "ResetSuppLevel", "Noise suppression")]),
    }

    def zorvel_page(self, name):
        _, word = split_panel(name)
        switch, logo, levels = self.ZORVEL_PAGES[word]
        s = self.s
        content = []
        for i, (slider, low, high, text_box, reset, english) in enumerate(levels):
            y = 10 + 60 * i
            content += [self.caption(slider + "Caption", "ml_%s_%s" % (word, slider), english, 0, y),
                        s.slider(slider, 0, y + 24, 360, low, high),
                        self.value_box(text_box, 370, y + 22)]
            if reset:
                content.append(s.push(reset, 426, y + 20, 70, 24, s.colours["dim"],
                                      key=self.lang.key("ml_Common_Reset", "Reset")))
        if word == "ZorvelSmartVolume":
            content += [self.caption("ModeCaption", "ml_SmartVolume_Mode", "Mode", 0, 80),
                        E("ComboBox", {"Name": "Mode", **box(0, 102, 180, 22), **combo_look(self.pics, s.colours, 180)},
                          *[E("ComboBoxItem", {"Name": "Mode%d" % i, "Content": self.lang.key("ml_SmartVolume_Mode%d" % i, t)})
                            for i, t in enumerate(("Normal", "Night"))])]
        parts = self.master(switch, word)
        parts += [self.logo(logo, "bars"), E("Canvas", {"Name": "MainContent", **box(30, 50, 520, 300)}, *content)]
        return self.page(name, *parts)

    # Rates in two columns of three rows. The page moves the rates it shows
    # into the places row by row in the order the places stand in here
    # (44.1, 96, 48, 176.4, 88.2, 192 kHz), so the shown rates read in
    # ascending order, left to right and top to bottom.
    RATES = [(44100, "44.1 kHz", 0, 0), (96000, "96 kHz", 1, 0), (48000, "48 kHz", 0, 1),
             (176400, "176.4 kHz", 1, 1), (88200, "88.2 kHz", 0, 2), (192000, "192 kHz", 1, 2)]

    def sampling_rate_page(self, name):
        endpoint, _ = split_panel(name)
        parts = [self.caption("RateCaption", "ml_Rate_SampleRate", "Sample rate", 30, 44)]
        for rate, english, column, row in self.RATES:
            parts.append(E("Canvas", {"Name": "Canvas%d" % rate, **box(30 + 110 * column, 66 + 32 * row, 104, 28)},
                           self.choice("Hz%d" % rate, "Rates", 0, 0, "ml_Rate_Hz%d" % rate, english, 100, 26)))
            parts.append(self.image("Diagram%d" % rate, "wave", 380, 60, 180, 90))
        parts.append(self.caption("BitsCaption", "ml_Rate_BitDepth", "Bits per sample", 30, 176))
        depths = E("Canvas", {"Name": "CanvasBitDepth", **box(30, 198, 340, 32)},
                   *[E("Canvas", {"Name": "Canvas%d" % bits, **box(110 * i, 0, 104, 28)},
                       self.choice("BitDepth%d" % bits, "Bits", 0, 0, "ml_Rate_Bits%d" % bits, "%d bits" % bits, 100, 26))
                     for i, bits in enumerate((16, 24, 32))])
        parts.append(depths)
        parts.append(E("Canvas", {"Name": "DiagramBits", **box(380, 192, 180, 90)},
                       *[self.image("Diagram%dBits" % bits, "bars", 0, 0, 180, 90) for bits in (16, 24, 32)]))
        if endpoint == "SPDIFOut":
            for i, (n, english) in enumerate((("DolbyDigitalLive", "Dolby Digital Live stream"),
                                              ("DTSInteractive", "DTS Interactive stream"))):
                parts.append(E("Canvas", {"Name": "Canvas" + n, **box(30, 248 + 32 * i, 220, 28)},
                               self.choice(n, "Rates", 0, 0, "ml_Rate_" + n, english, 216, 26)))
        return self.page(name, *parts)

    VIRTUAL_CHANNELS = [("LF", "Front left"), ("RF", "Front right"), ("LB", "Back left"), ("RB", "Back right"),
                        ("C", "Centre"), ("W", "Subwoofer"), ("LS", "Side left"), ("RS", "Side right")]
    ROOM_SPEAKERS = ["C", "L", "Lb", "Ls", "R", "Rb", "Rs", "Sw"]

    def virtual_page(self, name):
        s = self.s
        room = {"Name": "PanelVSRoom", **box(20, 44, 260, 260),
                "Image.Bg": self.pics.single("Room\\Floor", 260, 260, "#1A2634", "ring"),
                "Image.Bg.Disable": self.pics.single("Room\\FloorDisabled", 260, 260, "#30363C", "ring"),
                "Image.Head": self.pics.single("Room\\Head", 28, 28, s.colours["switch"], "headphone"),
                "Image.Head.Disable": self.pics.single("Room\\HeadDisabled", 28, 28, s.colours["dim"], "headphone")}
        for spk in self.ROOM_SPEAKERS:
            room["Image." + spk] = self.pics.single("Room\\Speaker", 24, 24, s.colours["accent"], "speaker")
            room["Image.%s.Disable" % spk] = self.pics.single("Room\\SpeakerDisabled", 24, 24, s.colours["dim"], "speaker")
            room["Tooltip." + spk] = self.lang.key("ml_Virtual_Speaker_" + spk, "Drag the %s speaker" % {
                "C": "centre", "L": "front left", "Lb": "back left", "Ls": "side left", "R": "front right",
                "Rb": "back right", "Rs": "side right", "Sw": "subwoofer"}[spk])
        parts = self.master("BtnEnableSpeakerVirtual", "Virtual")
        parts += [self.logo("VSS_Logo", "speaker"), E("PanelVS", room)]
        for i, (n, english) in enumerate((("Clockwise", "Turn clockwise"), ("CounterClockwise", "Turn counter-clockwise"),
                                          ("WiseArround", "Drag all speakers"), ("Manual", "Place each speaker"))):
            parts.append(self.choice(n, "Rotation", 20 + 66 * i, 310, None, english, 60, 26,
                                     ("right", "left", "ring", "dot")[i]))
        parts.append(s.push("Reset", 290, 310, 100, 26, s.colours["dim"], key=self.lang.key("ml_Virtual_Reset", "Default places")))
        parts.append(self.image("IMG_VOLUME", "speaker", 300, 44, 24, 24))
        parts.append(s.push("BtnSubdB", 330, 44, 24, 24, s.colours["button"], "minus",
                            tip=self.lang.key("ml_Virtual_Sub", "All speakers quieter"), kind="RepeatButton"))
        parts.append(s.push("BtnAdddB", 360, 44, 24, 24, s.colours["button"], "plus",
                            tip=self.lang.key("ml_Virtual_Add", "All speakers louder"), kind="RepeatButton"))
        for i, (ch, english) in enumerate(self.VIRTUAL_CHANNELS):
            y = 80 + 26 * i
            parts += [s.text(ch + "_title", self.lang.key("ml_Virtual_Title_" + ch, english + " level"), 300, y, 110, 16, "Small"),
                      s.slider(ch + "_dB_Bar", 410, y, 100, -13, 4, tip_show=False, progress=True),
                      s.text(ch + "_dB_text", None, 516, y, 40, 16, "Small"),
                      s.text(ch + "_dB", self.lang.key("ml_Virtual_Unit", "dB"), 556, y, 24, 16, "Small")]
        parts += s.switch("ChannelCopy", 300, 346, None)
        parts.append(s.text("ChannelCopyTB", self.lang.key("ml_Virtual_ChannelCopy", "Stereo to all virtual speakers"),
                            350, 347, 230, 16, "Caption"))
        return self.page(name, *parts)

    def bass_management_page(self, name):
        s = self.s
        parts = self.master("BtnEnableFlexBass", "FlexBass")
        parts.append(E("Canvas", {"Name": "FB_Logo", **box(330, 8, 40, 24)}, self.logo("FB_LogoImage", "bars", 0, 0)))
        content = [self.caption("CutCaption", "ml_FlexBass_Crossover", "Crossover in Hz", 0, 0),
                   s.slider("CutFrequency", 0, 22, 240, 50, 200),
                   self.caption("LevelCaption", "ml_FlexBass_Level", "Bass level in dB", 0, 56),
                   # Centred on 0: the page stores the value plus 12.
                   s.slider("BassLevel", 0, 78, 240, -12, 12)]
        sizes = lambda n: E("ComboBox", {"Name": n, **box(0, 0, 130, 22), **combo_look(self.pics, s.colours, 130)},  # noqa: E731
                            *[E("ComboBoxItem", {"Name": "Size%d" % i, "Content": self.lang.key("ml_FlexBass_Size%d" % i, t)})
                              for i, t in enumerate(("Small speakers", "Large speakers"))])
        for i, (combo, title, english) in enumerate((("FrontLR", None, None), ("SideLR", "ComboxTitle_LsRs", "Side pair"),
                                                     ("BackLR", "ComboxTitle_LbRb", "Back pair"),
                                                     ("CenterCombox", "ComboxTitle_C", "Centre"))):
            y = 120 + 34 * i
            if title:
                content.append(self.caption(title, "ml_FlexBass_" + title, english, 0, y + 3, 100))
            else:
                content.append(self.caption("ComboxTitle_LR", "ml_FlexBass_FrontPair", "Front pair", 0, y + 3, 100))
            element = sizes(combo)
            element.attrs = [(k, v) if k != "Left" else (k, 110) for k, v in element.attrs]
            element.attrs = [(k, v) if k != "Top" else (k, y) for k, v in element.attrs]
            content.append(element)
        for n, x, y in (("FrontL", 300, 10), ("Center", 360, 10), ("FrontR", 420, 10), ("SideLS", 290, 80),
                        ("SideRS", 430, 80), ("BackLB", 320, 150), ("BackRB", 400, 150)):
            content.append(self.image(n, "speaker", x, y, 30, 30, s.colours["dim"]))
            content.append(self.image(n + "_LARGE", "speaker", x - 5, y - 5, 40, 40))
        content.append(self.image("ImgWoofer", "dot", 360, 150, 30, 30))
        parts.append(E("Canvas", {"Name": "MainContent", **box(30, 50, 520, 300)}, *content))
        return self.page(name, *parts)

    SURROUND_SPEAKERS = [("ImgLF", "front left", 40, 66), ("ImgCenter", "centre", 116, 62), ("ImgRF", "front right", 192, 66),
                         ("ImgWoofer", "subwoofer", 150, 96), ("ImgLS", "side left", 34, 126),
                         ("ImgRS", "side right", 198, 126), ("ImgLB", "back left", 56, 184),
                         ("ImgRB", "back right", 176, 184)]

    def surround_speakers_page(self, name):
        s = self.s
        # On other than two channels the content greys and the warning shows.
        parts = self.master("BtnEnableZorvelSurroundSpeakers", "ZorvelSurroundSpeakers")
        parts += [self.image("Zorvel_Logo_BW", "logo", 330, 8, 40, 24),
                  # The room the diagram stands in, greyed with the effect (behind the diagram).
                  E("Image", {"Name": "Diagram", **box(22, 52, 216, 176),
                              "Source": self.pics.single("Page\\Diagram", 216, 176, s.colours["dim"], style="flat")}),
                  self.image("Speaker_Diagram_On", "speaker", 30, 60, 200, 160, s.colours["switch"]),
                  self.image("Speaker_Diagram_Off", "speaker", 30, 60, 200, 160, s.colours["dim"])]
        parts[-1].attrs.append(("Visibility", "Hidden"))
        parts.append(self.caption("ZorvelSurroundSpeakers_Sound_Field_Expansion", "ml_Surround_Expansion",
                                  "Sound field expansion", 260, 52, 200))
        parts.append(s.slider("SFExpansion", 260, 70, 280, 0, 100))
        for i in range(7):
            parts.append(E("TextBlock", {"Name": "Tick%d" % (i + 1), "Style": "Small",
                                         **box(264 + 272 * i // 6 - 4, 90, 8, 10), "Text": "|"}))
        parts.append(s.text("ZorvelSurroundSpeakers_Narrow", self.lang.key("ml_Surround_Narrow", "Narrow field"),
                            260, 102, 120, 12, "Small", **{"Text.HorizontalAlignment": "Left"}))
        parts.append(s.text("ZorvelSurroundSpeakers_Wide", self.lang.key("ml_Surround_Wide", "Wide field"),
                            420, 102, 120, 12, "Small", **{"Text.HorizontalAlignment": "Right"}))
        parts.append(self.caption("ZorvelSurroundSpeakers_Speaker_Angle", "ml_Surround_Angle",
                                  "Angle of the speakers", 260, 120, 200))
        # The five angles the page writes: 5, 10, 15, 20 and 30 degrees.
        parts.append(s.slider("SPKAngle", 260, 140, 280, 5, 30, small_change="5"))
        for i, angle in enumerate((5, 10, 15, 20, 30)):
            parts.append(E("TextBlock", {"Name": "Angle%d" % angle, "Style": "Small", **box(254 + 56 * (angle - 5) // 5 if angle < 30 else 528, 162, 24, 12),
                                         "Text": self.lang.key("ml_Surround_Angle%d" % angle, "%d°" % angle)}))
        parts.append(self.choice("BtnZorvelMusic", "SurroundMode", 260, 190, None, "Music mode", 28, 28, "wave"))
        parts.append(self.caption("BtnZorvelMusic_Text", "ml_Surround_Music", "For music", 292, 196, 100))
        parts.append(self.choice("BtnZorvelMovie", "SurroundMode", 400, 190, None, "Movie mode", 28, 28, "star"))
        parts.append(self.caption("BtnZorvelMovie_Text", "ml_Surround_Movie", "For movies", 432, 196, 100))
        parts += self.titled_switch("ChannelCopy", "ZorvelSurroundSpeakers_ChannelCopySF", "ml_Surround_ChannelCopy",
                                    "Stereo to the virtual room", 260, 236, 220)
        # The speakers over the diagram play their own test tone.
        for n, english, x, y in self.SURROUND_SPEAKERS:
            parts.append(self.choice(n, "SpeakerTest", x, y, None, "Test the %s speaker" % english, 28, 28, "speaker"))
        parts.append(self.two_state("BtnSpeakerTest", 30, 236, "wave", "ml_Setting_Test", "Test every speaker in turn"))
        return self.page(name, E("Canvas", {"Name": "GreyMainContent", **box(0, 0, 590, 290)}, *parts),
                         self.two_channel_warning(300))

    def karaoke_page(self, name):
        s = self.s
        parts = [self.logo("Carolix_Logo", "microphone")]
        for i, (switch, slider, value, reset, low, high, ticks, lo, hi, english, low_text, high_text) in enumerate((
                ("BtnEnableKeyShifting", "KeyShifting", "KeyShiftValue", "BtnKSReset", "Low", "High",
                 range(1, 6), -12, 12, "Key shift", "Lower", "Higher"),
                ("BtnEnableVocalCanellation", "VocalCanellation", "VocalCancelValue", "BtnVCReset", "Voice", "NoVoice",
                 range(6, 11), 0, 100, "Vocal fading", "With the voice", "Without the voice"))):
            y = 50 + 150 * i
            parts += s.switch(switch, 30, y, self.lang.key("ml_Karaoke_" + switch[9:], english + " on"), label_width=200)
            parts.append(s.slider(slider, 30, y + 40, 400, lo, hi))
            parts.append(self.value_box(value, 446, y + 40))
            parts.append(s.push(reset, 500, y + 38, 70, 24, s.colours["dim"], key=self.lang.key("ml_Common_Reset", "Reset")))
            parts.append(s.text(low, self.lang.key("ml_Karaoke_" + low, low_text), 30, y + 80, 120, 14, "Small"))
            parts.append(E("TextBlock", {"Name": high, "Style": "Small", **box(310, y + 80, 120, 14),
                                         "Text": self.lang.key("ml_Karaoke_" + high, high_text),
                                         "Text.HorizontalAlignment": "Right"}))
            for k, tick in enumerate(ticks):
                parts.append(E("TextBlock", {"Name": "Tick%d" % tick, "Style": "Small", **box(30 + 100 * k - 10, y + 64, 20, 12),
                                             "Text": "|"}))
        return self.page(name, *parts)

    DECODERS = {"DolbyPLIIx": ("BtnEnableDolby_PLIIx", "ProLogic_Logo"), "DTSNeoPC": ("BtnEnableDTSNeoPC", "NeoPC_Logo")}

    def decoder_page(self, name):
        _, word = split_panel(name)
        switch, logo = self.DECODERS[word]
        s = self.s
        parts = self.master(switch, word)
        parts.append(self.logo(logo, "star"))
        speakers = [("Speaker_Head", "headphone", 110, 110), ("Speaker_C", "speaker", 110, 20), ("Speaker_L", "speaker", 40, 40),
                    ("Speaker_R", "speaker", 180, 40), ("Speaker_Ls", "speaker", 20, 110), ("Speaker_Rs", "speaker", 200, 110),
                    ("Speaker_Lb", "speaker", 40, 180), ("Speaker_Rb", "speaker", 180, 180), ("Speaker_W", "dot", 150, 20)]
        room = [self.image("Circle", "ring", 0, 0, 240, 240, "#1A2634"),
                self.image("CircleFront", "up", 60, 10, 120, 60, "#22303F"),
                self.image("CircleBack", "down", 60, 170, 120, 60, "#22303F"),
                self.image("Fan", None, 70, 0, 100, 120, "#2E6FA8"),
                self.image("FanNarrow", None, 95, 0, 50, 120, "#2E6FA8"),
                self.image("FanWide", None, 40, 0, 160, 120, "#2E6FA8")]
        room[4].attrs.append(("Visibility", "Hidden"))
        room[5].attrs.append(("Visibility", "Hidden"))
        room += [self.image(n, g, x, y, 24, 24, s.colours["accent"]) for n, g, x, y in speakers]
        content = [E("Canvas", {"Name": "DecoderRoom", **box(0, 0, 240, 240)}, *room),
                   self.choice("BtnMusicMode", "DecoderMode", 260, 0, "ml_Decoder_Music", "Music decoding", 120),
                   self.choice("BtnMovieMode", "DecoderMode", 390, 0, "ml_Decoder_Movie", "Movie decoding", 120),
                   self.caption("CenterCaption", "ml_Decoder_CenterWidth", "Centre width", 260, 80),
                   s.slider("CenterGain", 260, 102, 240, 0, 7),
                   self.caption("DimensionCaption", "ml_Decoder_Dimension", "Dimension", 260, 136),
                   s.slider("Dimension", 260, 158, 240, 0, 14),
                   # Width and Height come before the gradient's points: they are
                   # turned into pixels from the size the shape has then.
                   E("Shape", {"Name": "Shape", **box(260, 184, 240, 8), "Fill": "Gradient",
                               "Gradient.StartPoint": "0,0.5", "Gradient.EndPoint": "1,0.5",
                               "Gradient.Stops": "0,#FF1A2634;0.5,#FF2A9FD4;1,#FF1A2634"}),
                   s.push("BtnReset", 260, 206, 70, 24, s.colours["dim"], key=self.lang.key("ml_Common_Reset", "Reset"))]
        if word == "DolbyPLIIx":  # the other decoder has no panorama
            content += [self.two_state("BtnPanorama", 260, 40, "ring", "ml_Decoder_Panorama",
                                       "Panorama: wrap the front around you"),
                        self.caption("Panorama", "ml_Decoder_PanoramaLabel", "Panorama", 294, 46)]
        parts.append(E("Canvas", {"Name": "MainContent", **box(30, 50, 520, 250)}, *content))
        parts.append(E("Canvas", {"Name": "WarningContent", **box(30, 50, 520, 250), "Visibility": "Hidden"},
                       self.caption("WarningText", "ml_Decoder_Warning",
                                    "Choose more than two speakers on the channel page to use the decoder.", 0, 0, 520)))
        parts.append(s.push("ChannelsSetting", 30, 310, 110, 28, s.colours["dim"],
                            key=self.lang.key("ml_Surround_Channels", "Channel setup")))
        return self.page(name, *parts)

    # ---- outputs ----------------------------------------------------------------------------------
    def panel_names(self):
        for endpoint, words in ENDPOINT_PAGES.items():
            for word in words:
                yield endpoint + word

    def pages(self):
        for name in self.panel_names():
            endpoint, word = split_panel(name)
            if word == "Vol":
                root = self.volume_page(endpoint)
            elif word == "EQ":
                root = self.eq_page(name)
            elif word in self.DECODERS:
                root = self.decoder_page(name)
            elif word == "FlexBass":
                root = self.bass_management_page(name)
            elif word == "ZorvelSurroundSpeakers":
                root = self.surround_speakers_page(name)
            elif word in ("Karaoke", "ZorvelCarolix") and endpoint not in CAPTURE:
                root = self.karaoke_page(name)
            elif word == "Virtual":
                root = self.virtual_page(name)
            elif word == "SamplingRate":
                root = self.sampling_rate_page(name)
            elif word == "Setting":
                root = self.setting_page(name)
            elif word == "HWEQ":
                root = self.hardware_eq_page(name)
            elif word == "Boost":
                root = self.boost_page(name)
            elif word == "AGC":
                root = self.agc_page(name)
            elif word in self.MIC_PAGES:
                root = self.mic_page(name)
            elif word == "EM":
                root = self.room_page(name)
            elif word in self.ZORVEL_PAGES:
                root = self.zorvel_page(name)
            elif word == "DolbyHPVS":
                root = self.dolby_surround_page(name)
            elif word == "DolbyHPV2":
                root = self.dolby_headphone_page(name)
            elif word == "ZevudedeDav":
                root = self.channel_copy_page(name)
            elif word == "DTSSS":
                root = self.surround_sensation_page(name)
            elif word == "ZorvelSurroundHeadPhone":
                root = self.surround_headphone_page(name)
            elif word in ("Karaoke", "ZorvelMagicVoice"):
                root = self.mic_karaoke_page(name)
            else:
                raise ValueError("no layout for the page " + name)
            yield "apo" + name, root

    def jack_menus(self, menu):
        for menu_name, endpoint in JACK_MENUS:
            items = [(endpoint + w, self.panel_key(w)) for w in ENDPOINT_PAGES[endpoint]]
            yield menu_name, menu(menu_name, items)

    def profiles(self):
        from skin_profiles import profile_files
        return profile_files(self)


def split_panel(name):
    for endpoint in sorted(ENDPOINT_PAGES, key=len, reverse=True):
        if name.startswith(endpoint):
            return endpoint, name[len(endpoint):]
    raise ValueError(name)


def field(pics, width, height):
    return pics.single("Field\\Field_%dx%d" % (width, height), width, height, "#E8EEF4")


def combo_look(pics, colours, width):
    drop = pics.button("Combo\\Drop", 18, 20, colours["button"], "down")
    return {"Image.Background": pics.single("Combo\\Background_%d" % width, width, 22, "#2E4058"),
            "Label.Left": 6, "Label.Top": 2, "Label.Width": width - 28, "Label.Height": 18,
            "Dropbutton.Left": width - 20, "Dropbutton.Top": 1, "Dropbutton.Width": 18, "Dropbutton.Height": 20,
            "Dropbutton.Image.Normal": drop["Normal"], "Dropbutton.Image.MouseOver": drop["Over"],
            "Dropbutton.Image.Selected": drop["Down"], "Dropbutton.Image.Disable": drop["Disable"],
            "Droplist.Width": width, "Droplist.Height": 120, "Droplist.Background": colours["panel"],
            "Item.Height": 20,
            "Item.Image.Normal": pics.single("Combo\\Item_%d" % width, width, 20, colours["panel"], style="flat"),
            "Item.Image.Selected": pics.single("Combo\\ItemSelected_%d" % width, width, 20, colours["accent"],
                                               style="flat"),
            "Item.Text.Color.Normal": "#E8EEF4", "Item.Text.Color.Selected": "#FFFFFF",
            # The item font is the box's own too: the pages' text size.
            "Item.Text.FontName": FONT, "Item.Text.FontHeight": TEXT_SIZE}
