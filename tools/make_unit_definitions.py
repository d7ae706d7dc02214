#!/usr/bin/env python3
"""Writes our IO-Link unit definitions: the standard's unit codes with their symbols.

The codes and symbols are the IO-Link standard's; the file and its texts are ours (each
unit's text is its symbol). Run from the repository root:
    python3 tools/make_unit_definitions.py tests/data/iodd/standard/IODD-StandardUnitDefinitions1.1.xml
"""
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from xml.sax.saxutils import quoteattr

NS = "{http://www.io-link.com/IODD/2010/10}"


def main():
    source = ET.parse(sys.argv[1]).getroot()
    units = [(int(u.get("code")), u.get("abbr")) for u in source.iter(NS + "Unit")]
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- IO-Link standard unit codes and their symbols for the CF52816 configurator.",
        "     Codes and symbols follow the IO-Link standard; each unit's text is its symbol. -->",
        '<IODDStandardUnitDefinitions xmlns="http://www.io-link.com/IODD/2010/10" '
        'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
        'xsi:schemaLocation="http://www.io-link.com/IODD/2010/10 IODD-StandardDefinitions1.1.xsd">',
        '\t<DocumentInfo version="V1.1.0" releaseDate="2026-12-13" copyright="CF52816 configurator"/>',
        "\t<UnitCollection>",
    ]
    lines += [f'\t\t<Unit code="{c}" abbr={quoteattr(a)} textId="STD_T_{c}"/>' for c, a in units]
    lines += ["\t</UnitCollection>", "\t<ExternalTextCollection>", '\t\t<PrimaryLanguage xml:lang="en">']
    lines += [f'\t\t\t<Text id="STD_T_{c}" value={quoteattr(a)}/>' for c, a in units]
    lines += ["\t\t</PrimaryLanguage>", "\t</ExternalTextCollection>",
              '\t<Stamp crc="0"><Checker name="none" version="V0.0.0"/></Stamp>',
              "</IODDStandardUnitDefinitions>", ""]
    Path("data/IOLink_StaDef/IODD-StandardUnitDefinitions1.1.xml").write_text("\n".join(lines), encoding="utf-8")


if __name__ == "__main__":
    main()
