#!/usr/bin/env python3
"""Writes the bad-input fixtures of the reader tests (run from this folder): files that instruments,
other tools and crafted archives really produce, each small, each showing one way a reader can go
wrong."""
import struct
import zlib


def write(name, text, newline="\n", encoding="ascii"):
    with open(name, "wb") as f:
        f.write(text.replace("\n", newline).encode(encoding))


# A two-port in the later layout: keyword numbers must never become data, the two-port order
# keyword swaps S21 and S12, the noise block is skipped.
write("amp_v2.s2p", """! amplifier, keyword layout
[Version] 2.0
# GHz S RI R 50
[Number of Ports] 2
[Two-Port Data Order] 12_21
[Number of Frequencies] 2
[Number of Noise Frequencies] 1
[Reference] 50
50
[Network Data]
1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8
2 0.11 0.21 0.31 0.41 0.51 0.61 0.71 0.81
[Noise Data]
1 0.5 0.3 40 0.2
[End]
""")

# A 50-ohm series resistor measured to 75-ohm references: S11 = 0.25, S21 = 0.75 there, which
# renormalised to 50 ohms are 1/3 and 2/3.
write("series_r_75.s2p", """[Version] 2.0
# GHz S RI R 75
[Number of Ports] 2
[Two-Port Data Order] 21_12
[Number of Frequencies] 1
[Reference] 75 75
[Network Data]
1 0.25 0 0.75 0 0.75 0 0.25 0
[End]
""")

write("lower_matrix.s3p", """[Version] 2.0
# GHz S RI R 50
[Number of Ports] 3
[Number of Frequencies] 1
[Matrix Format] Lower
[Network Data]
1 0.1 0 0.2 0 0.3 0 0.4 0 0.5 0 0.6 0
[End]
""")

write("mixed_mode.s4p", """[Version] 2.0
# GHz S RI R 50
[Number of Ports] 4
[Number of Frequencies] 1
[Mixed-Mode Order] D2,1 D2,2 C2,1 C2,2
[Network Data]
1 """ + " ".join(["0 0"] * 16) + """
[End]
""")

write("count_mismatch.s1p", """[Version] 2.0
# GHz S RI R 50
[Number of Ports] 1
[Number of Frequencies] 3
[Network Data]
1 0.1 0.2
2 0.3 0.4
[End]
""")

# Older instrument exports end their lines with a lone carriage return.
SWEEP = """! swept filter
# MHz S MA R 50
100 0.9 -10 0.1 80 0.1 80 0.9 -10
200 0.8 -20 0.2 70 0.2 70 0.8 -20
300 0.7 -30 0.3 60 0.3 60 0.7 -30
"""
write("sweep_cr.s2p", SWEEP, newline="\r")
write("sweep_crlf.s2p", SWEEP, newline="\r\n")
write("sweep_lf.s2p", SWEEP)

# UTF-16 with a byte-order mark, in both byte orders; and one cut in the middle of a character.
with open("sweep_utf16le.s2p", "wb") as f:
    f.write(b"\xff\xfe" + SWEEP.replace("\n", "\r\n").encode("utf-16-le"))
with open("sweep_utf16be.s2p", "wb") as f:
    f.write(b"\xfe\xff" + SWEEP.encode("utf-16-be"))
with open("sweep_utf16_cut.s2p", "wb") as f:
    f.write(b"\xff\xfe" + SWEEP.encode("utf-16-le") + b"\x31")

# Values that an analyser could not measure, spelt the way different tools spell them.
write("nan_inf.s2p", """# GHz S RI R 50
1 nan 0 -inf 0 INF 0 0.5 0.5
2 NaN Infinity 0.1 -INFINITY 0.2 0.3 0.4 0.5
""")

# An amplifier's S data followed by its noise parameters (five numbers a line).
write("amp_noise.s2p", """! LNA
# GHz S DB R 50
1 -10 20 15 90 -30 45 -12 -30
2 -11 10 14 80 -31 40 -13 -40
3 -12 0 13 70 -32 35 -14 -50
! noise parameters
1 0.8 0.5 30 0.25
2 0.9 0.45 40 0.3
3 1.0 0.4 50 0.35
""")

# A segmented sweep repeats its segment edges; a noise block that starts at the last S frequency.
write("segments_noise_at_edge.s2p", """# GHz S RI R 50
1 0.1 0 0.2 0 0.2 0 0.1 0
2 0.1 0 0.2 0 0.2 0 0.1 0
2 0.15 0 0.25 0 0.25 0 0.15 0
3 0.1 0 0.2 0 0.2 0 0.1 0
3 0.8 0.5 30 0.25
""")

