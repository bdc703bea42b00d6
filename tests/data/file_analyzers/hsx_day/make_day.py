#!/usr/bin/env python3
"""A survey day of six short HSX lines from one header template.

Each file differs from the template only where the day's comparison must
find it: line_0003 has the sonar head's forward offset retyped, line_0004
ends with a changed sonar power, line_0005 was logged after a switch of
projection. Between line_0002 and line_0003 the log stops for ten minutes,
and line_0004 starts 30 s before line_0003 ends. Run it in this folder.
"""

HEADER = """FTP NEW 2
HSX 8
VER 24.1.0.0 SURVEY
INF "J. Doe" "Corvalen One" "Harbour 2024" "Basin" 0.00 0.35 1500.00
ELL WGS-84 6378137.000 298.257223563
PRO {pro}
DTM 0.00 0.00 0.00 0.00 0.00 0.00 0.00
INI [Geodesy]
INI Ellipsoid=WGS-84
INI Grid=UTM NAD-83
INI Projection={projection}
INI UnitsName=Meters
INI ZoneId=17
INI ZoneName=UTM-17N
HSP 1.0 100.0 50.0 50.0 65.0 65.0 0 0 200.0 0.0 0 22
TND {start} 03/02/2024 300
DEV 0 4 "GNSS"
DV2 0 4 0 1
OF2 0 0 0.000 0.000 -2.100 0.000 0.000 0.000 0.000
DEV 1 32 "Gyro"
DV2 1 20 0 1
OF2 1 1 0.000 0.000 0.000 0.000 0.000 0.000 0.000
DEV 2 49156 "MBES"
DV2 2 1 0 1
OF2 2 3 0.120 {forward} 2.400 0.000 0.500 -0.250 0.000
EOH
"""

TME = "TME -81.0000000000 0.9996000000 0.0000000000 500000.0000 0.0000"
LCC = "LCC -81.0000000000 1.0000000000 33.0000000000 45.0000000000 0.0000"


def hms(t):
    return "%02d:%02d:%02d" % (t // 3600, t // 60 % 60, t % 60)


def line(name, start, end, forward="1.350", last_power="220", pro=TME, projection="TME"):
    text = HEADER.format(pro=pro, projection=projection, start=hms(start), forward=forward)
    records = []
    # A record a minute: position, heading, and the sonar's settings at both ends.
    t = start
    while t <= end:
        records.append("POS 0 %.3f %.2f %.2f" % (t, 500000 + (t - start) * 2.0, 4000000 + (start % 7200)))
        if t + 30 < end:
            records.append("GYR 1 %.3f 90.0" % (t + 30))
        t += 60
    power_of = {start: "220", end: last_power}
    for at in (start, end):
        records.append("SNR 2 %.3f 1 22 5 150 %s 300 400 50" % (at, power_of[at]))
    records.sort(key=lambda r: (float(r.split()[2]), r[0] != "P"))
    with open(name, "w", newline="\r\n") as f:
        f.write(text + "\n".join(records) + "\n")


H = 3600
line("line_0001.hsx", 9 * H, 9 * H + 20 * 60)
line("line_0002.hsx", 9 * H + 21 * 60, 9 * H + 40 * 60)            # 60 s after: not a gap over 60 s
line("line_0003.hsx", 9 * H + 50 * 60, 10 * H + 10 * 60, forward="1.530")  # 10 minutes after
line("line_0004.hsx", 10 * H + 9 * 60 + 30, 10 * H + 30 * 60, last_power="230")  # 30 s overlap
line("line_0005.hsx", 10 * H + 31 * 60, 10 * H + 50 * 60, pro=LCC, projection="LCC")
line("line_0006.hsx", 10 * H + 51 * 60, 11 * H + 10 * 60)
