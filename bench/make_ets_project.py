#!/usr/bin/env python3
"""Writes the project of the ETS budgets in bench/README.md: a free-style
.knxproj with every group address from 1 to 65,535 once, in 32 ranges of
2,048 addresses with 8 ranges of 256 inside each (288 ranges), laid out as
ETS 6 writes a project (P-XXXX/project.xml, P-XXXX/0.xml, deflated).

With --programs N --megabytes M it also holds N application programs of
some M MB each (M-00FA/M-00FA_A-....xml, structured as ETS writes them:
Static with Code, ParameterTypes, Parameters, ParameterRefs, ComObjectTable,
ComObjectRefs, the tables and LoadProcedures; Dynamic with channels of
parameter blocks; Languages with translations), M-00FA/Hardware.xml mapping
each product's Hardware2Program to its program, and in 0.xml a topology of
devices of those programs whose objects are linked to the addresses.

Usage: make_ets_project.py OUT.knxproj [--programs N --megabytes M]
"""
import argparse
import zipfile
from xml.sax.saxutils import quoteattr

NAMESPACE = "http://knx.org/xml/project/23"
DPTS = ["DPST-1-1", "DPST-5-1", "DPST-9-1", "DPT-14", ""]


MANUFACTURER = "M-00FA"
OBJECTS = 400  # communication objects of each program
DEVICES_PER_PROGRAM = 32
LINKED_OBJECTS = 48  # of each device


def program_id(index):
    return f"{MANUFACTURER}_A-{0x1000 + index:04X}-12-{0xA0B0 + index:04X}"


def hardware_id(index):
    return f"{MANUFACTURER}_H-{index}-1"


