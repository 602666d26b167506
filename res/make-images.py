#!/usr/bin/env python3
"""Writes the program's pictures into res/: the sixteen 8x8 mask bitmaps (4 bits per pixel,
black where the mask paints, white elsewhere), the two icons (32x32 and 16x16, 16 colours) and
the PNG copies of the icons that are installed for the desktop. Run it after changing a picture;
the files it writes are committed."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

MASKS = {  # bitmap id: the eight mask bytes, row 0 first
    150: "FF FF FF FF FF FF FF FF", 133: "88 44 22 11 88 44 22 11",
    134: "11 22 44 88 11 22 44 88", 137: "81 42 24 18 18 24 42 81",
    141: "81 42 3C 24 24 3C 42 81", 142: "18 66 42 81 81 42 66 18",
    143: "18 66 42 99 99 42 66 18", 138: "AA 55 AA 55 AA 55 AA 55",
    140: "AA 00 55 00 AA 00 55 00", 139: "CC 33 CC 33 CC 33 CC 33",
    135: "00 10 38 7C FE 7C 38 10", 136: "00 6C FE FE FE 7C 38 10",
    146: "18 18 18 FF FF 18 18 18", 147: "24 24 FF 24 24 FF 24 24",
    148: "66 FF FF 66 66 FF FF 66", 149: "CC CC 33 33 CC CC 33 33",
}

# The 16-colour palette of the icons (the classic VGA colours), as (r, g, b).
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
CLEAR = -1


def bmp_4bit(rows, colours):
    """A 4-bit bottom-up BMP file of rows (lists of palette indices)."""
    height, width = len(rows), len(rows[0])
    stride = ((width * 4 + 31) // 32) * 4
    pixels = b""
    for row in reversed(rows):
        line = bytearray(stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        pixels += bytes(line)
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835,
                       len(colours), 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + table + pixels


def write_masks():
    for bitmap_id, text in MASKS.items():
        rows = [[0 if (int(byte, 16) >> (7 - x)) & 1 else 1 for x in range(8)]
                for byte in text.split()]
        path = os.path.join(HERE, "masks", "mask%d.bmp" % bitmap_id)
        with open(path, "wb") as f:
            f.write(bmp_4bit(rows, [(0, 0, 0), (255, 255, 255)]))


def picture_app(n):
    """The program's icon: a grid of cells, a span of them filled red from a seed, a black frame."""
    img = [[CLEAR] * n for _ in range(n)]
    s = n // 16
    for y in range(n):
        for x in range(n):
            cx, cy = x // (4 * s), y // (4 * s)
            inside = 1 * s <= x < n - 1 * s and 1 * s <= y < n - 1 * s
            if not inside:
                continue
            border = x in (s, n - s - 1) or y in (s, n - s - 1)
            grid = (x - s) % (4 * s) == 0 or (y - s) % (4 * s) == 0
            filled = (cy == 1 and cx <= 2) or (cy == 2 and 1 <= cx <= 3) or (cx == 1 and cy <= 2)
            img[y][x] = 0 if border else 8 if grid else 9 if filled else 15
    return img


def picture_doc(n):
    """The document's icon: a page with a folded corner and a blue pool spreading on it."""
    img = [[CLEAR] * n for _ in range(n)]
    s = n // 16
    left, right, top, bottom, fold = 3 * s, n - 3 * s - 1, s, n - s - 1, 4 * s
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x > right - fold + (y - top):
                continue  # the cut corner
            edge = x in (left, right) or y in (top, bottom) or x == right - fold + (y - top)
            cx, cy = (left + right) / 2, (top + bottom) * 0.6
            pool = ((x - cx) / (4.5 * s)) ** 2 + ((y - cy) / (3.5 * s)) ** 2 <= 1
            img[y][x] = 0 if edge else 12 if pool else 15
    return img


def ico(pictures):
    """An .ico file of square pictures (palette indices, CLEAR transparent)."""
    images = []
    for img in pictures:
        n = len(img)
        xor_rows = [[0 if v == CLEAR else v for v in row] for row in img]
        xor = bmp_4bit(xor_rows, PALETTE)[14 + 40 + 64:]
        mask_stride = ((n + 31) // 32) * 4
        mask = b""
        for row in reversed(img):
            line = bytearray(mask_stride)
            for x, v in enumerate(row):
                if v == CLEAR:
                    line[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(line)
        info = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
        table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
        images.append((n, info + table + xor + mask))
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for n, image in images:
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 16, 0, 1, 4, len(image), offset + len(body))
        body += image
    return data + body


def png(img):
    n = len(img)
    raw = b""
    for row in img:
        raw += b"\0" + b"".join(
            bytes((0, 0, 0, 0)) if v == CLEAR else bytes(PALETTE[v]) + b"\xff" for v in row)

    def chunk(kind, payload):
        return (struct.pack(">I", len(payload)) + kind + payload +
                struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def write_icons():
    for name, picture in (("brimlodemo", picture_app), ("brimlodemo-document", picture_doc)):
        icon_id = 128 if name == "brimlodemo" else 129
        with open(os.path.join(HERE, "icons", "icon%d.ico" % icon_id), "wb") as f:
            f.write(ico([picture(32), picture(16)]))
        for n in (16, 32):
            with open(os.path.join(HERE, "icons", "%s-%d.png" % (name, n)), "wb") as f:
                f.write(png(picture(n)))


if __name__ == "__main__":
    write_masks()
    write_icons()
