"""Factory profiles, the user-defined entry, the entry template and
FactoryDefault.xml. Keys are rows of the control table, grouped by the page
word they belong to, with the default writers' values."""

import os

from skin_model import E, box, check_images, markup_file

# page word -> [(key, start value)], the rows' endpoint masks (bit per kind:
# Speaker 1, HeadPhone 2, SPDIFOut 4, SpeakerQuarter 512).
PAGES = {
    "EQ": (519, [("Enable_EQ_GFX", 0)] + [("EQ_Slider%d" % i, 0) for i in range(1, 11)]),
    "EM": (519, [("Enable_RFX_GFX", 0), ("RFX_ENVIRONMENT", 1), ("RFX_ROOMSIZE", 0)]),
    "Virtual": (519, [("Enable_SS_LFX", 0)]),
    "PitchShifter": (519, [("Enable_KEYSHIFT_GFX", 0), ("KEYSHIFT_LEVEL", 0)]),
    "VocalFading": (519, [("Enable_VOCALCANCEL_GFX", 0), ("VOCALCANCEL_LEVEL", 50)]),
    "ZorvelSmartVolume": (519, [("Enable_ADAPTIVEVOLUME_GFX", 0), ("ADAPTIVEVOLUME_LEVEL", 70),
                                ("ADAPTIVEVOLUME_MODE", 0)]),
    "ZorvelDynamicBass": (519, [("Enable_VIRTUALBASS_LFX", 0), ("VIRTUALBASS_Mode", 1), ("VIRTUALBASS_Level", 5),
                                ("VIRTUALBASS_CutOffFrequency", 200)]),
    "ZorvelAudioBrilliant": (519, [("Enable_AUDIOBRILLIANT_LFX", 0), ("AUDIOBRILLIANT_LEVEL", 7)]),
    "ZorvelVoiceClarity": (519, [("Enable_VOICECLARITY_LFX", 0), ("VOICECLARITY_LEVEL", 7),
                                 ("VOICECLARITY_NOISESUPP_LEVEL", 0)]),
    "ZorvelSurroundHeadPhone": (515, [("Enable_TERVIK_HPSPK_LFX", 0), ("TERVIK_HPSPK_USEHP", 1),
                                      ("TERVIK_HPSPK_ROOMSIZE", 1), ("TERVIK_HPSPK_MODE", 0)]),
    "DTSSS": (515, [("Enable_SURRSENS_LFX", 0), ("Enable_SURRSENS_USEHP", 0), ("SURRSENS_CONTENTTYPE", 0),
                    ("SURRSENS_EXPFACTOR", 0), ("SURRSENS_SPEAKERANGLE", 5), ("SURRSENS_MIXLFE", 0),
                    ("ENABLE_SURRSENS_DIALOGCLARITY", 0), ("SURRSENS_DIALOGCLARITY_GAIN", 0)]),
    "DolbyHPVS": (515, [("Enable_DHDVS_LFX", 0), ("DHDVS_USEDH", 0), ("DH_Mode", 0), ("DVS_Mode", 0)]),
    "FlexBass": (513, [("Enable_BM_GFX", 0), ("BM_Slider_Frequency", 100), ("BM_Slider_BassLevel", 12),
                       ("BM_LargeSpeaker", 0)]),
    "DolbyPLIIx": (513, [("Enable_PLIIX_LFX", 0), ("PLIIX_MODE", 0), ("PLIIX_SLIDER_DIMENSION", 7),
                         ("PLIIX_SLIDER_CENTERWIDTH", 4), ("PLIIX_PANORAMA", 0)]),
    "DTSNeoPC": (513, [("Enable_NEOPC_LFX", 0), ("NEOPC_MODE", 0), ("NEOPC_SLIDER_DIMENSION", 7),
                       ("NEOPC_SLIDER_CENTERGAIN", 5)]),
}

# endpoint name, kind in the endpoint kind table, mask bit
RENDER = [("Speaker", "Speakers", 1), ("HeadPhone", "Headphone", 2), ("SPDIFOut", "SPDIF", 4),
          ("SpeakerQuarter", "SpeakersQuarter", 512)]

