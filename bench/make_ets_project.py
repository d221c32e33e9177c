#!/usr/bin/env python3
"""Writes the project of the ETS budgets in bench/README.md: a free-style
.knxproj with every group address from 1 to 65,535 once, in 32 ranges of
2,048 addresses with 8 ranges of 256 inside each (288 ranges), laid out as
ETS 6 writes a project (P-XXXX/project.xml, P-XXXX/0.xml, deflated).

Usage: make_ets_project.py OUT.knxproj
"""
import sys
import zipfile
from xml.sax.saxutils import quoteattr

NAMESPACE = "http://knx.org/xml/project/23"
DPTS = ["DPST-1-1", "DPST-5-1", "DPST-9-1", "DPT-14", ""]


def installation():
    lines = [
        '\ufeff<?xml version="1.0" encoding="utf-8"?>',
        f'<KNX xmlns="{NAMESPACE}" CreatedBy="ETS6" ToolVersion="6.2.7302.0">',
        '  <Project Id="P-0B1E">',
        '    <Installations>',
        '      <Installation Name="" BCUKey="4294967295" DefaultLine="P-0B1E-0_L-1">',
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
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("knx_master.xml", f'<?xml version="1.0" encoding="utf-8"?><KNX xmlns="{NAMESPACE}" />')
        archive.writestr("P-0B1E.signature", "signature")
        archive.writestr("P-0B1E/project.xml", information().encode("utf-8"))
        archive.writestr("P-0B1E/0.xml", installation().encode("utf-8"))


if __name__ == "__main__":
    main()
