#!/usr/bin/python3
"""DDS files of every kind texmill-cli reads, against a second opinion.

    dds_kinds.py CLI WORK [--convert PATH]

Each file is written here byte by byte from the format's documented layout
(the 128-byte header, the DX10 extension with its DXGI code, legacy
pixel-format masks) or by ImageMagick, then converted with
`texmill-cli convert FILE OUT.rgba` and compared pixel by pixel with:
Pillow's reading of the file, or of the same pixels under a header Pillow
knows; ImageMagick's reading; our own reading of the same blocks in a legacy
DXT file (DX10 BC1-BC3 keep the legacy arithmetic); or, where neither tool
reads the layout, the layout's rule worked out here. Cube maps, volumes,
arrays and unknown codes must be refused with one line that names what the
file is (legacy DXT1/DXT3/DXT5 files keep their old reading, whatever their
capability bits say). DX10 BC1/BC3 files must become PTX files whose blocks come back
byte for byte. Every case is a row of a table; the exit status is 1 when
one fails or a tool is missing, so nothing is skipped quietly.
"""

import argparse
import random
import shutil
import struct
import sys
from pathlib import Path

import interop

Image = None

DDSD = 0x1 | 0x2 | 0x4 | 0x1000  # caps, height, width, pixel format
DDPF_ALPHAPIXELS, DDPF_ALPHA, DDPF_FOURCC = 0x1, 0x2, 0x4
DDPF_RGB, DDPF_LUMINANCE = 0x40, 0x20000
CUBEMAP_ALL_FACES = 0x200 | 0xFC00
VOLUME = 0x200000
DX10_TEXTURE2D, DX10_TEXTURE3D, DX10_MISC_TEXTURECUBE = 3, 4, 0x4

W, H = 22, 10  # blocks that reach past the right and bottom edges


def header(w, h, pf_flags, fourcc=b"\0\0\0\0", bits=0, masks=(0, 0, 0, 0), caps2=0, depth=0):
    body = struct.pack("<7I", 124, DDSD | (0x800000 if depth else 0), h, w, 0, depth, 1)
    body += b"\0" * 44
    body += struct.pack("<2I4s5I", 32, pf_flags, fourcc, bits, *masks)
    body += struct.pack("<5I", 0x1000, caps2, 0, 0, 0)
    return b"DDS " + body


def dx10(w, h, dxgi, dimension=DX10_TEXTURE2D, misc=0, array=1):
    return header(w, h, DDPF_FOURCC, b"DX10") + struct.pack("<5I", dxgi, dimension, misc,
                                                             array, 0)


def blocks_of(w, h, block_bytes):
    return ((w + 3) // 4) * ((h + 3) // 4) * block_bytes


def random_blocks(count, block_bytes, seed, first_byte=None):
    rng = random.Random(seed)
    data = bytearray()
    for _ in range(count):
        block = bytearray(rng.randbytes(block_bytes))
        if first_byte is not None:
            block[0] = first_byte(rng)
        data += block
    return bytes(data)


def bc7_mode(mode):
    """A first byte whose lowest set bit names `mode`; 8: the reserved 0."""
    if mode == 8:
        return lambda rng: 0
    return lambda rng: (rng.randrange(256) & ~((2 << mode) - 1) & 0xFF) | (1 << mode)


def picture(with_alpha, seed=11):
    rng = random.Random(seed)
    data = bytearray()
    for y in range(H):
        for x in range(W):
            data += bytes((x * 255 // (W - 1), y * 255 // (H - 1), rng.randrange(256),
                           (x * 37 + y * 91) & 0xFF))
    rgba = Image.frombytes("RGBA", (W, H), bytes(data))
    return rgba if with_alpha else rgba.convert("RGB")


# --- the rule for layouts no tool reads ------------------------------------

def widen(value, mask):
    """A masked channel as 8 bits: floor(v * 255 / largest)."""
    if not mask:
        return None
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) * 255 // (mask >> shift)


def by_masks(data, bits, masks, kind="colour"):
    r, g, b, a = masks
    out = bytearray()
    step = bits // 8
    for i in range(0, W * H * step, step):
        pixel = int.from_bytes(data[i:i + step], "little")
        alpha = widen(pixel, a)
        alpha = 255 if alpha is None else alpha
        if kind == "alpha":
            out += bytes((0, 0, 0, alpha))
        elif kind == "grey":
            grey = widen(pixel, r)
            out += bytes((grey, grey, grey, alpha))
        else:
            out += bytes((widen(pixel, r) or 0, widen(pixel, g) or 0, widen(pixel, b) or 0,
                          alpha))
    return Image.frombytes("RGBA", (W, H), bytes(out))


# --- the cases --------------------------------------------------------------