def application_program(index, megabytes):
    """An application program of some `megabytes` MB: the parts that hold its
    objects first, as ETS writes them, then the bulk of parameters, dynamic
    blocks and translations, grown until the size is reached."""
    pid = program_id(index)
    out = ['\ufeff<?xml version="1.0" encoding="utf-8"?>',
           f'<KNX xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns="{NAMESPACE}" CreatedBy="ETS6" '
           'ToolVersion="6.2.7302.0">',
           '  <ManufacturerData>', f'    <Manufacturer RefId="{MANUFACTURER}">', '      <ApplicationPrograms>',
           f'        <ApplicationProgram Id="{pid}" ApplicationNumber="{4096 + index}" ApplicationVersion="18" '
           f'ProgramType="ApplicationProgram" MaskVersion="MV-07B0" Name={quoteattr(f"Schaltaktor {index} & Dimmer")} '
           'LoadProcedureStyle="MergedProcedure" PeiType="0" DefaultLanguage="de-DE" DynamicTableManagement="false" '
           'Linkable="false" MinEtsVersion="5.0" Hash="x8Ub2aQ1dVq3zJ0pGm5wKg==">',
           '          <Static>', '            <Code>',
           f'              <RelativeSegment Id="{pid}_RS-04-00000" Name="Parameters" Offset="0" Size="8192" '
           'LoadStateMachine="4">']
    out.append('                <Data>' + ("AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIj" * 220) + '</Data>')
    out += ['              </RelativeSegment>', '            </Code>', '            <ParameterTypes>']
    for t in range(40):
        out.append(f'              <ParameterType Id="{pid}_PT-Enum.20{t}" Name="Enum {t}">')
        out.append('                <TypeRestriction Base="Value" SizeInBit="8">')
        for e in range(8):
            out.append(f'                  <Enumeration Text={quoteattr(f"Wert {e} (Stufe {t})")} Value="{e}" '
                       f'Id="{pid}_PT-Enum.20{t}_EN-{e}" DisplayOrder="{e}" />')
        out += ['                </TypeRestriction>', '              </ParameterType>']
    out.append('            </ParameterTypes>')
    # The bulk: parameters with their refs, blocks and translations, in
    # batches until the program has its size.
    target = megabytes * 1_000_000
    size = sum(len(line) + 2 for line in out)
    parameters, refs, blocks, translations = [], [], [], []
    number = 0
    while size < target:
        number += 1
        batch = [
            f'              <Parameter Id="{pid}_P-{number}" Name="Kanal {number % 64}: Funktion {number}" '
            f'ParameterType="{pid}_PT-Enum.20{number % 40}" Text={quoteattr(f"Verhalten bei Busspannungswiederkehr <{number}>")} '
            f'Value="{number % 8}"><Memory CodeSegment="{pid}_RS-04-00000" Offset="{number % 8192}" BitOffset="0" />'
            '</Parameter>',
            f'              <ParameterRef Id="{pid}_P-{number}_R-{number}" RefId="{pid}_P-{number}" Tag="{number}" '
            f'DisplayOrder="{number}" />',
            f'                <ParameterRefRef RefId="{pid}_P-{number}_R-{number}" IndentLevel="1" />',
            f'              <TranslationElement RefId="{pid}_P-{number}"><Translation AttributeName="Text" '
            f'Text={quoteattr(f"Behaviour on bus voltage recovery <{number}>")} /></TranslationElement>',
        ]
        parameters.append(batch[0])
        refs.append(batch[1])
        blocks.append(batch[2])
        translations.append(batch[3])
        size += sum(len(line) + 2 for line in batch)
    out.append('            <Parameters>')
    out += parameters
    out += ['            </Parameters>', '            <ParameterRefs>']
    out += refs
    out += ['            </ParameterRefs>', '            <ComObjectTable CodeSegment="' + pid + '_RS-04-00000" Offset="0">']
    sizes = ["1 Bit", "4 Bit", "1 Byte", "2 Bytes", "4 Bytes"]
    for o in range(OBJECTS):
        object_size = sizes[o % len(sizes)]
        out.append(f'              <ComObject Id="{pid}_O-{o}" Name="Kanal {o // 8}" Text={quoteattr(f"Ausgang {o // 8}")} '
                   f'Number="{o}" FunctionText={quoteattr(f"Schalten „Ein/Aus“ {o % 8}")} ObjectSize="{object_size}" '
                   'ReadFlag="Disabled" WriteFlag="Enabled" CommunicationFlag="Enabled" TransmitFlag="Enabled" '
                   'UpdateFlag="Disabled" ReadOnInitFlag="Disabled"'
                   + (' DatapointType="DPST-1-1"' if o % 3 == 0 else '') + ' />')
    out += ['            </ComObjectTable>', '            <ComObjectRefs>']
    for o in range(OBJECTS):
        dpt = ' DatapointType="DPST-5-1"' if o % 5 == 2 else ''
        out.append(f'              <ComObjectRef Id="{pid}_O-{o}_R-{o + 1}" RefId="{pid}_O-{o}" Tag="{o + 1}" '
                   f'Text={quoteattr(f"Kanal {{{{argCH}}}}: Ausgang {o}")}{dpt} />')
    out += ['            </ComObjectRefs>',
            '            <AddressTable CodeSegment="' + pid + '_RS-04-00000" Offset="0" MaxEntries="255" />',
            '            <AssociationTable CodeSegment="' + pid + '_RS-04-00000" Offset="512" MaxEntries="255" />',
            '            <LoadProcedures>', '              <LoadProcedure MergeId="2">',
            '                <LdCtrlRelSegment LsmIdx="4" Size="8192" Mode="0" Fill="0" AppliesTo="full" />',
            '              </LoadProcedure>', '              <LoadProcedure MergeId="4">',
            '                <LdCtrlWriteRelMem ObjIdx="4" Offset="0" Size="8192" Verify="true" />',
            '              </LoadProcedure>', '            </LoadProcedures>', '          </Static>',
            '          <Dynamic>', f'            <Channel Id="{pid}_CH-1" Name="Kanal" Text="Kanal A" Number="1">',
            f'              <ParameterBlock Id="{pid}_PB-1" Name="Allgemein" Text="Allgemein">']
    out += blocks
    out += ['              </ParameterBlock>', '            </Channel>', '          </Dynamic>',
            '        </ApplicationProgram>', '      </ApplicationPrograms>', '      <Languages>',
            '        <Language Identifier="en-US">', f'          <TranslationUnit RefId="{pid}">']
    out += translations
    out += ['          </TranslationUnit>', '        </Language>', '      </Languages>', '    </Manufacturer>',
            '  </ManufacturerData>', '</KNX>']
    return "\r\n".join(out)


def hardware(programs):
    out = ['\ufeff<?xml version="1.0" encoding="utf-8"?>', f'<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" '
           'ToolVersion="6.2.7302.0">', '  <ManufacturerData>', f'    <Manufacturer RefId="{MANUFACTURER}">',
           '      <Hardware>']
    for index in range(programs):
        hid = hardware_id(index)
        out += [f'        <Hardware Id="{hid}" Name="Aktor {index}" SerialNumber="{index}" VersionNumber="1" '
                'BusCurrent="10" HasIndividualAddress="true" HasApplicationProgram="true">',
                '          <Products>',
                f'            <Product Id="{hid}_P-{index}" Text="Aktor {index}" OrderNumber="A-{index}" '
                'IsRailMounted="true" DefaultLanguage="de-DE" />',
                '          </Products>', '          <Hardware2Programs>',
                f'            <Hardware2Program Id="{hid}_HP-{program_id(index)[len(MANUFACTURER) + 3:]}" '
                'MediumTypes="MT-0">',
                f'              <ApplicationProgramRef RefId="{program_id(index)}" />',
                '            </Hardware2Program>', '          </Hardware2Programs>', '        </Hardware>']
    out += ['      </Hardware>', '    </Manufacturer>', '  </ManufacturerData>', '</KNX>']
    return "\r\n".join(out)


