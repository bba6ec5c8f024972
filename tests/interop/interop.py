#!/usr/bin/python3
"""Pillow and ImageMagick as second opinions on texmill-cli's image files.

    interop.py ours   CLI WORK          our TGA, BMP and PNG files read by them
    interop.py theirs CLI WORK          their TGA and BMP files read by us
    interop.py corpus CLI WORK CORPUS   every file of CORPUS/tga and CORPUS/bmp
    interop.py pictures CLI WORK        photographs of every kind, and --resize,
                                        against Pillow's reading and resize

--convert PATH names ImageMagick 6's convert (default /usr/bin/convert).
Every case is printed as a row of a table; the exit status is 1 when one
fails or when a tool is missing, so nothing is ever skipped quietly.
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import warnings
from pathlib import Path

Image = ImageOps = ImageChops = ImageFilter = ImageStat = None  # Pillow, see require_tools()

# A conversion of an image of at most 2048 x 2048 takes well under a second;
# thirty means the tool is stuck, not slow.
CALL_LIMIT = 30
IMPORT_SIDES = {8, 16, 32, 64, 128, 256, 512, 1024, 2048}

args = None


def require_tools():
    global Image, ImageOps, ImageChops, ImageFilter, ImageStat
    missing = []
    try:
        from PIL import Image, ImageChops, ImageFilter, ImageOps, ImageStat  # noqa: F811
    except ImportError:
        missing.append(f"Pillow is missing for {sys.executable}: install it with "
                       "'apt-get install python3-pil'")
    try:
        version = subprocess.run([args.convert, "-version"], capture_output=True,
                                 timeout=CALL_LIMIT).stdout.decode(errors="replace")
        if "ImageMagick 6" not in version:
            missing.append(f"{args.convert} is not ImageMagick 6 ({version.splitlines()[:1]}): "
                           "install it with 'apt-get install imagemagick'")
    except OSError:
        missing.append(f"ImageMagick's convert is missing ({args.convert}): install it with "
                       "'apt-get install imagemagick'")
    if missing:
        for line in missing:
            print("FAIL:", line)
        sys.exit(1)
    warnings.simplefilter("ignore", Image.DecompressionBombWarning)


# --- running the tools ---------------------------------------------------

class Run:
    def __init__(self, command):
        try:
            done = subprocess.run(command, capture_output=True, timeout=CALL_LIMIT)
            self.status, self.stderr = done.returncode, done.stderr.decode(errors="replace")
        except subprocess.TimeoutExpired:
            self.status, self.stderr = None, ""


def cli(*arguments):
    return Run([args.cli, "convert", *map(str, arguments)])


def magick(*arguments):
    run = Run([args.convert, *map(str, arguments)])
    if run.status != 0:
        raise RuntimeError(f"convert {' '.join(map(str, arguments))} failed: {run.stderr.strip()}")


def magick_read(path, size):
    """ImageMagick's reading of `path` as RGBA, turned the right way up."""
    run = subprocess.run([args.convert, str(path), "-auto-orient", "-depth", "8", "rgba:-"],
                         capture_output=True, timeout=CALL_LIMIT)
    want = size[0] * size[1] * 4
    if run.returncode != 0 or len(run.stdout) != want:
        return None, f"ImageMagick gives {len(run.stdout)} bytes, {want} expected " \
                     f"({run.stderr.decode(errors='replace').strip()[:80]})"
    return Image.frombytes("RGBA", size, run.stdout), None


def pillow_read(path):
    try:
        with Image.open(path) as picture:
            picture.load()
            return picture.copy()
    except Exception:  # a refusal of any kind just means "no reference"
        return None


def problem_with_run(run, source, output):
    """What is wrong with how texmill-cli ended, whatever it decided, or None."""
    if run.status is None:
        return f"no answer within {CALL_LIMIT} s"
    if run.status < 0:
        return f"killed by signal {-run.status}"
    if run.status not in (0, 1):
        return f"exit status {run.status}"
    if run.status == 0:
        if not Path(output).exists():
            return "exit 0 but no output file"
        return f"exit 0 with a message: {run.stderr.strip()[:80]}" if run.stderr else None
    lines = run.stderr.splitlines()
    if len(lines) != 1 or not run.stderr.endswith("\n"):
        return f"a refusal needs one line on stderr, got {len(lines)}: {run.stderr[:120]!r}"
    if not lines[0].startswith(f"{source}: ") or len(lines[0]) <= len(f"{source}: "):
        return f"the refusal does not name the file and a reason: {lines[0][:120]!r}"
    if Path(output).exists():
        return "refused, yet an output file was left behind"
    return None


def read_rgba(path, size):
    """Our own truth: the .rgba file texmill-cli wrote."""
    data = Path(path).read_bytes()
    want = size[0] * size[1] * 4
    if len(data) != want:
        return None, f"{path.name} holds {len(data)} bytes, {size[0]}x{size[1]} needs {want}"
    return Image.frombytes("RGBA", size, data), None


