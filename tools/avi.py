"""A small writer of uncompressed AVI clips (24-bit BGR frames, optionally silent 8-bit
sound), to make test clips from frames of our own, and of silent WAVE files.

    avi.py OUTPUT.avi WIDTH HEIGHT FRAMES BBGGRR [sound]
                                        (solid frames of one colour, 10 a second; with a
                                         silent sound track when "sound" is given)
    avi.py OUTPUT.wav SECONDS                      (silence: 8 kHz, 8 bits, one channel)
"""
import struct
import sys


def _chunk(tag, data):
    pad = b"\0" if len(data) % 2 else b""
    return tag + struct.pack("<I", len(data)) + data + pad


def _list(kind, body):
    return b"LIST" + struct.pack("<I", 4 + len(body)) + kind + body


def avi_bytes(width, height, frames, fps=10, with_sound=False):
    """An AVI file: frames is a list of (blue, green, red) colours, each a solid frame,
    or of the frames' own pixels (rows of 3-byte blue-green-red pixels, bottom row first,
    each row padded to 4 bytes).
    with_sound adds a silent 8 kHz sound stream, which plays only where a sound device
    can be opened."""
    row = (width * 3 + 3) & ~3
    size = row * height
    usec = 1000000 // fps
    avih = struct.pack("<IIIIIIIIII4I", usec, size * fps, 0, 0x10, len(frames), 0, 1, size, width, height, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, fps, 0, len(frames), size,
                       0xFFFFFFFF, 0, 0, 0, width, height)
    strf = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, size, 0, 0, 0, 0)
    streams = _list(b"strl", _chunk(b"strh", strh) + _chunk(b"strf", strf))
    sound_chunk = 8000 // fps
    if with_sound:
        sound_strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 1, 8000, 0,
                               sound_chunk * len(frames), sound_chunk, 0xFFFFFFFF, 1, 0, 0, 0, 0)
        sound_strf = struct.pack("<HHIIHHH", 1, 1, 8000, 8000, 1, 8, 0)
        streams += _list(b"strl", _chunk(b"strh", sound_strh) + _chunk(b"strf", sound_strf))
        avih = avih[:24] + struct.pack("<I", 2) + avih[28:]
    hdrl = _list(b"hdrl", _chunk(b"avih", avih) + streams)
    movi_body, index, offset = b"", b"", 4
    for frame in frames:
        if isinstance(frame, (bytes, bytearray)):
            pixels = bytes(frame)
        else:
            blue, green, red = frame
            pixels = (bytes([blue, green, red]) * width + b"\0" * (row - width * 3)) * height
        chunk = _chunk(b"00db", pixels)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, size)
        offset += len(chunk)
        movi_body += chunk
        if with_sound:
            sound = _chunk(b"01wb", b"\x80" * sound_chunk)
            index += struct.pack("<4sIII", b"01wb", 0x10, offset, sound_chunk)
            offset += len(sound)
            movi_body += sound
    body = b"AVI " + hdrl + _list(b"movi", movi_body) + _chunk(b"idx1", index)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def silent_wave(seconds):
    """A WAVE file of silence: 8 kHz, 8 bits, one channel."""
    samples = b"\x80" * int(8000 * seconds)
    fmt = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 8)
    body = b"WAVE" + _chunk(b"fmt ", fmt) + _chunk(b"data", samples)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def write_avi(path, width, height, frames, fps=10, with_sound=False):
    with open(path, "wb") as f:
        f.write(avi_bytes(width, height, frames, fps, with_sound))


if __name__ == "__main__":
    if sys.argv[1].endswith(".wav"):
        with open(sys.argv[1], "wb") as f:
            f.write(silent_wave(float(sys.argv[2])))
    else:
        output, width, height, count, colour = sys.argv[1:6]
        write_avi(output, int(width), int(height), [tuple(bytes.fromhex(colour))] * int(count),
                  with_sound=sys.argv[6:] == ["sound"])
