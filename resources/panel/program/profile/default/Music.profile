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
    <ApoEffect Name="SpeakerZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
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
    <ApoEffect Name="HeadPhoneZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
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
    <ApoEffect Name="SPDIFOutZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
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
    <ApoEffect Name="SpeakerQuarterZorvelAudioBrilliant">
      <Property Name="Enable_AUDIOBRILLIANT_LFX" Value="1" UIName="" ValueType="" Args="" ArgsType="" />
      <Property Name="AUDIOBRILLIANT_LEVEL" Value="7" UIName="" ValueType="" Args="" ArgsType="" />
    </ApoEffect>
  </Endpoint>
</Profile>
