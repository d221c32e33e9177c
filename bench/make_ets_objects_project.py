#!/usr/bin/env python3
"""Writes the project of the linked-objects budgets in bench/README.md: a
3-level .knxproj laid out as ETS 6 writes one, whose bulk is its application
programs, as in real projects.

- P-0B1F/0.xml: 2,048 group addresses (every fourth without a datapoint
  type) and 320 devices in 2 areas of 8 lines, each device with 16 linked
  object instances (ETS 6 Links, 1 to 3 addresses each) and a text parameter
  that half the devices set.
- M-0083/Hardware.xml: three pieces of hardware, each naming its program.
- three application programs, M-0083/M-0083_A-00B<n>-11-ABCD.xml, of about
  PROGRAM_MIB, PROGRAM_MIB/2 and PROGRAM_MIB/4 MiB: parameters, parameter
  references, 512 objects and 1,024 object references (some with a text
  placeholder) in Static, then a Dynamic section and translations, which
  make most of a program's size and which the listing passes over.

Usage: make_ets_objects_project.py OUT.knxproj [PROGRAM_MIB, default 40]
"""
import sys
import zipfile
from xml.sax.saxutils import quoteattr

NAMESPACE = "http://knx.org/xml/project/23"
MANUFACTURER = "M-0083"
TYPES = ["DPST-1-1", "DPST-5-1", "DPST-9-1", "DPT-14", "DPST-1-8", ""]
SIZES = ["1 Bit", "1 Byte", "2 Bytes", "4 Bytes", "1 Bit", "4 Bit"]


def program_id(n):
    return f"{MANUFACTURER}_A-00B{n}-11-ABCD"


def hardware_id(n):
    return f"{MANUFACTURER}_H-{n}_HP-00B{n}-11-ABCD"


def program(n, size):
    app = program_id(n)
    lines = [
        '\ufeff<?xml version="1.0" encoding="utf-8"?>',
        f'<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" ToolVersion="6.2.7302.0">',
        f'  <ManufacturerData><Manufacturer RefId="{MANUFACTURER}"><ApplicationPrograms>',
        f'    <ApplicationProgram Id="{app}" ApplicationNumber="{n}" ApplicationVersion="17" Name="Aktor {n}">',
        '      <Static>',
        '        <Parameters>',
    ]
    for p in range(2000):
        lines.append(f'          <Parameter Id="{app}_P-{p}" Name="Parameter{p}" ParameterType="{app}_PT-Text" '
                     f'Text="Kanal {p}" Value="{"" if p % 2 else f"Vorgabe {p}"}" />')
    lines.append('        </Parameters>')
    lines.append('        <ParameterRefs>')
    for p in range(2000):
        lines.append(f'          <ParameterRef Id="{app}_P-{p}_R-{p}" RefId="{app}_P-{p}" />')
    lines.append('        </ParameterRefs>')
    lines.append('        <ComObjectTable>')
    for o in range(512):
        dpt = TYPES[o % len(TYPES)]
        dpt_attribute = f' DatapointType="{dpt}"' if dpt else ""
        lines.append(f'          <ComObject Id="{app}_O-{o}" Name="Objekt{o}" Text="Kanal {o // 8}" Number="{o}" '
                     f'FunctionText="Schalten" ObjectSize="{SIZES[o % len(SIZES)]}" ReadFlag="Disabled" '
                     f'WriteFlag="Enabled" CommunicationFlag="Enabled" TransmitFlag="Disabled" UpdateFlag="Disabled" '
                     f'ReadOnInitFlag="Disabled"{dpt_attribute} />')
    lines.append('        </ComObjectTable>')
    lines.append('        <ComObjectRefs>')
    for r in range(1024):
        o = r // 2
        text = f' Text={quoteattr("Kanal {{0:ohne Namen}}")} TextParameterRefId="{app}_P-{o % 2000}_R-{o % 2000}"' \
            if r % 4 == 0 else ""
        lines.append(f'          <ComObjectRef Id="{app}_O-{o}_R-{r}" RefId="{app}_O-{o}"{text} />')
    lines.append('        </ComObjectRefs>')
    lines.append('      </Static>')
    lines.append('      <Dynamic>')
    written = sum(len(line) + 2 for line in lines)
    block = 0
    while written < size * 3 // 5:
        chunk = (f'        <ChannelIndependentBlock><ParameterBlock Id="{app}_PB-{block}" Name="Block{block}" '
                 f'Text="Einstellungen {block}"><ParameterRefRef RefId="{app}_P-{block % 2000}_R-{block % 2000}" />'
                 f'<choose ParamRefId="{app}_P-{block % 2000}_R-{block % 2000}"><when test="1">'
                 f'<ComObjectRefRef RefId="{app}_O-{block % 512}_R-{block % 1024}" /></when></choose>'
                 f'</ParameterBlock></ChannelIndependentBlock>')
        lines.append(chunk)
        written += len(chunk) + 2
        block += 1
    lines.append('      </Dynamic>')
    lines.append('    </ApplicationProgram>')
    lines.append('  </ApplicationPrograms>')
    lines.append('  <Languages><Language Identifier="de-DE"><TranslationUnit RefId="' + app + '">')
    element = 0
    while written < size:
        chunk = (f'    <TranslationElement RefId="{app}_PB-{element}"><Translation AttributeName="Text" '
                 f'Text="Einstellungen des Blocks {element} für den Kanal" /></TranslationElement>')
        lines.append(chunk)
        written += len(chunk) + 2
        element += 1
    lines.append('  </TranslationUnit></Language></Languages>')
    lines.append('  </Manufacturer></ManufacturerData>')
    lines.append('</KNX>')
    return "\r\n".join(lines)