# Factory profiles: name, English, changes {page: {key: value}} on top of the defaults.
FACTORY = [
    ("Game", "Game", {"EQ": {"Enable_EQ_GFX": 1, **{"EQ_Slider%d" % (i + 1): g for i, g in
                                                     enumerate([4, 3, 0, -2, -1, 2, 4, 5, 4, 2])}},
                      "ZorvelSurroundHeadPhone": {"Enable_TERVIK_HPSPK_LFX": 1},
                      "ZorvelDynamicBass": {"Enable_VIRTUALBASS_LFX": 1}}),
    ("Movie", "Movie", {"EM": {"Enable_RFX_GFX": 1, "RFX_ENVIRONMENT": 8, "RFX_ROOMSIZE": 2},
                        "ZorvelVoiceClarity": {"Enable_VOICECLARITY_LFX": 1}}),
    ("Music", "Music", {"EQ": {"Enable_EQ_GFX": 1, **{"EQ_Slider%d" % (i + 1): g for i, g in
                                                       enumerate([6, 3, -8, -12, -4, 3, 8, 10, 10, 7])}},
                        "ZorvelAudioBrilliant": {"Enable_AUDIOBRILLIANT_LFX": 1}}),
]


def prop(key, value):
    # Name, Value, UIName, ValueType, Args, ArgsType: always all six, in order.
    return E("Property", {"Name": key, "Value": value, "UIName": "", "ValueType": "", "Args": "", "ArgsType": ""})


# A listed profile can be applied only where every page it names is offered
# (a stereo headset has no Dolby or DTS page), so a factory profile names only
# the pages it switches on; the others are switched off before it is applied
# and count as off when it is compared. FactoryDefault.xml names every page.
def document(name, changes, pages=None):
    endpoints = []
    for endpoint, kind, bit in RENDER:
        effects = []
        for word, (mask, rows) in PAGES.items():
            if not mask & bit or (pages is not None and word not in pages):
                continue
            values = changes.get(word, {})
            effects.append(E("ApoEffect", {"Name": endpoint + word},
                             *[prop(k, values.get(k, v)) for k, v in rows]))
        endpoints.append(E("Endpoint", {"Name": kind, "DataFlow": "Out"}, *effects))
    return '<?xml version="1.0" encoding="utf-8"?>\n' + E("Profile", {"Name": name}, *endpoints).text()


# An entry is a tile: its glyph above, its name on the caption line below.
def entry_faces(writer, glyph):
    return check_images(writer.pics.check("Profile\\Entry_%s" % glyph, 72, 54, writer.s.colours["button"], glyph,
                                          style="tile"))


def entry(writer, name, key, english, tip_english, glyph):
    lang = writer.lang
    return markup_file(E("RadioButton", {"Name": name, **box(0, 0, 72, 54), **entry_faces(writer, glyph),
                                         "GroupName": "Profiles", "Text.VerticalAlignment": "Bottom",
                                         "Text": lang.key(key, english),
                                         "Tooltip": lang.key(key + "_Tip", tip_english),
                                         "Tooltip.Check": lang.key(key + "_Tip", tip_english)}))


def profile_files(writer):
    files = []
    glyphs = {"Game": "star", "Movie": "ring", "Music": "wave"}
    for name, english, changes in FACTORY:
        files.append((os.path.join("profile", "default", name + ".cml"),
                      entry(writer, name, "ml_Profile_" + name, english, "%s settings" % english, glyphs[name])))
        files.append((os.path.join("profile", "default", name + ".profile"), document(name, changes, changes.keys())))
    files.append((os.path.join("profile", "UserDefine.cml"),
                  entry(writer, "UserDefine", "ml_Profile_UserDefine", "Custom", "Your own current settings", "gear")))
    # The add-profile dialog sets Name, Text, Tooltip and Tooltip.Check on this root.
    files.append((os.path.join("profile", "UserDefineFormwork.cml"),
                  markup_file(E("RadioButton", {"Name": "", **box(0, 0, 72, 54), **entry_faces(writer, "dot"),
                                                "GroupName": "Profiles", "Text.VerticalAlignment": "Bottom"}))))
    files.append(("FactoryDefault.xml", document("FactoryDefault", {})))
    return files
