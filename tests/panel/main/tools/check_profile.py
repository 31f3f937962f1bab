#!/usr/bin/env python3
"""Reads a saved profile document with Python's own XML reader and checks
its layout: Profile > Endpoint(Name, DataFlow) > ApoEffect(Name) >
Property with the six attributes in their order, floats written with six
decimals, and no volume, mute or balance. Usage: check_profile.py FILE"""
import re
import sys
import xml.etree.ElementTree as ET

ATTRIBUTES = ["Name", "Value", "UIName", "ValueType", "Args", "ArgsType"]
NEVER = {"VolumeControl", "AAVolumeControl", "MuteControl", "AAMuteControl", "__Balance", "__FrontBalance",
         "__RearBalance", "__CWBalance", "__SideBalance"}


def main(path):
    text = open(path, encoding="utf-8").read()
    root = ET.fromstring(text)
    assert root.tag == "Profile" and root.get("Name") == "UserDefine", root.attrib
    endpoints = list(root)
    assert [e.tag for e in endpoints] == ["Endpoint"], "one endpoint"
    assert list(endpoints[0].attrib) == ["Name", "DataFlow"], endpoints[0].attrib
    properties = 0
    for effect in endpoints[0]:
        assert effect.tag == "ApoEffect" and effect.get("Name"), effect.attrib
        for prop in effect:
            assert prop.tag == "Property"
            assert list(prop.attrib) == ATTRIBUTES, list(prop.attrib)
            key = prop.get("Name") or prop.get("UIName")
            assert key not in NEVER, key
            value = prop.get("Value")
            if prop.get("Args"):  # a float row
                assert re.fullmatch(r"-?\d+\.\d{6}", value), value
            else:
                assert re.fullmatch(r"-?\d+", value), value
            properties += 1
    assert properties > 0
    print(f"{path}: {properties} properties")


if __name__ == "__main__":
    main(sys.argv[1])
