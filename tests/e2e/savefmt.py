"""An independent implementation of the save-data formats, to make and check files."""
import functools
import struct
import zlib

MASK = 0xFFFFFFFF


def keystream(seed):
    w = [(seed + k * 0x11111111) & MASK for k in range(8)]
    while True:
        a = ((w[2] << 7) | (w[3] >> 25)) & MASK
        b = ((w[6] << 26) | (w[7] >> 6)) & MASK
        out = a ^ b
        w = [out] + w[:7]
        yield out


def xor_stream(seed, data):
    ks = keystream(seed)
    return bytes(b ^ (next(ks) & 0xFF) for b in data)


def pack(values):
    """Packed variables: ints as tag 1 + int32, strings (code page 932) as tag 2 + u16 + bytes."""
    out = b""
    for v in values:
        if isinstance(v, int):
            out += b"\x01" + struct.pack("<i", v)
        else:
            text = v.encode("cp932")
            out += b"\x02" + struct.pack("<H", len(text)) + text
    return out


def system_file(packed, seed=0x1234567, difference=0):
    scrambled = xor_stream(seed, packed)
    trailer = (zlib.crc32(scrambled) + difference) & MASK
    return struct.pack("<I", seed) + scrambled + struct.pack("<I", trailer)


def sub_file(packed, seed=0x7654321):
    return struct.pack("<I", seed) + xor_stream(seed, packed)


def read_system_file(data):
    """(packed data, trailer - crc) of a system file."""
    seed, = struct.unpack("<I", data[:4])
    scrambled = data[4:-4]
    trailer, = struct.unpack("<I", data[-4:])
    return xor_stream(seed, scrambled), (trailer - zlib.crc32(scrambled)) & MASK


def read_sub_file(data):
    seed, = struct.unpack("<I", data[:4])
    return xor_stream(seed, data[4:])


def slot_file(packed, seed=0x2468ACE):
    """A slot file: seed, then zero, month and week (the integers at block bytes 1-4 and
    6-9) and the block, all under one keystream (none for seed 0)."""
    header = struct.pack("<iii", 0, struct.unpack("<i", packed[1:5])[0], struct.unpack("<i", packed[6:10])[0])
    rest = header + packed
    return struct.pack("<I", seed) + (rest if seed == 0 else xor_stream(seed, rest))


def read_slot_file(data):
    """(seed, month, week, packed block) of a slot file."""
    seed, = struct.unpack("<I", data[:4])
    rest = data[4:] if seed == 0 else xor_stream(seed, data[4:])
    zero, month, week = struct.unpack("<iii", rest[:12])
    assert zero == 0, "bytes 4-7 of a slot file are zero"
    return seed, month, week, rest[12:]


def coordinate_pixel(x, y):
    """The stand-in's snapshot pixel at screen (x, y): blue, green, red."""
    return bytes([x & 255, y & 255, (x >> 8) | ((y >> 8) << 2)])


@functools.lru_cache(maxsize=None)
def thumbnail_pixels():
    """The 48000 picture bytes of a thumbnail of the stand-in's snapshot: file row t is
    the screen line 479 - (83 + 4t), every fourth pixel."""
    return b"".join(coordinate_pixel(4 * c, 479 - (83 + 4 * t)) for t in range(100) for c in range(160))