def hardware():
    entries = "".join(
        f'<Hardware Id="{MANUFACTURER}_H-{n}" Name="Aktor {n}" SerialNumber="{n}" VersionNumber="1">'
        f'<Products><Product Id="{MANUFACTURER}_H-{n}_P-{n}" Text="Aktor {n}" OrderNumber="{n}" /></Products>'
        f'<Hardware2Programs><Hardware2Program Id="{hardware_id(n)}" MediumTypes="MT-0">'
        f'<ApplicationProgramRef RefId="{program_id(n)}" /></Hardware2Program></Hardware2Programs></Hardware>'
        for n in range(1, 4))
    return (f'\ufeff<?xml version="1.0" encoding="utf-8"?>\r\n<KNX xmlns="{NAMESPACE}">'
            f'<ManufacturerData><Manufacturer RefId="{MANUFACTURER}"><Hardware>{entries}</Hardware>'
            f'</Manufacturer></ManufacturerData></KNX>')


def installation():
    lines = [
        '\ufeff<?xml version="1.0" encoding="utf-8"?>',
        f'<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" ToolVersion="6.2.7302.0">',
        '  <Project Id="P-0B1F">',
        '    <Installations>',
        '      <Installation Name="" BCUKey="4294967295" DefaultLine="P-0B1F-0_L-1">',
        '        <Topology>',
    ]
    device = 0
    for area in range(1, 3):
        lines.append(f'          <Area Id="P-0B1F-0_A-{area}" Name="Bereich {area}" Address="{area}">')
        for line in range(1, 9):
            lines.append(f'            <Line Id="P-0B1F-0_L-{area}-{line}" Name="Linie {line}" Address="{line}">')
            lines.append(f'              <Segment Id="P-0B1F-0_L-{area}-{line}_S-0" Number="0">')
            for number in range(1, 21):
                device += 1
                n = device % 3 + 1
                app = program_id(n)
                lines.append(f'                <DeviceInstance Id="P-0B1F-0_DI-{device}" Address="{number}" '
                             f'ProductRefId="{MANUFACTURER}_H-{n}_P-{n}" Hardware2ProgramRefId="{hardware_id(n)}">')
                if device % 2:
                    lines.append(f'                  <ParameterInstanceRefs><ParameterInstanceRef '
                                 f'RefId="{app}_P-{device % 2000}_R-{device % 2000}" Value="Raum {device}" />'
                                 f'</ParameterInstanceRefs>')
                lines.append('                  <ComObjectInstanceRefs>')
                for k in range(16):
                    r = (device * 16 + k * 4) % 1024
                    links = " ".join(f"GA-{(device * 7 + k * 3 + j * 11) % 2048 + 1}" for j in range(k % 3 + 1))
                    lines.append(f'                    <ComObjectInstanceRef RefId="O-{r // 2}_R-{r}" Links="{links}" />')
                lines.append('                  </ComObjectInstanceRefs>')
                lines.append('                </DeviceInstance>')
            lines.append('              </Segment>')
            lines.append('            </Line>')
        lines.append('          </Area>')
    lines.append('        </Topology>')
    lines.append('        <GroupAddresses>')
    lines.append('          <GroupRanges>')
    for main in range(8):
        lines.append(f'            <GroupRange Id="P-0B1F-0_GR-{main}" RangeStart="{main * 2048}" '
                     f'RangeEnd="{main * 2048 + 2047}" Name="Haupt {main}">')
        lines.append(f'              <GroupRange Id="P-0B1F-0_GR-{main}-0" RangeStart="{main * 2048}" '
                     f'RangeEnd="{main * 2048 + 255}" Name="Mitte 0">')
        for sub in range(256):
            ga = main * 256 + sub + 1
            dpt = f' DatapointType="{TYPES[ga % 5]}"' if ga % 4 else ""
            lines.append(f'                <GroupAddress Id="P-0B1F-0_GA-{ga}" Address="{main * 2048 + sub}" '
                         f'Name="Adresse {ga}"{dpt} />')
        lines.append('              </GroupRange>')
        lines.append('            </GroupRange>')
    lines += ['          </GroupRanges>', '        </GroupAddresses>', '      </Installation>',
              '    </Installations>', '  </Project>', '</KNX>']
    return "\r\n".join(lines)


def information():
    return (f'\ufeff<?xml version="1.0" encoding="utf-8"?>\r\n<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" '
            f'ToolVersion="6.2.7302.0">\r\n  <Project Id="P-0B1F">\r\n    <ProjectInformation Name="Objekte" '
            f'GroupAddressStyle="ThreeLevel" />\r\n  </Project>\r\n</KNX>')


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    mib = int(sys.argv[2]) if len(sys.argv) == 3 else 40
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as project:
        project.writestr("knx_master.xml", f'<?xml version="1.0" encoding="utf-8"?><KNX xmlns="{NAMESPACE}" />')
        project.writestr(f"{MANUFACTURER}/Hardware.xml", hardware())
        for n, share in ((1, 1), (2, 2), (3, 4)):
            project.writestr(f"{MANUFACTURER}/{program_id(n)}.xml", program(n, (mib << 20) // share))
        project.writestr("P-0B1F.signature", "signature")
        project.writestr("P-0B1F/project.xml", information())
        project.writestr("P-0B1F/0.xml", installation())


if __name__ == "__main__":
    main()