# --- comparing pictures ---------------------------------------------------

def swap_red_blue(picture):
    bands = picture.split()
    return Image.merge(picture.mode, (bands[2], bands[1], bands[0], *bands[3:]))


def difference(got, want, what):
    """None when `got` equals `want` in want's mode, else what differs."""
    got = got.convert(want.mode)
    if got.size != want.size:
        return f"{what}: {got.size[0]}x{got.size[1]} where {want.size[0]}x{want.size[1]}"
    g, w = got.tobytes(), want.tobytes()
    if g == w:
        return None
    n = len(want.getbands())
    bad = [i for i in range(0, len(w), n) if g[i:i + n] != w[i:i + n]]
    x, y = (bad[0] // n) % want.width, (bad[0] // n) // want.width
    hint = ""
    if ImageOps.flip(got).tobytes() == w:
        hint = "; rows upside down"
    elif n >= 3 and swap_red_blue(got).tobytes() == w:
        hint = "; red and blue swapped"
    return (f"{what}: {len(bad)} of {want.width * want.height} pixels differ, first at "
            f"({x},{y}): {tuple(g[bad[0]:bad[0] + n])} where {tuple(w[bad[0]:bad[0] + n])}{hint}")


def colour_of(picture):
    return picture.convert("RGBA").convert("RGB")


def opaque(picture):
    """The picture as a reader without alpha must give it: alpha 255."""
    result = picture.convert("RGB").convert("RGBA")
    result.putalpha(255)
    return result


def mask_alpha(base, mask):
    """base's colours under the alpha a mask gives: (r + g + b) div 3."""
    r, g, b = colour_of(mask).split()
    total = [(p + q + s) // 3 for p, q, s in zip(r.getdata(), g.getdata(), b.getdata())]
    alpha = Image.new("L", mask.size)
    alpha.putdata(total)
    result = base.convert("RGB").convert("RGBA")
    result.putalpha(alpha)
    return result


# --- pictures ---------------------------------------------------------------

def gradient(w, h, with_alpha):
    data = bytearray()
    for y in range(h):
        for x in range(w):
            data += bytes((x * 255 // max(w - 1, 1), y * 255 // max(h - 1, 1),
                           (x + y) * 255 // max(w + h - 2, 1),
                           ((w - 1 - x) + y) * 255 // max(w + h - 2, 1)))
    picture = Image.frombytes("RGBA", (w, h), bytes(data))
    return picture if with_alpha else picture.convert("RGB")


def noise(w, h, with_alpha, seed=1):
    picture = Image.frombytes("RGBA", (w, h), random.Random(seed).randbytes(w * h * 4))
    return picture if with_alpha else picture.convert("RGB")


def runs_and_noise(w, h):
    """Rows that give run-length writers something to do: flat rows longer
    than one packet, blocks of many lengths, noise, and rows ending in the
    colour the next row starts with."""
    rng = random.Random(7)
    data = bytearray()
    carried = rng.randbytes(4)
    for y in range(h):
        kind = y % 4
        if kind == 0:
            data += carried * w
        elif kind == 1:
            data += rng.randbytes(4 * w)
        elif kind == 2:
            row, block = bytearray(), 1 + y
            while len(row) < 4 * w:
                row += rng.randbytes(4) * block
                block = block % 9 + 1
            data += row[:4 * w]
        else:
            carried = rng.randbytes(4)
            data += rng.randbytes(4 * (w // 2)) + carried * (w - w // 2)
    return Image.frombytes("RGBA", (w, h), bytes(data))


# --- file headers -----------------------------------------------------------

def tga_summary(path):
    h = Path(path).read_bytes()[:18]
    kind = {2: "raw", 10: "rle"}.get(h[2], f"type{h[2]}")
    text = f"{kind} {h[16]}-bit {'tl' if h[17] & 0x20 else 'bl'}"
    return text + (f" id{h[0]}" if h[0] else "")


def bmp_summary(path):
    h = Path(path).read_bytes()[:34]
    info = int.from_bytes(h[14:18], "little")
    compression = {0: "", 1: " rle8", 2: " rle4", 3: " fields"}.get(
        int.from_bytes(h[30:34], "little"), " other")
    return f"{int.from_bytes(h[28:30], 'little')}-bit hdr{info}{compression}"


def bmp_declared_size(path):
    h = Path(path).read_bytes()[:26]
    if len(h) < 26:
        return None
    if int.from_bytes(h[14:18], "little") == 12:
        return int.from_bytes(h[18:20], "little"), int.from_bytes(h[20:22], "little")
    return (int.from_bytes(h[18:22], "little", signed=True),
            abs(int.from_bytes(h[22:26], "little", signed=True)))


# --- the table --------------------------------------------------------------

class Table:
    def __init__(self, title, columns, key_columns=2):
        self.title, self.columns, self.rows, self.failures = title, columns, [], []
        self.key_columns = key_columns

    def add(self, cells, problems):
        problems = [p for p in problems if p]
        self.rows.append([*map(str, cells), "FAIL" if problems else "ok"])
        key = " ".join(map(str, cells[:self.key_columns]))
        self.failures += [f"{key}: {p}" for p in problems]

    def show(self):
        rows = [self.columns + ["result"]] + self.rows
        widths = [max(len(r[i]) for r in rows) for i in range(len(rows[0]))]
        print(f"\n{self.title}\n")
        for n, row in enumerate(rows):
            print("  ".join(cell.ljust(w) for cell, w in zip(row, widths)).rstrip())
            if n == 0:
                print("  ".join("-" * w for w in widths))
        print(f"\n{len(self.rows) - sum(r[-1] == 'FAIL' for r in self.rows)} of "
              f"{len(self.rows)} cases pass")
        for failure in self.failures:
            print("FAIL", failure)
        return not self.failures


def cell(picture_mode, problem):
    return f"{picture_mode} {'DIFFERS' if problem else 'equal'}"


def cli_cell(run):
    if run.status == 0:
        return "read"
    if run.status == 1:
        return "refused: " + run.stderr.strip().split(": ", 1)[-1][:36]
    return "HANG" if run.status is None else f"CRASH ({run.status})"


# --- our files read by them -------------------------------------------------

SOURCES = [
    ("gradient", 8, 8, False), ("noise", 8, 8, True),
    ("gradient", 64, 32, False), ("noise", 64, 32, True),
    ("gradient", 256, 256, True), ("noise", 256, 256, False),
    ("noise", 16, 1024, True),
]


def must_convert(source, output, *options):
    """None when texmill-cli converts `source`, else why not."""
    run = cli(source, output, *options)
    problem = problem_with_run(run, source, output)
    return problem or (None if run.status == 0 else "texmill-cli " + cli_cell(run))


def ours(work):
    table = Table("Our files read by Pillow and ImageMagick "
                  "(truth: our .rgba of the same PTX)",
                  ["picture", "file", "Pillow", "ImageMagick"])
    for kind, w, h, with_alpha in SOURCES:
        name = f"{kind} {w}x{h}{' alpha' if with_alpha else ''}"
        stem = f"{work}/{kind}-{w}x{h}"
        picture = (gradient if kind == "gradient" else noise)(w, h, with_alpha)
        picture.save(f"{stem}.png")
        trouble = must_convert(f"{stem}.png", f"{stem}.ptx") or \
            must_convert(f"{stem}.ptx", f"{stem}.rgba")
        truth, trouble = (None, trouble) if trouble else read_rgba(Path(f"{stem}.rgba"), (w, h))
        if truth is None:
            table.add([name, "png>ptx>rgba", "-", "-"], [trouble])
            continue
        # The PTX must carry the picture unchanged, or nothing below means much.
        made = difference(truth, picture.convert("RGBA") if with_alpha else opaque(picture),
                          ".rgba against the picture")
        table.add([name, "png>ptx>rgba", cell("picture", made), "-"], [made])

        colour_mode = "RGBA" if with_alpha else "RGB"
        outputs = [("tga", [], colour_mode, truth), ("png", [], colour_mode, truth),
                   ("bmp", [], "RGB", truth)]
        if with_alpha:
            grey = Image.merge("RGB", [truth.getchannel("A")] * 3)
            outputs.append(("mask.bmp", ["--mask-out"], "RGB", grey))
        for label, options, mode, want in outputs:
            path = Path(f"{stem}.{label}")
            trouble = must_convert(f"{stem}.ptx", path, *options)
            if trouble:
                table.add([name, label, "-", "-"], [trouble])
                continue
            want = want.convert(mode)
            problems = []
            theirs = pillow_read(path)
            if theirs is None:
                pillow = "unreadable"
                problems.append("Pillow cannot read it")
            else:
                if theirs.mode != mode:
                    problems.append(f"Pillow reads mode {theirs.mode}, expected {mode}")
                found = difference(theirs, want, f"Pillow {mode}")
                problems.append(found)
                pillow = cell(theirs.mode, found)
            magick_picture, found = magick_read(path, (w, h))
            if magick_picture is not None:
                found = difference(magick_picture, want, f"ImageMagick {mode}")
            problems.append(found)
            table.add([name, label, pillow, cell(mode, found)], problems)
    return table.show()


# --- their files read by us -------------------------------------------------

def pillow_tga(picture, path, rle, top, id_section=b""):
    options = {"orientation": 1 if top else -1}
    if rle:
        options["compression"] = "tga_rle"
    if id_section:
        options["id_section"] = id_section
    picture.save(path, format="TGA", **options)


def magick_tga(picture, path, rle, top):
    source = path.with_suffix(".src.png")
    picture.save(source)
    # ImageMagick 6.9 writes rows in the order it holds them and only names
    # the corner in the header, so a bottom-left file needs its rows turned
    # first; without -orient it names bottom-left over rows held top first.
    corner = ["-orient", "TopLeft"] if top else ["-flip", "-orient", "BottomLeft"]
    magick(source, "-type", "TrueColorAlpha" if picture.mode == "RGBA" else "TrueColor",
           "-compress", "RLE" if rle else "None", *corner, path)


def magick_bmp(picture, path, *options, prefix="BMP3:"):
    source = path.with_suffix(".src.png")
    picture.save(source)
    magick(source, *options, f"{prefix}{path}")


def check_import(table, label, path, summary, expected_summary, written, want, base_path=None):
    """Runs texmill-cli on a file another program wrote, as an image or, with
    `base_path`, as the mask of that image; `written` is the picture handed to
    the other program, `want` what our .rgba must hold."""
    problems = []
    if summary != expected_summary:
        problems.append(f"the writer made {summary}, not {expected_summary}: the case "
                        "does not test what it says")
    theirs = pillow_read(path)
    control = difference(theirs, written, "Pillow's reading of the file") \
        if theirs is not None else "Pillow cannot read the file it should have written"
    problems.append(control and f"writer check: {control}")
    out = path.with_suffix(".rgba")
    run = cli(base_path, out, "--mask", path) if base_path else cli(path, out)
    problems.append(problem_with_run(run, path, out))
    ours_cell = cli_cell(run)
    if run.status == 0:
        truth, bad = read_rgba(out, want.size)
        bad = bad or difference(truth, want, "texmill-cli's .rgba")
        problems.append(bad)
        ours_cell = cell("RGBA", bad)
    elif run.status == 1:
        problems.append("refused a file it should read")
    table.add([label, summary, "equal" if not control else "DIFFERS", ours_cell], problems)


def theirs(work):
    table = Table("Their files read by texmill-cli (truth: the picture handed to the writer)",
                  ["case", "file written", "Pillow reads", "texmill-cli"])
    rgba = runs_and_noise(256, 16)
    for writer in ("Pillow", "ImageMagick"):
        for bits in (24, 32):
            picture = rgba if bits == 32 else rgba.convert("RGB")
            want = rgba if bits == 32 else opaque(rgba)
            for rle in (False, True):
                for top in (True, False):
                    tag = f"{'rle' if rle else 'raw'} {bits}-bit {'tl' if top else 'bl'}"
                    path = work / f"{writer}-{tag.replace(' ', '-')}.tga"
                    (pillow_tga if writer == "Pillow" else magick_tga)(picture, path, rle, top)
                    check_import(table, f"{writer} TGA", path, tga_summary(path), tag,
                                 picture, want)
    path = work / "Pillow-id-field.tga"
    pillow_tga(rgba.convert("RGB"), path, False, False, id_section=b"made by Pillow")
    check_import(table, "Pillow TGA", path, tga_summary(path), "raw 24-bit bl id14",
                 rgba.convert("RGB"), opaque(rgba))

    # ImageMagick 6 without -orient stores its rows top first under a header
    # that says bottom-left: byte for byte the header of Pillow's correct
    # bottom-left file, so no reader can tell the two apart. texmill-cli
    # reads it by its header, as Pillow does, and --flip brings it upright.
    source = work / "plain-source.png"
    plain = rgba.convert("RGB")
    plain.save(source)
    magick_path, pillow_path = work / "ImageMagick-plain.tga", work / "Pillow-plain-bl.tga"
    magick(source, magick_path)
    pillow_tga(plain, pillow_path, False, False)
    same_header = magick_path.read_bytes()[:18] == pillow_path.read_bytes()[:18]
    problems = [None if same_header else "the headers differ: a reader could tell them apart"]
    text = "headers equal" if same_header else "headers differ"
    for name, path, options, upright in (("as its header says", magick_path, [], False),
                                         ("with --flip", magick_path, ["--flip"], True),
                                         ("Pillow's file", pillow_path, [], True)):
        out = path.with_suffix(f".{name.replace(' ', '-').replace(chr(39), '')}.rgba")
        run = cli(path, out, *options)
        problems.append(problem_with_run(run, path, out))
        if run.status == 0:
            got, bad = read_rgba(out, plain.size)
            want = plain if upright else plain.transpose(Image.FLIP_TOP_BOTTOM)
            if not bad and largest_difference(got, want) != 0:
                bad = f"{name}: not {'upright' if upright else 'as the header says'}"
            problems.append(bad)
        text += f"; {name}: {cli_cell(run)}"
    table.add(["ImageMagick TGA without -orient", magick_path.name, "bottom-left header", text],
              problems)

    picture = noise(64, 32, False, seed=3)
    path = work / "Pillow-rgb24.bmp"
    picture.save(path)
    check_import(table, "Pillow BMP", path, bmp_summary(path), "24-bit hdr40",
                 picture, opaque(picture))
    for prefix, header in (("BMP3:", "hdr40"), ("BMP:", "hdr124")):
        path = work / f"ImageMagick-{prefix.rstrip(':')}-rgb24.bmp"
        magick_bmp(picture, path, "-type", "TrueColor", prefix=prefix)
        check_import(table, f"ImageMagick {prefix}", path, bmp_summary(path),
                     f"24-bit {header}", picture, opaque(picture))

    base = gradient(64, 32, False)
    base_path = work / "mask-base.png"
    base.save(base_path)
    rng = random.Random(5)
    grey = Image.frombytes("L", (64, 32), rng.randbytes(64 * 32))
    palette = Image.new("P", (64, 32))
    palette.putpalette(rng.randbytes(768))
    palette.putdata([rng.randrange(200) for _ in range(64 * 32)])
    bilevel = grey.convert("1")
    masks = [
        ("Pillow L mask", "8-bit hdr40", grey, lambda p: grey.save(p)),
        ("Pillow P mask", "8-bit hdr40", palette, lambda p: palette.save(p)),
        ("Pillow 1 mask", "1-bit hdr40", bilevel, lambda p: bilevel.save(p)),
        ("Pillow RGB mask", "24-bit hdr40", picture, lambda p: picture.save(p)),
        ("ImageMagick palette mask", "8-bit hdr40 rle8", palette,
         lambda p: magick_bmp(palette, p, "-type", "palette")),
        ("ImageMagick palette raw mask", "8-bit hdr40", palette,
         lambda p: magick_bmp(palette, p, "-type", "palette", "-compress", "None")),
    ]
    for label, expected, mask, write in masks:
        path = work / (label.replace(" ", "-") + ".bmp")
        write(path)
        check_import(table, label, path, bmp_summary(path), expected, colour_of(mask),
                     mask_alpha(base, mask), base_path=base_path)
    return table.show()


# --- the corpus -------------------------------------------------------------

# What the corpus READMEs promise for the crafted files, as image and as
# mask: read, refused (with the words the refusal must hold), or ANY: a
# correct image or a clear refusal. Every other file is ANY both ways.
ANY, OK = ("any", None), ("ok", None)
REFUSED = ("refuse", "")
SHORT = ("refuse:short", "too short")
DEPTH = ("refuse:24/32", "only 24- and 32-bit true-colour")
TOO_BIG = ("refuse:sides", "2048")
MISMATCH = ("refuse:sides", "height/width differs")
CRAFTED = {
    "tga/crafted/valid_rgb24_8x8.tga": (OK, ANY),
    "tga/crafted/valid_rgb32_8x8.tga": (OK, ANY),
    "tga/crafted/rgb32_8x8_top_left_origin.tga": (OK, ANY),
    "tga/crafted/rgb24_8x8_id_field_5.tga": (OK, ANY),
    "tga/crafted/rgb24_8x8_rle_type10.tga": (OK, ANY),
    "tga/crafted/rgb32_8x8_truncated_half.tga": (SHORT, ANY),
    "tga/crafted/header_only_declares_2048x2048x32.tga": (SHORT, ANY),
    "tga/crafted/header_10_bytes.tga": (SHORT, ANY),
    "tga/crafted/colormapped_type1_8bit_8x8.tga": (DEPTH, ANY),
    "tga/crafted/grey_type3_8bit_8x8.tga": (DEPTH, ANY),
    "tga/crafted/rgb16_8x8.tga": (DEPTH, ANY),
    # texmill-cli takes pictures of any sides up to 2048.
    "tga/crafted/width_4096.tga": (TOO_BIG, ANY),
    "tga/crafted/width_100_not_power_of_two.tga": (OK, ANY),
    "tga/crafted/source_rgb32_10x8_for_nvcompress_bc3_10x8_dds.tga": (OK, ANY),
    "bmp/crafted/valid_rgb24_8x8.bmp": (OK, ANY),
    "bmp/crafted/valid_mask_pal8_8x8.bmp": (ANY, OK),
    "bmp/crafted/valid_mask_grey8_8x8.bmp": (ANY, OK),
    "bmp/crafted/mask_rgb24_16x8_size_mismatch.bmp": (ANY, MISMATCH),
    "bmp/crafted/rgb32_8x8_refused_as_image.bmp": (REFUSED, OK),
    # A picture's rows may be stored top-down; the window's import refuses them.
    "bmp/crafted/rgb24_8x8_top_down_negative_height.bmp": (OK, ANY),
    "bmp/crafted/rgb24_8x8_truncated_half.bmp": (SHORT, SHORT),
    "bmp/crafted/pixel_offset_beyond_file.bmp": (SHORT, SHORT),
    "bmp/crafted/width_field_65544.bmp": (REFUSED, REFUSED),
    "bmp/crafted/bitcount_280_low_byte_24.bmp": (REFUSED, REFUSED),
    "bmp/crafted/header_20_bytes.bmp": (SHORT, SHORT),
}
# Masks whose promise is about an image of other sides than their own.
MASK_BASE = {"bmp/crafted/mask_rgb24_16x8_size_mismatch.bmp": (8, 8)}


def import_outcome(run, source, out, expected, want):
    """(cell, problems) of one corpus import; `want` is Pillow's picture of
    what the import must give, or None when Pillow has no reading."""
    problems = [problem_with_run(run, source, out)]
    text = cli_cell(run)
    label, words = expected
    if run.status == 0:
        if label.startswith("refuse"):
            problems.append("read a file that must be refused")
        if want is None:
            text = "read, no ref"
            if expected == OK:
                problems.append("Pillow has no reading to compare with")
        else:
            truth, bad = read_rgba(out, want.size)
            bad = bad or difference(truth, want, "texmill-cli against Pillow")
            problems.append(bad)
            text = f"read {want.width}x{want.height} " + ("DIFFERS" if bad else "= Pillow")
    elif run.status == 1:
        if expected == OK:
            problems.append("refused a file that must be read")
        elif words and words not in run.stderr.split(f"{source}: ", 1)[-1]:
            problems.append(f"the refusal should say \"{words}\": {run.stderr.strip()}")
    return text, problems


def corpus(work):
    table = Table("The TGA and BMP corpus through texmill-cli (reference: Pillow's reading)",
                  ["file", "expected", "as image", "mask on", "as mask"], key_columns=1)
    root = Path(args.corpus)
    files = sorted(p for folder in ("tga", "bmp") for p in (root / folder).rglob("*")
                   if p.suffix.lower() in (".tga", ".bmp"))
    bases = {}
    for path in files:
        name = path.relative_to(root).as_posix()
        image_expected, mask_expected = CRAFTED.get(name, (ANY, ANY))
        reference = pillow_read(path)
        out = work / (name.replace("/", "_") + ".rgba")
        run = cli(path, out)
        want = None
        if reference is not None:
            want = reference.convert("RGBA") if path.suffix == ".tga" and \
                "A" in reference.getbands() else opaque(reference)
        image_cell, problems = import_outcome(run, path, out, image_expected, want)
        mask_cell = mask_size = "-"
        if path.suffix == ".bmp":
            # A mask only reaches the bitmap loader on an image of its own
            # sides; an unusable size is tried against 8 x 8.
            declared = bmp_declared_size(path)
            mask_size = MASK_BASE.get(name) or (
                declared if declared and set(declared) <= IMPORT_SIDES else (8, 8))
            if mask_size not in bases:
                bases[mask_size] = work / f"base-{mask_size[0]}x{mask_size[1]}.png"
                gradient(*mask_size, False).save(bases[mask_size])
            out = work / (name.replace("/", "_") + ".mask.rgba")
            run = cli(bases[mask_size], out, "--mask", path)
            base = Image.open(bases[mask_size])
            mask_want = mask_alpha(base, reference) if reference is not None and \
                reference.size == mask_size else None
            mask_cell, mask_problems = import_outcome(run, path, out, mask_expected, mask_want)
            problems += [p and f"as mask: {p}" for p in mask_problems]
            mask_size = f"{mask_size[0]}x{mask_size[1]}"
        expected = image_expected[0] + (f" / {mask_expected[0]}" if path.suffix == ".bmp" else "")
        table.add([name, expected, image_cell, mask_size, mask_cell], problems)
    return table.show()


# --- photographs of every kind ---------------------------------------------

def photo(w, h):
    """Something like a photograph: smooth shapes, texture and noise."""
    red = Image.effect_mandelbrot((w, h), (-2.0, -1.25, 0.75, 1.25), 64)
    green = Image.linear_gradient("L").resize((w, h))
    blue = Image.effect_noise((w, h), 48)
    return Image.merge("RGB", (red, green, blue)).filter(ImageFilter.GaussianBlur(0.7))


def with_alpha(picture):
    result = picture.convert("RGBA")
    result.putalpha(Image.radial_gradient("L").resize(picture.size))
    return result


def largest_difference(got, want, mode="RGBA"):
    extrema = ImageChops.difference(got.convert(mode), want.convert(mode)).getextrema()
    return max(high for _, high in extrema)


def jpeg_with_orientation(picture, orientation):
    def save(path):
        exif = Image.Exif()
        exif[0x0112] = orientation
        picture.save(path, quality=90, exif=exif)
    return save


def sixteen_bit(picture):
    """ImageMagick writes the 16-bit PNGs Pillow cannot."""
    def save(path):
        source = path.with_suffix(".source.png")
        picture.save(source)
        magick(source, "-depth", "16", f"PNG{'64' if picture.mode == 'RGBA' else '48'}:{path}")
    return save


def grey16(path):
    picture = Image.linear_gradient("L").resize((40, 30)).point(lambda v: v * 257)
    picture.convert("I").save(path)


def gif_two_frames(path):
    first = photo(48, 32).quantize(64)
    second = Image.new("RGB", (48, 32), (255, 0, 0)).quantize(4)
    first.save(path, save_all=True, append_images=[second], duration=100)


def palette_with_transparency(path):
    picture = photo(40, 24).quantize(32)
    picture.info["transparency"] = 3
    picture.save(path, transparency=3)


def faint_tiff(path):
    """Colours under alpha from 1 to 8, where premultiplying loses them."""
    picture = photo(32, 16).convert("RGBA")
    picture.putalpha(Image.linear_gradient("L").resize((32, 16)).point(lambda v: 1 + v // 32))
    picture.save(path)


def magick_tiff(picture):
    """ImageMagick's TIFF, big-endian, of unassociated alpha."""
    def save(path):
        source = path.with_suffix(".source.png")
        picture.save(source)
        magick(source, "-endian", "MSB", "-define", "tiff:alpha=unassociated", path)
    return save


def sixteen_bit_rounding(work, table):
    """16-bit samples come to 8 bits rounded to nearest, value / 257, as
    ImageMagick (ScaleQuantumToChar) and Qt round them; Pillow truncates,
    so the reference here is the rule itself, over values at every edge."""
    values = [0, 127, 128, 129, 255, 256, 383, 384, 385, 32767, 32768, 32896, 65407, 65408,
              65534, 65535]
    raw = b"".join(struct.pack(">4H", v, 65535 - v, (v * 7) % 65536, max(v, 300))
                   for v in values)
    source = work / "sixteen.rgba16"
    source.write_bytes(raw)
    want = bytes(int(v / 257 + 0.5) for v in struct.unpack(f">{4 * len(values)}H", raw))
    for label, name, options in (
            ("TIFF 16-bit RGBA by ImageMagick", "sixteen.tif",
             ["-define", "tiff:alpha=unassociated"]),
            ("PNG 16-bit RGBA by ImageMagick", "sixteen.png", [])):
        path = work / name
        magick("-size", f"{len(values)}x1", "-depth", "16", "-endian", "MSB", f"rgba:{source}",
               *options, path)
        out = path.with_suffix(".rgba")
        run = cli(path, out)
        problems = [problem_with_run(run, path, out)]
        text = cli_cell(run)
        if run.status == 0:
            got = out.read_bytes()
            wrong = [(i // 4, got[i], want[i]) for i in range(len(want))
                     if i >= len(got) or got[i] != want[i]]
            text = f"{len(wrong)} samples off the rule"
            problems.append(f"(pixel, got, want): {wrong[:4]}" if wrong else None)
        table.add([label, name, "value / 257 rounded", text], problems)


def pillow_reference(path):
    """Pillow's reading as RGBA, turned by EXIF, first frame, 16-bit grey
    taken to 8 bits as every 8-bit reader does."""
    with Image.open(path) as picture:
        picture.seek(0)
        picture = ImageOps.exif_transpose(picture)
        if picture.mode in ("I", "I;16", "I;16B"):
            picture = picture.point(lambda v: v / 256).convert("L")
        return picture.convert("RGBA")


def bomb(path, gigabytes):
    """An 8 x 8 PNG whose image data inflates to `gigabytes` GB: one block
    of a megabyte of zeros, compressed once and repeated (after a sync flush
    each block ends on a byte and refers only to zeros)."""
    import struct
    import zlib
    squeeze = zlib.compressobj(9)
    megabyte = bytes(1 << 20)
    head = squeeze.compress(megabyte) + squeeze.flush(zlib.Z_SYNC_FLUSH)
    body = squeeze.compress(megabyte) + squeeze.flush(zlib.Z_SYNC_FLUSH)
    data = head + body * (gigabytes * 1024 - 1) + squeeze.flush()

    def chunk(kind, payload):
        return struct.pack(">I", len(payload)) + kind + payload + \
            struct.pack(">I", zlib.crc32(kind + payload))
    ihdr = struct.pack(">IIBBBBB", 8, 8, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", data) +
                     chunk(b"IEND", b""))


def pictures(work):
    table = Table("Photographs through texmill-cli (reference: Pillow's reading)",
                  ["picture", "file", "allowed", "texmill-cli"])
    base = photo(96, 64)
    cases = [(f"JPEG orientation {o}", "jpg", 2, jpeg_with_orientation(base, o))
             for o in range(1, 9)]
    cases += [
        ("PNG RGB", "png", 0, lambda p: base.save(p)),
        ("PNG RGBA", "png", 0, lambda p: with_alpha(base).save(p)),
        ("PNG grey", "png", 0, lambda p: base.convert("L").save(p)),
        ("PNG grey+alpha", "png", 0, lambda p: with_alpha(base).convert("LA").save(p)),
        ("PNG palette+transparency", "png", 0, palette_with_transparency),
        ("PNG 16-bit RGB", "png", 1, sixteen_bit(base)),
        ("PNG 16-bit RGBA", "png", 1, sixteen_bit(with_alpha(base))),
        ("PNG 16-bit grey", "png", 1, grey16),
        ("WebP lossless RGBA", "webp", 0, lambda p: with_alpha(base).save(p, lossless=True)),
        ("WebP lossy", "webp", 2, lambda p: base.save(p, quality=80)),
        ("TIFF RGB", "tif", 0, lambda p: base.save(p)),
        # Unassociated alpha, as both write it: the colours come through as
        # stored, down to alpha 1, where multiplying by alpha would lose them.
        ("TIFF RGBA LZW", "tiff", 0, lambda p: with_alpha(base).save(p, compression="tiff_lzw")),
        ("TIFF RGBA faint", "tif", 0, faint_tiff),
        ("TIFF RGBA big-endian by ImageMagick", "tif", 0, magick_tiff(with_alpha(base))),
        ("GIF first frame", "gif", 0, gif_two_frames),
    ]
    for label, extension, allowed, save in cases:
        name = label.split(" (")[0].replace(" ", "-").replace("+", "-")
        path = work / (name + "." + extension)
        save(path)
        want = pillow_reference(path)
        out = path.with_suffix(".rgba")
        run = cli(path, out)
        problems = [problem_with_run(run, path, out)]
        text = cli_cell(run)
        if run.status == 0:
            got, bad = read_rgba(out, want.size)
            if not bad:
                worst = largest_difference(got, want)
                text = f"largest difference {worst}"
                if worst > allowed:
                    bad = f"differs from Pillow by up to {worst}, {allowed} allowed"
            problems.append(bad)
        else:
            problems.append("refused a picture it should read")
        table.add([label, path.name, allowed, text], problems)

    sixteen_bit_rounding(work, table)

    # A resized photograph beside Pillow's Lanczos, colours weighed by alpha
    # on both sides.
    large = photo(1000, 700)
    for label, source in (("opaque", large), ("with alpha", with_alpha(large))):
        path = work / f"resize-{label.replace(' ', '-')}.png"
        source.save(path)
        out = path.with_suffix(".rgba")
        run = cli(path, out, "--resize", "512x256")
        problems = [problem_with_run(run, path, out)]
        text = cli_cell(run)
        if run.status == 0:
            got, bad = read_rgba(out, (512, 256))
            if not bad:
                want = source.convert("RGBA").resize((512, 256), Image.LANCZOS)
                weighed = [picture.convert("RGBa") for picture in (got, want)]
                difference_image = ImageChops.difference(*weighed)
                worst = max(high for _, high in difference_image.getextrema())
                mean = max(ImageStat.Stat(difference_image).mean)
                text = f"mean {mean:.3f}, largest {worst}"
                if mean > 0.25 or worst > 4:
                    bad = f"far from Pillow's Lanczos: {text} (0.25 and 4 allowed)"
            problems.append(bad)
        table.add([f"--resize 1000x700 {label}", path.name, "mean 0.25, max 4", text], problems)

    # A red cut-out on transparent green keeps red edges.
    cut = Image.new("RGBA", (200, 200), (0, 255, 0, 0))
    disc = Image.new("L", (200, 200), 0)
    disc.paste(255, (40, 40, 160, 160), mask=Image.radial_gradient("L").resize((120, 120))
               .point(lambda v: 255 if v < 128 else 0))
    cut.paste((255, 0, 0, 255), mask=disc)
    path = work / "cut-out.png"
    cut.save(path)
    out = path.with_suffix(".rgba")
    run = cli(path, out, "--resize", "64x64")
    problems = [problem_with_run(run, path, out)]
    text = cli_cell(run)
    if run.status == 0:
        got, bad = read_rgba(out, (64, 64))
        if not bad:
            seen = [p for p in got.getdata() if p[3] > 0]
            green = [p for p in seen if p[1] > 0 or p[0] < 250]
            soft = sum(1 for p in seen if p[3] < 255)
            text = f"{len(seen)} pixels show, {soft} soft, {len(green)} not red"
            if green:
                bad = f"green bleeds into the edge: {green[:3]}"
        problems.append(bad)
    table.add(["red cut-out on transparent green", path.name, "no green", text], problems)

    # A decompression bomb is refused, not inflated.
    path = work / "bomb.png"
    bomb(path, 8)
    out = path.with_suffix(".rgba")
    run = cli(path, out)
    problems = [problem_with_run(run, path, out)]
    if run.status != 1 or "exhaust memory" not in run.stderr:
        problems.append(f"must be refused as a bomb: {run.stderr.strip()[:100]}")
    table.add(["PNG 8x8 inflating to 8 GB", path.name, "refused", cli_cell(run)], problems)
    return table.show()


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("direction", choices=("ours", "theirs", "corpus", "pictures"))
    parser.add_argument("cli")
    parser.add_argument("work")
    parser.add_argument("corpus", nargs="?")
    parser.add_argument("--convert", default="/usr/bin/convert")
    args = parser.parse_args()
    if args.direction == "corpus" and not args.corpus:
        parser.error("corpus needs the corpus folder")
    require_tools()
    work = Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if not os.access(args.cli, os.X_OK):
        print(f"FAIL: texmill-cli is not built at {args.cli}")
        return 1
    passed = {"ours": ours, "theirs": theirs, "corpus": corpus,
              "pictures": pictures}[args.direction](work)
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
