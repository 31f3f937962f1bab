"""The stereo virtualiser pages (headphone virtualiser, headphone processor,
surround sensation, surround for headphones), the channel-copy page and the microphone karaoke page:
a mixin of the page writer (skin_pages.PageWriter), which gives it page(),
master(), caption(), choice(), image(), logo() and push buttons."""

from skin_model import E, box


def hidden(element):
    element.attrs.append(("Visibility", "Hidden"))
    return element


class EffectPages:
    # ---- shared parts ----------------------------------------------------------------
    def titled_switch(self, name, title, key, english, left, top, width=200):
        """A switch whose label is a control of its own name."""
        return [self.s.switch(name, left, top)[0],
                self.s.text(title, self.lang.key(key, english), left + 50, top + 1, width, 16, "Caption")]

    def two_channel_warning(self, top=50):
        """The panel shown on other than two channels, with the way to the
        channel page."""
        s = self.s
        return hidden(E("Canvas", {"Name": "WarningContent", **box(30, top, 530, 64)},
                        self.caption("WarningText", "ml_Stereo_Warning",
                                     "This effect works on two channels: choose 2 speakers on the channel page.",
                                     0, 0, 530),
                        s.push("ChannelsSetting", 0, 30, 110, 28, s.colours["dim"],
                               key=self.lang.key("ml_Surround_Channels", "Channel setup"))))

    # ---- headphone virtualiser: headphone rooms or virtual speakers --------------------
    def dolby_surround_page(self, name):
        s = self.s
        # The whole page is the main content: on other than two channels
        # nothing of it, the switch included, is shown.
        content = self.titled_switch("BtnEnableDolbySurroundEffect", "TitleCheckDolbyHPVS", "ml_Page_Enable_DolbyHPVS",
                                     "Headphone virtualiser on", 380, 12, 160)
        content.append(self.caption("TitleDolbyHPVS", "ml_DolbyHPVS_Title",
                                    "Surround from two channels, for headphones or for speakers", 30, 44, 440))
        for button, title, glyph, key, english, tip, left in (
                ("BtnEnableHP", "TitleCheckDolbyHP", "headphone", "ml_DolbyHPVS_Headphone", "For headphones",
                 "Virtualise for headphones", 30),
                ("BtnEnableVS", "TitleCheckDolbyVS", "speaker", "ml_DolbyHPVS_Speakers", "For two speakers",
                 "Virtualise for two speakers", 250)):
            content.append(self.choice(button, "DolbyOutput", left, 70, None, tip, 28, 28, glyph))
            content.append(self.caption(title, key, english, left + 34, 76, 170))
        # The two groups share one place: the output chosen shows its own.
        groups = (("BSDHP", "LogoHP", "headphone", "DolbyHeadphoneMode", (
                      ("BtnHPDH1", "ImgHPDH1", "ml_DolbyHPVS_Room1", "Small, quiet room"),
                      ("BtnHPDH2", "ImgHPDH2", "ml_DolbyHPVS_Room2", "Lively room"),
                      ("BtnHPDH3", "ImgHPDH3", "ml_DolbyHPVS_Room3", "Large hall"))),
                  ("BSDVS", "LogoVS", "speaker", "DolbySpeakerMode", (
                      ("BtnVSSmall", "ImgVSSmall", "ml_DolbyHPVS_Narrow", "Speakers close together"),
                      ("BtnVSLarge", "ImgVSLarge", "ml_DolbyHPVS_Wide", "Speakers far apart"))))
        for group, logo, glyph, radio_group, modes in groups:
            parts = [self.logo(logo, glyph, 0, 0)]
            for i, (button, picture, key, english) in enumerate(modes):
                parts.append(self.choice(button, radio_group, 0, 36 + 34 * i, key, english, 180, 28))
                parts.append(self.image(picture, glyph, 230, 0, 260, 190,
                                        ("#2A6F9F", "#2A8F7F", "#6F5A9F")[i]))
                if i:
                    hidden(parts[-1])
            element = E("Canvas", {"Name": group, **box(30, 110, 500, 200)}, *parts)
            content.append(hidden(element) if group == "BSDHP" else element)
        content.append(self.caption("DolbyHPVSHint", "ml_DolbyHPVS_Hint",
                                    "The pictures show the room or the speaker placing chosen.", 30, 320, 440))
        return self.page(name, E("Canvas", {"Name": "MainContent", **box(0, 0, 590, 380)}, *content),
                         self.two_channel_warning())

    # ---- headphone processor -------------------------------------------------------------
    def dolby_headphone_page(self, name):
        s = self.s
        parts = self.titled_switch("BtnEnableDolbySurroundEffect", "BtnEnableDolbySurroundEffectLabel",
                                   "ml_Page_Enable_DolbyHPV2", "Headphone processor on", 380, 12, 160)
        parts.append(self.caption("TitleCheckDolbyHP", "ml_DolbyHPV2_Title", "Room sound for headphones", 30, 50, 300))
        parts.append(E("Canvas", {"Name": "BSDHP", **box(30, 76, 520, 240)},
                       self.image("DiagramHPV2", "headphone", 0, 0, 240, 200, s.colours["accent"]),
                       s.text("DolbyHPV2Text", self.lang.key(
                           "ml_DolbyHPV2_Text", "Two channels are placed in a room around your head, as if "
                           "speakers stood in front of you."), 260, 10, 260, 80, "Caption", TextWrapping="Wrap")))
        return self.page(name, *parts)

    # ---- channel copy ------------------------------------------------------------------------
    def channel_copy_page(self, name):
        s = self.s
        content = self.titled_switch("BtnEnableSM", "BtnEnableSMLabel", "ml_Page_Enable_ZevudedeDav",
                                     "Channel copy on", 380, 12, 160)
        content.append(self.logo("ZevudedeDav_Logo_Image", "flip"))
        content.append(self.caption("ChannelCopyText", "ml_ChannelCopy_Text",
                                    "Stereo is played on every speaker of the layout.", 30, 44, 440))
        # One diagram at a time: off, or the layout of the channel count.
        content.append(self.image("Diagram_SM_Off", "speaker", 30, 70, 300, 180, s.colours["dim"]))
        for channels, colour in ((4, "#2A6F9F"), (6, "#2A8F7F"), (8, "#2A9F5A")):
            content.append(hidden(self.image("Diagram_SM_%d" % channels, "speaker", 30, 70, 300, 180, colour)))
        for i, (channels, english) in enumerate(((4, "4 speakers"), (6, "5.1 speakers"), (8, "7.1 or 2 speakers"))):
            content.append(E("TextBlock", {"Name": "Layout%d" % channels, "Style": "Small",
                                           **box(350, 80 + 20 * i, 200, 14),
                                           "Text": self.lang.key("ml_ChannelCopy_Layout%d" % channels,
                                                                 "Layout: " + english)}))
        warning = hidden(E("Canvas", {"Name": "WarningContent", **box(30, 270, 530, 90)},
                           self.caption("WarningText", "ml_ChannelCopy_Warning",
                                        "On two channels channel copy needs the surround or the speaker shifter on.",
                                        0, 0, 530),
                           s.push("ChannelsSetting", 0, 30, 130, 28, s.colours["dim"],
                                  key=self.lang.key("ml_ChannelCopy_Surround", "Surround settings"))))
        return self.page(name, E("Canvas", {"Name": "GreyMainContent", **box(0, 0, 590, 260)}, *content), warning)

    # ---- surround sensation ----------------------------------------------------------------
    def surround_sensation_page(self, name):
        s = self.s
        content = self.titled_switch("EnableDTSSS", "EnableDTSSSLabel", "ml_Page_Enable_DTSSS",
                                     "Surround sensation on", 380, 12, 160)
        group = [self.caption("DTSOutputCaption", "ml_DTSSS_Output", "Output", 0, 0),
                 self.choice("ModeSpeaker", "DTSOutput", 0, 20, "ml_DTSSS_Speakers", "To speakers", 120),
                 self.choice("ModeHeadphone", "DTSOutput", 130, 20, "ml_DTSSS_Headphones", "To headphones", 120),
                 self.caption("DTSContentCaption", "ml_DTSSS_Content", "Content", 0, 56),
                 self.choice("ContentTypeMovie", "DTSContent", 0, 76, "ml_DTSSS_Movie", "Movie content", 120),
                 self.choice("ContentTypeMusic", "DTSContent", 130, 76, "ml_DTSSS_Music", "Music content", 120),
                 E("Canvas", {"Name": "CanvasExpanFactor", **box(0, 116, 300, 50)},
                   self.caption("ExpansionCaption", "ml_DTSSS_Expansion", "Width of the sound stage", 0, 0, 240),
                   s.slider("SoundStageExpansionFactor", 0, 22, 280, 0, 100)),
                 E("Canvas", {"Name": "CanvasSpeakerAngle", **box(0, 172, 300, 50)},
                   self.caption("AngleCaption", "ml_DTSSS_Angle", "Angle of your speakers in degrees", 0, 0, 240),
                   # The page stores the angle as it stands (5 when a device is new).
                   s.slider("PhysicalSpeakerAngle", 0, 22, 280, 5, 45)),
                 self.image("DiagramSpeaker", "speaker", 320, 0, 200, 110, s.colours["accent"]),
                 hidden(self.image("DiagramHeadphone", "headphone", 320, 0, 200, 110, s.colours["accent"]))]
        group += s.switch("MixLFEChanneltoOutput", 320, 124, self.lang.key(
            "ml_DTSSS_MixLfe", "Mix the bass channel in"), label_width=150)
        group += s.switch("DTSVoiceClarity", 320, 156, self.lang.key("ml_DTSSS_Clarity", "Clearer dialogue"),
                          label_width=150)
        group.append(E("Canvas", {"Name": "CanvasDTSVoiceClarityGain", **box(320, 184, 200, 50)},
                       self.caption("ClarityGainCaption", "ml_DTSSS_ClarityGain", "Dialogue gain", 0, 0),
                       s.slider("DTSVoiceClarityGain", 0, 22, 200, 0, 100)))
        content.append(E("Canvas", {"Name": "CanvasEnableDTSSS", **box(30, 50, 530, 240)}, *group))
        return self.page(name, E("Canvas", {"Name": "MainContent", **box(0, 0, 590, 380)}, *content),
                         self.two_channel_warning())

    # ---- microphone karaoke: singing echo or voice changer ------------------------------------
    VOICES = [("BtnMonster", "Monster"), ("BtnCartoon", "Cartoon"), ("BtnMan", "Male voice"),
              ("BtnWoman", "Female voice")]

    def mic_karaoke_page(self, name):
        s = self.s
        # Exactly one logo shows: the voice changer's while it is on.
        parts = [self.logo("MicEcho_Logo", "microphone"), hidden(self.logo("MagicVoice_Logo", "star"))]
        # The halves have one size: with no echo the voice half takes its place.
        half = box(30, 50, 530, 130)
        echo = self.titled_switch("BtnEnableMircophoneEffects", "MicEchoLabel", "ml_MicKaraoke_Echo",
                                  "Singing echo on", 0, 0)
        echo += [self.caption("EchoLevelCaption", "ml_MicKaraoke_EchoLevel", "Echo level in dB", 0, 32),
                 # Echo level in dB: 0 is the default the reset writes.
                 s.slider("EchoLevel", 0, 56, 400, -20, 20),
                 s.push("BtnMEReset", 416, 54, 70, 24, s.colours["dim"], key=self.lang.key("ml_Common_Reset", "Reset")),
                 E("TextBlock", {"Name": "Tick", "Style": "Small", **box(196, 78, 8, 12), "Text": "|"}),
                 s.text("Low", self.lang.key("ml_MicKaraoke_Low", "Less echo"), 0, 92, 120, 14, "Small",
                        **{"Text.HorizontalAlignment": "Left"}),
                 E("TextBlock", {"Name": "Defaul", "Style": "Small", **box(140, 92, 120, 14),
                                 "Text": self.lang.key("ml_MicKaraoke_Default", "Normal echo"),
                                 "Text.HorizontalAlignment": "Center"}),
                 E("TextBlock", {"Name": "High", "Style": "Small", **box(280, 92, 120, 14),
                                 "Text": self.lang.key("ml_MicKaraoke_High", "More echo"),
                                 "Text.HorizontalAlignment": "Right"})]
        voice = self.titled_switch("BtnEnableMagicVoice", "MagicVoiceLabel", "ml_MicKaraoke_Voice",
                                   "Voice changer on", 0, 0)
        voice.append(self.caption("VoiceCaption", "ml_MicKaraoke_VoiceCaption", "Sound like", 0, 32))
        for i, (button, english) in enumerate(self.VOICES):
            voice.append(self.choice(button, "MagicVoice", 124 * i, 56, "ml_MicKaraoke_" + button[3:], english,
                                     116, 28))
        parts.append(E("Canvas", {"Name": "CanvasMicEcho", **half}, *echo))
        parts.append(E("Canvas", {"Name": "CanvasMagicVoice", **{**half, "Top": 200}}, *voice))
        return self.page(name, *parts)

    # ---- surround for headphones ---------------------------------------------------------------
    # The speaker test's pictures: front row, then the back row.
    TEST_SPEAKERS = [("ImgLF", "front left"), ("ImgCenter", "centre"), ("ImgRF", "front right"),
                     ("ImgWoofer", "subwoofer"), ("ImgLS", "side left"), ("ImgLB", "back left"),
                     ("ImgRB", "back right"), ("ImgRS", "side right")]

    def surround_headphone_page(self, name):
        s = self.s
        # On other than two channels the content greys and the warning shows.
        content = self.master("BtnEnableZorvelSurroundHeadPhone", "ZorvelSurroundHeadPhone")
        content += [self.logo("Headphone_Logo", "headphone"),
                    hidden(self.image("Headphone_Diagram_On", "headphone", 30, 44, 200, 140, s.colours["switch"])),
                    self.image("Headphone_Diagram_Off", "headphone", 30, 44, 200, 140, s.colours["dim"]),
                    self.caption("RoomTitle", "ml_SurroundHP_Room", "Size of the virtual room", 250, 44, 200)]
        for i, (button, english) in enumerate((("RoomSizeS", "Small room"), ("RoomSizeM", "Medium room"),
                                               ("RoomSizeL", "Large room"))):
            content.append(self.choice(button, "RoomSize", 250 + 100 * i, 66, "ml_SurroundHP_" + button, english))
        content += [self.choice("BtnZorvelMusic", "SurroundMode", 250, 104, None, "Music mode", 28, 28, "wave"),
                    self.caption("BtnZorvelMusic_Text", "ml_Surround_Music", "For music", 282, 110, 100),
                    self.choice("BtnZorvelMovie", "SurroundMode", 390, 104, None, "Movie mode", 28, 28, "star"),
                    self.caption("BtnZorvelMovie_Text", "ml_Surround_Movie", "For movies", 422, 110, 100)]
        content += self.titled_switch("ChannelCopy", "ChannelCopy_Text", "ml_Surround_ChannelCopy",
                                      "Stereo to the virtual room", 250, 148, 220)
        # The speaker test shows only while the effect is on.
        test = [self.two_state("BtnSpeakerTest", 0, 22, "wave", "ml_Setting_Test", "Test every speaker in turn")]
        for i, (button, english) in enumerate(self.TEST_SPEAKERS):
            test.append(self.choice(button, "SpeakerTest", 44 + 34 * (i % 4), 4 + 36 * (i // 4), None,
                                    "Test the %s speaker" % english, 28, 28, "speaker"))
        content.append(E("Canvas", {"Name": "SpeakerTestView", **box(30, 200, 200, 72)}, *test))
        return self.page(name, E("Canvas", {"Name": "GreyMainContent", **box(0, 0, 590, 290)}, *content),
                         self.two_channel_warning(300))