class Case:
    """A file and where its truth comes from: `pillow` (Pillow reads the
    file), `pillow_of` (Pillow reads another file with the same pixels),
    `magick` (ImageMagick reads it too), `ours_of` (our own reading of
    another file), `rule` (a picture worked out here), or `refusal` (words
    the one-line refusal must hold)."""

    def __init__(self, name, data, origin="by hand", pillow=False, pillow_of=None,
                 magick=False, ours_of=None, rule=None, refusal=None):
        self.name, self.data, self.origin = name, data, origin
        self.pillow, self.pillow_of, self.magick = pillow, pillow_of, magick
        self.ours_of, self.rule, self.refusal = ours_of, rule, refusal


def magick_dds(work, name, rgba, compression):
    source = work / f"{name}.src.png"
    rgba.save(source)
    path = work / f"{name}.dds"
    interop.magick(source, "-define", f"dds:compression={compression}",
                   "-define", "dds:mipmaps=0", path)
    return path.read_bytes()


def cases(work):
    rgba, rgb = picture(True), picture(False)
    raw = rgba.tobytes()
    bgra = bytes(raw[i + c] for i in range(0, len(raw), 4) for c in (2, 1, 0, 3))
    rng = random.Random(3)
    table = []

    # DX10 block files. BC1 and BC3 carry ImageMagick's legacy blocks, BC2
    # random ones (ImageMagick 6 writes DXT5 when asked for DXT3); their
    # reading must equal ours of the legacy file.
    dxt3 = header(W, H, DDPF_FOURCC, b"DXT3") + random_blocks(blocks_of(W, H, 16), 16, 4)
    for code, legacy, origin, dxgis in (
            ("DXT1", magick_dds(work, "legacy-DXT1", rgba, "dxt1"), "ImageMagick", (71, 72, 70)),
            ("DXT3", dxt3, "by hand", (74, 75, 73)),
            ("DXT5", magick_dds(work, "legacy-DXT5", rgba, "dxt5"), "ImageMagick", (77, 78, 76))):
        table.append(Case(f"legacy-{code}", legacy, origin))
        for dxgi in dxgis:
            table.append(Case(f"dx10-{dxgi}-{code}", dx10(W, H, dxgi) + legacy[128:],
                              ours_of=f"legacy-{code}"))
    for mode in range(8):
        blocks = random_blocks(blocks_of(W, H, 16), 16, 100 + mode, bc7_mode(mode))
        for dxgi in (98, 99, 97):
            table.append(Case(f"bc7-{dxgi}-mode{mode}", dx10(W, H, dxgi) + blocks, pillow=True))
    # The reserved mode is transparent black as the format defines it;
    # Pillow makes it opaque black, so the rule is the reference.
    reserved = random_blocks(blocks_of(W, H, 16), 16, 108, bc7_mode(8))
    table.append(Case("bc7-98-reserved-mode", dx10(W, H, 98) + reserved,
                      rule=Image.new("RGBA", (W, H), (0, 0, 0, 0))))
    mixed = random_blocks(blocks_of(W, H, 16), 16, 99, lambda r: bc7_mode(r.randrange(8))(r))
    table.append(Case("bc7-98-mixed-modes", dx10(W, H, 98) + mixed, pillow=True))

    bc4 = random_blocks(blocks_of(W, H, 8), 8, 7)
    table.append(Case("bc4-ATI1", header(W, H, DDPF_FOURCC, b"ATI1") + bc4, pillow=True))
    table.append(Case("bc4-BC4U", header(W, H, DDPF_FOURCC, b"BC4U") + bc4, pillow_of="bc4-ATI1"))
    table.append(Case("bc4-dx10-80", dx10(W, H, 80) + bc4, pillow_of="bc4-ATI1"))
    bc5 = random_blocks(blocks_of(W, H, 16), 16, 8)
    table.append(Case("bc5-dx10-83", dx10(W, H, 83) + bc5, pillow=True))
    table.append(Case("bc5-ATI2", header(W, H, DDPF_FOURCC, b"ATI2") + bc5, pillow=True))
    table.append(Case("bc5-BC5U", header(W, H, DDPF_FOURCC, b"BC5U") + bc5, pillow_of="bc5-ATI2"))

    # DX10 8-bit pixels: values as stored, sRGB or not.
    for dxgi in (28, 29, 27):
        table.append(Case(f"rgba8-dx10-{dxgi}", dx10(W, H, dxgi) + raw, pillow=True))
    a8r8g8b8 = (0xFF0000, 0xFF00, 0xFF, 0xFF000000)
    table.append(Case("legacy-A8R8G8B8", header(W, H, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32,
                                                 masks=a8r8g8b8) + bgra, pillow=True))
    for dxgi in (87, 91):
        table.append(Case(f"bgra8-dx10-{dxgi}", dx10(W, H, dxgi) + bgra,
                          pillow_of="legacy-A8R8G8B8"))
    x8 = by_masks(bgra, 32, (0xFF0000, 0xFF00, 0xFF, 0))
    for dxgi in (88, 93):
        table.append(Case(f"bgrx8-dx10-{dxgi}", dx10(W, H, dxgi) + bgra, rule=x8))

    # Legacy uncompressed files by their masks.
    table.append(Case("magick-none-alpha", magick_dds(work, "magick-none-alpha", rgba, "none"),
                      "ImageMagick", pillow=True, magick=True))
    table.append(Case("magick-none-rgb", magick_dds(work, "magick-none-rgb", rgb, "none"),
                      "ImageMagick", pillow=True, magick=True))
    words = rng.randbytes(W * H * 4)
    halves = rng.randbytes(W * H * 2)
    bytes24 = rng.randbytes(W * H * 3)
    legacy = [
        ("A8B8G8R8", 32, DDPF_RGB | DDPF_ALPHAPIXELS, (0xFF, 0xFF00, 0xFF0000, 0xFF000000), words,
         "colour", True),
        ("R8G8B8A8", 32, DDPF_RGB | DDPF_ALPHAPIXELS, (0xFF000000, 0xFF0000, 0xFF00, 0xFF), words,
         "colour", True),
        ("X8R8G8B8", 32, DDPF_RGB, (0xFF0000, 0xFF00, 0xFF, 0), words, "colour", False),
        ("X8B8G8R8", 32, DDPF_RGB, (0xFF, 0xFF00, 0xFF0000, 0), words, "colour", False),
        ("B8G8R8", 24, DDPF_RGB, (0xFF, 0xFF00, 0xFF0000, 0), bytes24, "colour", True),
        ("R5G6B5", 16, DDPF_RGB, (0xF800, 0x7E0, 0x1F, 0), halves, "colour", False),
        ("X1R5G5B5", 16, DDPF_RGB, (0x7C00, 0x3E0, 0x1F, 0), halves, "colour", False),
        ("A1R5G5B5", 16, DDPF_RGB | DDPF_ALPHAPIXELS, (0x7C00, 0x3E0, 0x1F, 0x8000), halves,
         "colour", False),
        ("A4R4G4B4", 16, DDPF_RGB | DDPF_ALPHAPIXELS, (0xF00, 0xF0, 0xF, 0xF000), halves,
         "colour", False),
        ("X4R4G4B4", 16, DDPF_RGB, (0xF00, 0xF0, 0xF, 0), halves, "colour", False),
        ("L8", 8, DDPF_LUMINANCE, (0xFF, 0, 0, 0), bytes24[:W * H], "grey", True),
        ("A8L8", 16, DDPF_LUMINANCE | DDPF_ALPHAPIXELS, (0xFF, 0, 0, 0xFF00), halves, "grey",
         True),
        ("A8", 8, DDPF_ALPHA, (0, 0, 0, 0xFF), bytes24[:W * H], "alpha", False),
    ]
    for name, bits, flags, masks, data, kind, pillow_reads in legacy:
        data = data[:W * H * bits // 8]
        table.append(Case(f"legacy-{name}", header(W, H, flags, bits=bits, masks=masks) + data,
                          pillow=pillow_reads, magick=name == "R5G6B5",
                          rule=None if pillow_reads else by_masks(data, bits, masks, kind)))

    # What must be refused, naming what the file is.
    some = random_blocks(blocks_of(W, H, 16), 16, 5) * 6
    refusals = [
        ("legacy-cube-map", header(W, W, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32, masks=a8r8g8b8,
                                   caps2=CUBEMAP_ALL_FACES) + some, "cube map"),
        ("legacy-volume", header(W, H, DDPF_RGB | DDPF_ALPHAPIXELS, bits=32, masks=a8r8g8b8,
                                 caps2=VOLUME, depth=4) + some, "volume"),
        ("dx10-cube-map", dx10(W, W, 98, misc=DX10_MISC_TEXTURECUBE) + some, "cube map"),
        ("dx10-volume", dx10(W, H, 98, dimension=DX10_TEXTURE3D) + some, "volume"),
        ("dx10-array-6", dx10(W, H, 98, array=6) + some, "array of 6"),
        ("dx10-array-huge", dx10(W, H, 98, array=0xFFFFFFFF) + some, "array of 4294967295"),
        ("dx10-float-2", dx10(W, H, 2) + some, "DXGI format 2"),
        ("dx10-bc5-snorm-84", dx10(W, H, 84) + some, "DXGI format 84"),
        ("dx10-bc6h-95", dx10(W, H, 95) + some, "DXGI format 95"),
        ("dx10-huge-sides", dx10(0x10000 + 16, 0x7FFFFFFF, 98) + some, "(2048+)"),
        ("dx10-extension-cut", dx10(W, H, 98)[:140], "too short"),
        ("dx10-blocks-cut", dx10(W, H, 98) + some[:100], "too short"),
    ]
    for name, data, words in refusals:
        table.append(Case(name, data, refusal=words))
    return table


# --- running them -------------------------------------------------------------

def read_ours(path, out):
    run = interop.cli(path, out)
    problem = interop.problem_with_run(run, path, out)
    if problem or run.status != 0:
        return None, problem or "refused: " + run.stderr.strip()
    return interop.read_rgba(out, (W, H))


def pillow_rgba(path):
    theirs = interop.pillow_read(path)
    return None if theirs is None else theirs.convert("RGBA")


def check(case, work, ours_by_name):
    path = work / f"{case.name}.dds"
    path.write_bytes(case.data)
    out = work / f"{case.name}.rgba"
    if case.refusal is not None:
        run = interop.cli(path, out)
        problem = interop.problem_with_run(run, path, out)
        if not problem and run.status == 0:
            problem = "read a file that must be refused"
        elif not problem and case.refusal not in run.stderr:
            problem = f"the refusal should name \"{case.refusal}\": {run.stderr.strip()}"
        return "refusal", interop.cli_cell(run), [problem]

    truth, problem = read_ours(path, out)
    if truth is None:
        return "-", "texmill-cli: " + problem, [problem]
    ours_by_name[case.name] = truth
    problems = []
    if case.pillow:
        want = pillow_rgba(path)
        problems.append("Pillow cannot read it" if want is None else
                        interop.difference(truth, want, "against Pillow"))
    if case.pillow_of:
        want = pillow_rgba(work / f"{case.pillow_of}.dds")
        problems.append(f"Pillow cannot read {case.pillow_of}" if want is None else
                        interop.difference(truth, want, f"against Pillow on {case.pillow_of}"))
    if case.magick:
        want, problem = interop.magick_read(path, (W, H))
        problems.append(problem or interop.difference(truth, want, "against ImageMagick"))
    if case.ours_of:
        want = ours_by_name.get(case.ours_of)
        problems.append(f"no reading of {case.ours_of}" if want is None else
                        interop.difference(truth, want, f"against ours of {case.ours_of}"))
    if case.rule is not None:
        problems.append(interop.difference(truth, case.rule, "against the layout's rule"))
    references = ", ".join(name for name, used in (
        ("Pillow", case.pillow), (f"Pillow on {case.pillow_of}", case.pillow_of),
        ("ImageMagick", case.magick), (f"ours on {case.ours_of}", case.ours_of),
        ("rule", case.rule is not None)) if used) or "-"
    if references == "-":
        references = "(reference for others)"
    return references, "DIFFERS" if any(problems) else "equal", problems


def block_copies(work, table):
    """DX10 BC1/BC3 to PTX and back: the blocks survive byte for byte, and
    the PTX equals the one the legacy file with the same blocks gives."""
    for code, dxgi in (("DXT1", 71), ("DXT5", 77)):
        source = work / f"dx10-{dxgi}-{code}.dds"
        legacy = work / f"legacy-{code}.dds"
        ptx, legacy_ptx, back = (work / f"copy-{dxgi}.ptx", work / f"copy-{code}.ptx",
                                 work / f"copy-{dxgi}-back.dds")
        problems = [interop.must_convert(source, ptx), interop.must_convert(legacy, legacy_ptx)]
        if not any(problems):
            problems.append(interop.must_convert(ptx, back))
        if not any(problems):
            level = blocks_of(W, H, 8 if code == "DXT1" else 16)
            if back.read_bytes()[128:128 + level] != source.read_bytes()[148:148 + level]:
                problems.append("the blocks did not come back byte for byte")
            if ptx.read_bytes() != legacy_ptx.read_bytes():
                problems.append("the PTX differs from the legacy file's PTX")
        table.add([f"dx10-{dxgi}-{code} > ptx > dds", "block copy", "blocks",
                   "DIFFERS" if any(problems) else "equal"], problems)


def main():
    global Image
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli")
    parser.add_argument("work")
    parser.add_argument("--convert", default="/usr/bin/convert")
    interop.args = parser.parse_args()
    interop.require_tools()
    Image = interop.Image
    work = Path(interop.args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    table = interop.Table("DDS kinds read by texmill-cli against a second opinion",
                          ["file", "written", "compared with", "texmill-cli"], key_columns=1)
    ours_by_name = {}
    for case in cases(work):
        references, result, problems = check(case, work, ours_by_name)
        table.add([case.name, case.origin, references, result], problems)
    block_copies(work, table)
    return 0 if table.show() else 1


if __name__ == "__main__":
    sys.exit(main())
