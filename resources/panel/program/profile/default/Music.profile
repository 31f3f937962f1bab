<?xml version="1.0" encoding="utf-8"?>
<Profile Name="Music">
  <Endpoint Name="Speakers" DataFlow="Out">
    <ApoEffect Name="SpeakerEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="6" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="-8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerEM">
      <Property Name="Enable_RFX_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ENVIRONMENT" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ROOMSIZE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerVirtual">
      <Property Name="Enable_SS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerPitchShifter">
      <Property Name="Enable_KEYSHIFT_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="KEYSHIFT_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerVocalFading">
      <Property Name="Enable_VOCALCANCEL_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOCALCANCEL_LEVEL" Value="50" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelSmartVolume">
      <Property Name="Enable_ADAPTIVEVOLUME_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_LEVEL" Value="70" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelVoiceClarity">
      <Property Name="Enable_VOICECLARITY_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_NOISESUPP_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerDTSSS">
      <Property Name="Enable_SURRSENS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="Enable_SURRSENS_USEHP" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_CONTENTTYPE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_EXPFACTOR" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_SPEAKERANGLE" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_MIXLFE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ENABLE_SURRSENS_DIALOGCLARITY" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_DIALOGCLARITY_GAIN" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerDolbyHPVS">
      <Property Name="Enable_DHDVS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DHDVS_USEDH" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DH_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DVS_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerFlexBass">
      <Property Name="Enable_BM_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_Slider_Frequency" Value="100" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_Slider_BassLevel" Value="12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_LargeSpeaker" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerDolbyPLIIx">
      <Property Name="Enable_PLIIX_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_SLIDER_DIMENSION" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_SLIDER_CENTERWIDTH" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_PANORAMA" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerDTSNeoPC">
      <Property Name="Enable_NEOPC_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_SLIDER_DIMENSION" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_SLIDER_CENTERGAIN" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="Headphone" DataFlow="Out">
    <ApoEffect Name="HeadPhoneEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="6" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="-8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneEM">
      <Property Name="Enable_RFX_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ENVIRONMENT" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ROOMSIZE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneVirtual">
      <Property Name="Enable_SS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhonePitchShifter">
      <Property Name="Enable_KEYSHIFT_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="KEYSHIFT_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneVocalFading">
      <Property Name="Enable_VOCALCANCEL_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOCALCANCEL_LEVEL" Value="50" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelSmartVolume">
      <Property Name="Enable_ADAPTIVEVOLUME_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_LEVEL" Value="70" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelVoiceClarity">
      <Property Name="Enable_VOICECLARITY_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_NOISESUPP_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneDTSSS">
      <Property Name="Enable_SURRSENS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="Enable_SURRSENS_USEHP" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_CONTENTTYPE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_EXPFACTOR" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_SPEAKERANGLE" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_MIXLFE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ENABLE_SURRSENS_DIALOGCLARITY" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_DIALOGCLARITY_GAIN" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneDolbyHPVS">
      <Property Name="Enable_DHDVS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DHDVS_USEDH" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DH_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DVS_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="SPDIF" DataFlow="Out">
    <ApoEffect Name="SPDIFOutEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="6" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="-8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutEM">
      <Property Name="Enable_RFX_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ENVIRONMENT" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ROOMSIZE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutVirtual">
      <Property Name="Enable_SS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutPitchShifter">
      <Property Name="Enable_KEYSHIFT_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="KEYSHIFT_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutVocalFading">
      <Property Name="Enable_VOCALCANCEL_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOCALCANCEL_LEVEL" Value="50" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutZorvelSmartVolume">
      <Property Name="Enable_ADAPTIVEVOLUME_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_LEVEL" Value="70" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutZorvelVoiceClarity">
      <Property Name="Enable_VOICECLARITY_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_NOISESUPP_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="SpeakersQuarter" DataFlow="Out">
    <ApoEffect Name="SpeakerQuarterEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="6" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="-8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="8" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="10" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterEM">
      <Property Name="Enable_RFX_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ENVIRONMENT" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="RFX_ROOMSIZE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterVirtual">
      <Property Name="Enable_SS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterPitchShifter">
      <Property Name="Enable_KEYSHIFT_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="KEYSHIFT_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterVocalFading">
      <Property Name="Enable_VOCALCANCEL_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOCALCANCEL_LEVEL" Value="50" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelSmartVolume">
      <Property Name="Enable_ADAPTIVEVOLUME_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_LEVEL" Value="70" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ADAPTIVEVOLUME_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelVoiceClarity">
      <Property Name="Enable_VOICECLARITY_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VOICECLARITY_NOISESUPP_LEVEL" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterDTSSS">
      <Property Name="Enable_SURRSENS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="Enable_SURRSENS_USEHP" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_CONTENTTYPE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_EXPFACTOR" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_SPEAKERANGLE" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_MIXLFE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="ENABLE_SURRSENS_DIALOGCLARITY" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="SURRSENS_DIALOGCLARITY_GAIN" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterDolbyHPVS">
      <Property Name="Enable_DHDVS_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DHDVS_USEDH" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DH_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="DVS_Mode" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterFlexBass">
      <Property Name="Enable_BM_GFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_Slider_Frequency" Value="100" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_Slider_BassLevel" Value="12" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="BM_LargeSpeaker" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterDolbyPLIIx">
      <Property Name="Enable_PLIIX_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_SLIDER_DIMENSION" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_SLIDER_CENTERWIDTH" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="PLIIX_PANORAMA" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterDTSNeoPC">
      <Property Name="Enable_NEOPC_LFX" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_SLIDER_DIMENSION" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="NEOPC_SLIDER_CENTERGAIN" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
</Profile>
