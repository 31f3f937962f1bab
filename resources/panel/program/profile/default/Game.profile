<?xml version="1.0" encoding="utf-8"?>
<Profile Name="Game">
  <Endpoint Name="Speakers" DataFlow="Out">
    <ApoEffect Name="SpeakerEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="Headphone" DataFlow="Out">
    <ApoEffect Name="HeadPhoneEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="HeadPhoneZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="SPDIF" DataFlow="Out">
    <ApoEffect Name="SPDIFOutEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SPDIFOutZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
  <Endpoint Name="SpeakersQuarter" DataFlow="Out">
    <ApoEffect Name="SpeakerQuarterEQ">
      <Property Name="Enable_EQ_GFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider1" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider2" Value="3" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider3" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider4" Value="-2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider5" Value="-1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider6" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider7" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider8" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider9" Value="4" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="EQ_Slider10" Value="2" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelDynamicBass">
      <Property Name="Enable_VIRTUALBASS_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Mode" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_Level" Value="5" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="VIRTUALBASS_CutOffFrequency" Value="200" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
    <ApoEffect Name="SpeakerQuarterZorvelSurroundHeadPhone">
      <Property Name="Enable_TERVIK_HPSPK_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_USEHP" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_ROOMSIZE" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="TERVIK_HPSPK_MODE" Value="0" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
</Profile>
