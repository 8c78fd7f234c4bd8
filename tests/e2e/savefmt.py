"""An independent implementation of the save-data formats, to make and check files."""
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