def topology(programs):
    """Devices of the programs in turn on line 1.1, each with objects linked to
    addresses of its own, as ETS 5 and 6 write links (short ids)."""
    lines = ['        <Topology>', '          <Area Id="P-0B1E-0_A-1" Address="1" Name="Bereich" Puid="1">',
             '            <Line Id="P-0B1E-0_L-1" Address="1" Name="Linie" MediumTypeRefId="MT-0" Puid="2">',
             '              <Segment Id="P-0B1E-0_S-1" Number="0" MediumTypeRefId="MT-0" Puid="3">']
    for device in range(programs * DEVICES_PER_PROGRAM):
        index = device % programs
        hid = hardware_id(index)
        lines.append(f'                <DeviceInstance Id="P-0B1E-0_DI-{device + 1}" Address="{device + 1}" '
                     f'Name={quoteattr(f"Aktor {device + 1}")} ProductRefId="{hid}_P-{index}" '
                     f'Hardware2ProgramRefId="{hid}_HP-{program_id(index)[len(MANUFACTURER) + 3:]}" '
                     f'Puid="{100000 + device}">')
        lines.append('                  <ComObjectInstanceRefs>')
        for o in range(LINKED_OBJECTS):
            address = 1 + (device * LINKED_OBJECTS + o) % 65535
            dpt = ' DatapointType="DPST-1-8"' if o % 7 == 0 else ''
            lines.append(f'                    <ComObjectInstanceRef RefId="O-{o}_R-{o + 1}"{dpt} '
                         f'Links="GA-{address}" />')
        lines += ['                  </ComObjectInstanceRefs>', '                </DeviceInstance>']
    lines += ['              </Segment>', '            </Line>', '          </Area>', '        </Topology>']
    return lines


def installation(programs=0):
    lines = [
        '\ufeff<?xml version="1.0" encoding="utf-8"?>',
        f'<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" ToolVersion="6.2.7302.0">',
        '  <Project Id="P-0B1E">',
        '    <Installations>',
        '      <Installation Name="" BCUKey="4294967295" DefaultLine="P-0B1E-0_L-1">',
    ]
    if programs:
        lines += topology(programs)
    lines += [
        '        <GroupAddresses>',
        '          <GroupRanges>',
    ]
    puid = 10
    for main in range(32):
        puid += 1
        lines.append(f'            <GroupRange Id="P-0B1E-0_GR-{puid}" RangeStart="{main * 2048}" '
                     f'RangeEnd="{main * 2048 + 2047}" Name={quoteattr(f"Gebäude {main}")} Puid="{puid}">')
        for middle in range(8):
            start = main * 2048 + middle * 256
            puid += 1
            lines.append(f'              <GroupRange Id="P-0B1E-0_GR-{puid}" RangeStart="{start}" '
                         f'RangeEnd="{start + 255}" Name={quoteattr(f"Etage {middle}")} Puid="{puid}">')
            for address in range(max(start, 1), start + 256):
                puid += 1
                dpt = DPTS[address % len(DPTS)]
                dpt_attribute = f' DatapointType="{dpt}"' if dpt else ""
                description = f' Description={quoteattr(f"Raum {address % 97} & Flur")}' if address % 3 == 0 else ""
                lines.append(f'                <GroupAddress Id="P-0B1E-0_GA-{address}" Address="{address}" '
                             f'Name={quoteattr(f"Licht {address} <schalten>")}{description}{dpt_attribute} '
                             f'Puid="{puid}" />')
            lines.append('              </GroupRange>')
        lines.append('            </GroupRange>')
    lines += ['          </GroupRanges>', '        </GroupAddresses>', '      </Installation>',
              '    </Installations>', '  </Project>', '</KNX>']
    return "\r\n".join(lines)


def information():
    return (f'\ufeff<?xml version="1.0" encoding="utf-8"?>\r\n<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" '
            f'ToolVersion="6.2.7302.0">\r\n  <Project Id="P-0B1E">\r\n    <ProjectInformation Name="Budget" '
            f'GroupAddressStyle="Free" ProjectTracingLevel="None" />\r\n  </Project>\r\n</KNX>')


def main():
    parser = argparse.ArgumentParser(usage=__doc__)
    parser.add_argument("out")
    parser.add_argument("--programs", type=int, default=0)
    parser.add_argument("--megabytes", type=int, default=24)
    arguments = parser.parse_args()
    with zipfile.ZipFile(arguments.out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("knx_master.xml", f'<?xml version="1.0" encoding="utf-8"?><KNX xmlns="{NAMESPACE}" />')
        if arguments.programs:
            archive.writestr(f"{MANUFACTURER}/Hardware.xml", hardware(arguments.programs).encode("utf-8"))
            for index in range(arguments.programs):
                archive.writestr(f"{MANUFACTURER}/{program_id(index)}.xml",
                                 application_program(index, arguments.megabytes).encode("utf-8"))
        archive.writestr("P-0B1E.signature", "signature")
        archive.writestr("P-0B1E/project.xml", information().encode("utf-8"))
        archive.writestr("P-0B1E/0.xml", installation(arguments.programs).encode("utf-8"))


if __name__ == "__main__":
    main()
