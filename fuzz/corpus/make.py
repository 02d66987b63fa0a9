#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: small valid inputs of each reader, made here by hand.

Run from anywhere; the files go beside this script, one folder per target. The files are committed, so that
scripts/fuzz needs no Python; run this again after changing it.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("latin-1")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# ---------------------------------------------------------------- BMP files

def header_only(width, height, bits, palette=None):
    """A BMP whose header claims a size its few bytes of pixels do not hold."""
    return bmp(1, 1, bits, [bytes(16)], palette=palette, size=(width, height))


def bmp(width, height, bits, rows=None, compression=0, palette=None, header=40, pixels=None, gap=0, size=None):
    """A BMP file. rows: the pixel rows bottom first (bytes, unpadded) for an uncompressed picture; pixels: the
    coded pixel area as it stands (run-length codes); gap: bytes between the palette and the pixels; size: the
    width and height the header claims, when not those of the rows."""
    colours = (1 << bits) if bits <= 8 else 0
    if palette is None:
        palette = [(i * 255 // max(colours - 1, 1),) * 3 for i in range(colours)]
    entry = 3 if header == 12 else 4
    table = b"".join(bytes((b, g, r)) + (b"" if entry == 3 else b"\0") for r, g, b in palette)
    if pixels is None:
        stride = (width * bits + 31) // 32 * 4
        pixels = b"".join(row.ljust(stride, b"\0") for row in rows)
    claimed_width, claimed_height = size or (width, height)
    if header == 12:
        info = struct.pack("<IHHHH", 12, claimed_width, claimed_height, 1, bits)
    else:
        info = struct.pack("<IIIHHIIiiII", header, claimed_width, claimed_height, 1, bits, compression, len(pixels),
                           2835, 2835, len(palette) if size else 0, 0)
        info += b"\0" * (header - 40)
    start = 14 + len(info) + len(table) + gap
    return struct.pack("<2sIHHI", b"BM", start + len(pixels), 0, 0, start) + info + table + b"\xAA" * gap + pixels


def bmp_seeds():
    seeds = {
        "rgb24.bmp": bmp(3, 2, 24, [bytes([0, 0, 255, 0, 255, 0, 255, 0, 0]), bytes([255] * 9)]),
        "grey8.bmp": bmp(4, 3, 8, [bytes([0, 64, 128, 255])] * 3),
        "nibbles4.bmp": bmp(5, 2, 4, [bytes([0x01, 0x23, 0x40]), bytes([0xfe, 0xdc, 0xb0])]),
        "mono1.bmp": bmp(9, 2, 1, [bytes([0b10101010, 0b10000000]), bytes([0b01010101, 0])]),
        "core8.bmp": bmp(2, 2, 8, [bytes([1, 2]), bytes([3, 4])], header=12,
                         palette=[(i, 255 - i, i // 2) for i in range(256)]),
        "v4-24.bmp": bmp(2, 1, 24, [bytes([1, 2, 3, 4, 5, 6])], header=108),
        # Run-length codes: a run, a literal, a move, an end of line and the end of the picture.
        "rle8.bmp": bmp(6, 3, 8, compression=1,
                        pixels=bytes([3, 7, 0, 3, 1, 2, 3, 0, 0, 0, 2, 1, 1, 2, 9, 0, 0, 0, 1])),
        "rle4.bmp": bmp(6, 2, 4, compression=2, pixels=bytes([4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 6, 0xab, 0, 1])),
    }
    # Sizes that reach the size arithmetic: products just past 32 bits, near the 63-bit limit, a gap after a core
    # header's palette, and run-length data for a tall picture. Refused or read, never past a block.
    seeds.update({
        "wide24.bmp": header_only(0x40000001, 4, 24),
        "near-overflow24.bmp": header_only(0x75750074, 0x00000075, 24),
        "square8.bmp": header_only(0x00010000, 0x00010000, 8, palette=[(1, 2, 3), (4, 5, 6)]),
        "core-gap.bmp": bmp(3, 2, 8, [bytes([1, 2, 3]), bytes([3, 2, 1])], header=12, gap=5,
                            palette=[(i, i, 255 - i) for i in range(256)]),
        "rle8-tall.bmp": bmp(4, 100000, 8, compression=1, pixels=bytes([4, 1, 0, 0, 0, 2, 1, 200, 2, 1, 0, 1])),
    })
    for name, data in seeds.items():
        write("bmp", name, data)
    # The DIB reader takes 16 and 32 bits besides.
    seeds["rgb16.bmp"] = bmp(2, 2, 16, [bytes([0x1f, 0x00, 0xe0, 0x03]), bytes([0x00, 0x7c, 0xff, 0x7f])])
    seeds["rgb32.bmp"] = bmp(2, 1, 32, [bytes([1, 2, 3, 0, 4, 5, 6, 0])])
    seeds["wide32.bmp"] = header_only(0x7FFFFFFF, 1, 32)
    seeds["square32.bmp"] = header_only(0x00100000, 0x00100000, 32)
    for name, data in seeds.items():
        write("dib", name, data)


# ---------------------------------------------------------------- a TrueType font

def checksum(data):
    data = data.ljust((len(data) + 3) // 4 * 4, b"\0")
    return sum(struct.unpack(">%dI" % (len(data) // 4), data)) & 0xFFFFFFFF


def simple_glyph(contours):
    """A simple glyph of contours of (x, y, on_curve) points, with short and repeated flags where they fit."""
    points = [p for contour in contours for p in contour]
    ends, count = [], 0
    for contour in contours:
        count += len(contour)
        ends.append(count - 1)
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    def coded(delta, short_bit, same_bit):
        """The flag bits and bytes of one coordinate's delta: none, a byte and its sign, or a 16-bit value."""
        if delta == 0:
            return same_bit, b""
        if -255 <= delta <= 255:
            return short_bit | (same_bit if delta > 0 else 0), bytes([abs(delta)])
        return 0, struct.pack(">h", delta)

    flags, xdata, ydata = [], b"", b""
    px = py = 0
    for x, y, on in points:
        xflag, xbytes = coded(x - px, 0x02, 0x10)
        yflag, ybytes = coded(y - py, 0x04, 0x20)
        flags.append((1 if on else 0) | xflag | yflag)
        xdata += xbytes
        ydata += ybytes
        px, py = x, y
    coded = b""
    i = 0
    while i < len(flags):
        run = 1
        while i + run < len(flags) and flags[i + run] == flags[i] and run < 255:
            run += 1
        if run > 1:
            coded += bytes([flags[i] | 0x08, run - 1])
        else:
            coded += bytes([flags[i]])
        i += run
    head = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    return head + struct.pack(">%dH" % len(ends), *ends) + struct.pack(">H", 0) + coded + xdata + ydata


def component(flags, glyph, arg1, arg2, matrix=()):
    """One component record: flags, glyph, two word arguments (flag 0x0001 set here), then 2.14 matrix entries."""
    words = ">hh" if flags & 0x0002 else ">HH"
    return struct.pack(">HH", flags | 0x0001, glyph) + struct.pack(words, arg1, arg2) + \
        struct.pack(">%dh" % len(matrix), *matrix)


def font():
    square = [(100, 0, True), (600, 0, True), (600, 700, True), (100, 700, True)]
    ring = [[(50, 0, True), (500, 0, True), (500, 300, False), (500, 600, True), (50, 600, True)],
            [(150, 100, True), (150, 500, True), (400, 500, True), (400, 100, True)]]
    # Contours that start off the curve: after an on-curve last point, and with every point off the curve.
    off_start = [[(300, 700, False), (600, 350, True), (300, 0, False), (0, 350, True)],
                 [(300, 500, False), (450, 350, False), (300, 200, False), (150, 350, False)]]
    header = struct.pack(">hhhhh", -1, 0, 0, 600, 700)
    more, offsets, scale, xy_scale, two_by_two = 0x0020, 0x0002, 0x0008, 0x0040, 0x0080
    # Composites (glyphs 4 to 7): placed by offsets with a scale; by a 2 x 2 matrix and matched points; a
    # composite of composites; and one that names itself.
    glyphs = [b"", simple_glyph([square]), simple_glyph(ring), simple_glyph(off_start),
              header + component(more | offsets | scale, 1, 10, -20, (0x2000,)) +
              component(offsets | xy_scale, 2, 300, 0, (0x4000, -0x3000)),
              header + component(more | offsets | two_by_two, 2, 0, 0, (0x2D41, 0x2D41, -0x2D41, 0x2D41)) +
              component(0, 1, 3, 0),
              header + component(more | offsets, 4, 0, 0) + component(offsets | 0x0800 | scale, 5, 50, 50, (0x6000,)),
              header + component(offsets, 7, 0, 0)]
    glyf, loca = b"", []
    for g in glyphs:
        loca.append(len(glyf) // 2)
        glyf += g + (b"\0" if len(g) % 2 else b"")
    loca.append(len(glyf) // 2)
    n = len(glyphs)

    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0x000B, 1000, 0, 0, 0, 0, 650,
                       700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhh5hH", 0x00010000, 800, -200, 90, 700, 50, 50, 600, 1, 0, 0, 0, 0, 0, 0, 0, 3)
    maxp = struct.pack(">IH", 0x00005000, n)
    hmtx = struct.pack(">HhHhHh", 500, 0, 700, 100, 650, 50) + struct.pack(">%dh" % (n - 3), *range(n - 3))
    # Windows Unicode: 'A' to 'G' to glyphs 1 to 7; Macintosh Roman: a byte table.
    seg_end, seg_start, seg_delta = [0x47, 0xFFFF], [0x41, 0xFFFF], [(1 - 0x41) & 0xFFFF, 1]
    fmt4_body = struct.pack(">HHHH", 4, 2, 1, 0) + struct.pack(">2H", *seg_end) + b"\0\0" + \
        struct.pack(">2H", *seg_start) + struct.pack(">2H", *seg_delta) + struct.pack(">2H", 0, 0)
    fmt4 = struct.pack(">HHH", 4, 6 + len(fmt4_body), 0) + fmt4_body
    mac = bytearray(256)
    for i, letter in enumerate("ABCDEFG"):
        mac[ord(letter)] = i + 1
    mac[ord("a")] = 3
    fmt0 = struct.pack(">HHH", 0, 262, 0) + bytes(mac)
    cmap = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 1, 0, 20) + struct.pack(">HHI", 3, 1, 20 + len(fmt0))
    cmap += fmt0 + fmt4
    names = [(1, 0, 0, 1, b"Seed"), (1, 0, 0, 4, b"Seed Regular"), (3, 1, 0x409, 1, "Seed".encode("utf-16-be")),
             (3, 1, 0x409, 2, "Regular".encode("utf-16-be")), (3, 1, 0x409, 4, "Seed Regular".encode("utf-16-be"))]
    strings, records = b"", b""
    for platform, encoding, language, nid, text in names:
        records += struct.pack(">6H", platform, encoding, language, nid, len(text), len(strings))
        strings += text
    name = struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings
    pairs = [(2, 1, 25), (1, 2, -40), (4, 1, 7)]  # out of order, as some files have them
    kern_sub = struct.pack(">HHHHHHH", 0, 14 + 6 * len(pairs), 0x0001, len(pairs), 12, 1, 0)
    kern_sub += b"".join(struct.pack(">HHh", *p) for p in pairs)
    kern = struct.pack(">HH", 0, 1) + kern_sub

    return {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"kern": kern,
            b"loca": struct.pack(">%dH" % len(loca), *loca), b"maxp": maxp, b"name": name}


def sfnt(tables):
    """A font file of its tables: the offset table, the directory sorted by tag, the tables padded to 4 bytes."""
    count = len(tables)
    offset = 12 + 16 * count
    directory, body = b"", b""
    for tag in sorted(tables):
        data = tables[tag]
        directory += struct.pack(">4sIII", tag, checksum(data), offset + len(body), len(data))
        body += data.ljust((len(data) + 3) // 4 * 4, b"\0")
    return struct.pack(">IHHHH", 0x00010000, count, 128, 3, count * 16 - 128) + directory + body


def font_seeds():
    tables = font()
    write("truetype", "seed.ttf", sfnt(tables))
    # The same font with long offsets in its location table.
    short = tables[b"loca"]
    tables[b"loca"] = b"".join(struct.pack(">I", 2 * v) for v in struct.unpack(">%dH" % (len(short) // 2), short))
    head = bytearray(tables[b"head"])
    head[50:52] = struct.pack(">h", 1)
    tables[b"head"] = bytes(head)
    write("truetype", "long-loca.ttf", sfnt(tables))


# ---------------------------------------------------------------- texts

def text_seeds():
    write("messages", "plain.dv", "@@%1@@US@@One@@\n@@%2@@US@@Two@@\n@@%2@@FR@@Deux@@\n")
    write("messages", "escapes.dv", "@@%5@@US@@Caf\\'e \\& more\\`a@@\n@@%6@@FR@@\\^etre@@\n@@%300@@US@@x@@\n")
    write("messages", "multiline.dv", "@@%7@@US@@first line\nsecond line@@\r\n@@%8@@SP@@uno@@\n@@%9@@KJ@@ni@@\n")
    write("catalogue", "legacy.lis", ";catalogue\nchair\ntable\n")
    write("catalogue", "crlf.lis", ";c\r\nchair\r\n\r\ntable")
    write("catalogue", "versioned.lis", "#CATLIS\n#VERS 1\nchair\n@lamp.x\n@http://host/door.x\r\n\r\nlast")
    write("catalogue", "version0.lis", "#CATLIS\r\n#VERS 0\r\nchair\r\n")
    # The first byte: unit (bits 0-2), precision (bits 3-5), angle unit (bits 6-7).
    for name, setting, text in [("plain", 0, "12.5"), ("mm", 3, "25.40 mm"), ("feet", 1, "5'3\"1/2"),
                                ("fraction", 2 | 1 << 3, "-1/2"), ("decimal-inches", 2, "5'3.5\""),
                                ("comma", 4, "3,5 cm"), ("metres", 5 | 2 << 3, "1.25e1 m"), ("pixels", 6, "72pix"),
                                ("degrees", 0, "-90.00 o"), ("radians", 1 << 6, "1.25 '")]:
        write("lengths", name, bytes([setting]) + text.encode())
    for i, url in enumerate(["http://joe:secret@example.org:8080/a/b.html#part", "file:///tmp/x", "URN:abc",
                             "  ftp://h/pub/", "//h:80/x", "/a:b", "http://[::1]:80/", "news:comp.lang",
                             "http://h:99999/x", "relative/path#a#b", "http://h:8080?q=1", "ftp://u:p%40w@h#top"]):
        write("url", "url%d" % i, url)


# ---------------------------------------------------------------- network replies and cache files

def network_seeds():
    write("http", "ok", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n\r\nhello")
    write("http", "chunk-of-headers", "HTTP/1.1 200 OK\r\nServer: x\r\nExpires: never\r\nLast-Modified: now\r\n"
          "Content-length: 3\r\nContent-Type: text/plain; charset=latin-1\r\n\r\nabcdef")
    write("http", "redirect", "HTTP/1.0 302 Found\r\nLocation: http://fuzz.example:8080/other\r\n\r\n")
    write("http", "redirect-file", "HTTP/1.0 301 Moved\r\nURI: file:///etc/hosts\r\n\r\n")
    write("http", "authorization", "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x y\"\r\n\r\nno")
    write("http", "not-modified", "HTTP/1.0 304 Not Modified\r\nContent-Length: 900\r\n\r\n")
    write("http", "bare-body", "<html>no status line</html>")
    write("http", "cut-short", "HTTP/1.0 200 OK\r\nContent-Length: 50\r\n\r\nshort")
    write("http", "relative-redirect", "HTTP/1.0 301 Moved\r\nLocation: ../b/./c?x=1\r\n\r\nmoved")
    write("http", "not-to-store", "HTTP/1.0 200 OK\r\nCache-Control: private, no-store\r\nSet-Cookie: a=b\r\n"
          "Pragma: nothing\r\nContent-Length: 2\r\n\r\nokmore")
    write("http", "https-redirect", "HTTP/1.0 302 Found\r\nLocation: https://fuzz.example/\r\n\r\n")
    login = "220 ready\r\n331 password\r\n230 in\r\n200 binary\r\n227 Entering Passive Mode (127,0,0,1,4,1)\r\n"
    write("ftp", "file", login + "213 5\r\n150 sending\r\n226 done\r\n\0hello")
    write("ftp", "file-without-size", login + "550 no size\r\n150 sending\r\n226 done\r\n\0some bytes")
    write("ftp", "directory", login + "550 no\r\n550 not a file\r\n250 entered\r\n150 list\r\n226 done\r\n"
          "\0b.txt\r\na.txt 12\r\nsub\r\n")
    write("ftp", "multiline", "220-Welcome\r\n220 inside\r\n more\r\n220 ready\r\n331 pw\r\n230-a\r\n230 in\r\n"
          "200 ok\r\n227 (127,0,0,1,200,10)\r\n213 2\r\n150 go\r\n\0ok")
    write("ftp", "refused", "220 ready\r\n530 no anonymous\r\n")
    write("ftp", "login-at-user", "220 ready\r\n230 welcome\r\n200 binary\r\n227 (127,0,0,1,4,1)\r\n"
          "213 4294967301\r\n150 go\r\n226 done\r\n\0short")
    header = "X-URL: http://fuzz.example/doc.html\nContent-type: text/html\n"
    write("cache", "plain", header + "Content-length: 5\nServer: x\n\nhello")
    write("cache", "second-part", header + "Content-length: 5\nX-PContent-length: 3\n"
          "X-PContent-type: image/x-thumb\n\nhelloabc")
    write("cache", "other-host", "X-URL: http://elsewhere.example/\nContent-length: 2\n\nok")


if __name__ == "__main__":
    bmp_seeds()
    font_seeds()
    text_seeds()
    network_seeds()
