"""A small writer of uncompressed AVI clips (24-bit BGR frames, no sound), to make test
clips from frames of our own."""
import struct


def _chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def _list(kind, body):
    return b"LIST" + struct.pack("<I", 4 + len(body)) + kind + body


def avi_bytes(width, height, frames, fps=10):
    """An AVI file of solid frames: frames is a list of (blue, green, red) colours."""
    row = (width * 3 + 3) & ~3
    size = row * height
    usec = 1000000 // fps
    avih = struct.pack("<IIIIIIIIII4I", usec, size * fps, 0, 0x10, len(frames), 0, 1, size, width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, size, 0, 0, 0, 0)
    hdrl = _list(b"hdrl", _chunk(b"avih", avih) + _list(b"strl", _chunk(b"strh", strh) + _chunk(b"strf", strf)))
    movi_body, index, offset = b"", b"", 4
    for blue, green, red in frames:
        pixels = (bytes([blue, green, red]) * width + b"\0" * (row - width * 3)) * height
        chunk = _chunk(b"00db", pixels)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, size)
        offset += len(chunk)
        movi_body += chunk
    body = b"AVI " + hdrl + _list(b"movi", movi_body) + _chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write_avi(path, width, height, frames, fps=10):
    with open(path, "wb") as f:
        f.write(avi_bytes(width, height, frames, fps))