# Frequencies no sweep can hold; the second record is the bad one in each.
VALUES = " 0.1 0.2 0.3 0.4 0.3 0.4 0.1 0.2\n"
for name, bad in (("freq_negative.s2p", "-2"), ("freq_decreasing.s2p", "0.5"),
                  ("freq_overflow.s2p", "1e400"), ("freq_nan.s2p", "nan")):
    write(name, "# GHz S RI R 50\n1" + VALUES + bad + VALUES + "3" + VALUES)

# Long CSV: "1" and "1.0" are one frequency; a cell that is not a number; port 99 named on lines
# that could never fill a 99-port.
write("long_same_frequency.csv", """Freq(GHz),PortFrom,PortTo,Re,Im
1,1,1,0.1,0
1.0,2,1,0.2,0
1.00,1,2,0.3,0
1e0,2,2,0.4,0
""")
write("long_bad_cell.csv", """Freq(GHz),PortFrom,PortTo,Re,Im
1,1,1,0.1,0
1,1,1,0.1,n/a
""")
write("long_port99.csv", "Freq(GHz),PortFrom,PortTo,Re,Im\n" +
      "".join("%d,99,99,1,0\n" % i for i in range(1, 3001)))
write("wide_decreasing.csv", "Freq(MHz),S11_Re,S11_Im\n100,0.1,0\n300,0.2,0\n200,0.3,0\n")


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def local_header(name, data, packed, method=8):
    return struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc(data), len(packed),
                       len(data), len(name), 0) + name


def central_record(name, data, packed, offset, method=8, size=None):
    return struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc(data), len(packed),
                       len(data) if size is None else size, len(name), 0, 0, 0, 0, 0, offset) + name


def end_record(count, cd_size, cd_offset):
    return struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, cd_size, cd_offset, 0)


# Sixteen directory records that all point at one deflate stream of 256 MiB: 4 GiB if every entry
# were held, from a file of a few hundred kilobytes. Blank lines, so that no entry gives points.
body = b"\n" * (256 << 20)
packed = deflate(body)
first = b"shared.s2p"
archive = local_header(first, body, packed) + packed
cd = b"".join(central_record(b"e%02d.s2p" % i, body, packed, 0) for i in range(16))
with open("overlap_bomb.zip", "wb") as f:
    f.write(archive + cd + end_record(16, len(cd), len(archive)))

# An entry that declares 1 GiB and holds one short record: nothing may be reserved from the claim.
small = b"# GHz S RI\n1 0.5 0.5\n"
packed = deflate(small)
archive = local_header(b"liar.s1p", small, packed) + packed
cd = central_record(b"liar.s1p", small, packed, 0, size=(1 << 30) - 1)
with open("declared_1gib.zip", "wb") as f:
    f.write(archive + cd + end_record(1, len(cd), len(archive)))

# A good entry, then one whose data are damaged: the good one is kept.
good = SWEEP.encode()
packed = deflate(good)
bad_packed = bytearray(deflate(good))
bad_packed[len(bad_packed) // 2] ^= 0xFF
archive = local_header(b"good.s2p", good, packed) + packed
second = len(archive)
archive += local_header(b"bad.s2p", good, bytes(bad_packed)) + bytes(bad_packed)
cd = central_record(b"good.s2p", good, packed, 0) + central_record(b"bad.s2p", good, bytes(bad_packed), second)
with open("good_then_damaged.zip", "wb") as f:
    f.write(archive + cd + end_record(2, len(cd), len(archive)))

# Two entries that each declare 501 MiB of text and hold one short record, then a good one: the
# first two are refused one by one by what they declare (inflated, each would show it holds less),
# and the third is still read.
short = b"# GHz S RI\n1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5\n"
packed = deflate(short)
archive, cd = b"", b""
for name in (b"a.s2p", b"b.s2p"):
    cd += central_record(name, short, packed, len(archive), size=501 << 20)
    archive += local_header(name, short, packed) + packed
good = SWEEP.encode()
packed = deflate(good)
cd += central_record(b"c.s2p", good, packed, len(archive))
archive += local_header(b"c.s2p", good, packed) + packed
with open("declared_501mib_twice.zip", "wb") as f:
    f.write(archive + cd + end_record(3, len(cd), len(archive)))
