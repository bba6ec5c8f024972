#!/usr/bin/python3
"""The PTX plug-in inside the real GIMP 2.10, headless, against texmill-cli.

    gimp_plugin.py open   --gimp GIMP --plug-ins DIR --cli CLI --corpus DIR WORK
    gimp_plugin.py export --gimp GIMP --plug-ins DIR --cli CLI WORK

Each group starts GIMP once (`gimp -i -b CASE -b CASE ... -b (gimp-quit 0)`)
with a private home whose gimprc adds DIR, the build's plug-ins folder, to
the plug-in-path, so the installed GIMP runs the plug-in just built. Every
case is one batch command that first prints a marker (gimp-message goes to
stderr in batch mode, in order with GIMP's errors), so what GIMP said is
cut into one section per case; a refused file must not stop the batch, and
the case after it must still run.

open:   every PTX file of the corpus, by GIMP's own Open (the extension and
        the magic find the plug-in), saved as PNG, equals texmill-cli's
        convert to PNG, or is refused with texmill-cli's message; the
        expected outcome of each file is the table below, from the corpus
        README, and texmill-cli must agree with it too. Files with levels
        also open with every level as a layer (each equal to convert
        --all-levels) and in the standard block reading (equal to Pillow's
        decoding of the same blocks); the facts parasite matches info.
export: pictures exported from GIMP through the plug-in: uncompressed
        equals texmill-cli's uncompressed PTX byte for byte; DXT1 and DXT5
        pass `check` and `compare` within the compressor's figures; a PTX of
        texmill-cli's opened and exported again (fade from the file, levels
        made, or levels from the layers) comes back byte for byte; sides a
        PTX cannot hold and a missing file fade are refused with the
        message, and the file at the target stays as it was.

Every case is a row printed with its verdict; the exit status is 1 when one
fails or a tool is missing, so nothing is skipped quietly.
"""

import argparse
import json
import os
import random
import shutil
import subprocess
import sys
from pathlib import Path

Image = None  # Pillow, see require_tools()

# Files of the corpus the reader refuses; every other file opens.
REFUSED = {
    "edge/lzss_single_00_byte.ptx",
    "edge/lzss_dangling_half_reference.ptx",
    "bad/header_10_bytes.ptx",
    "bad/header_23_bytes.ptx",
    "bad/zero_width.ptx",
    "bad/zero_height.ptx",
    "bad/zero_by_zero_dxt.ptx",
    "bad/width_2049.ptx",
    "bad/width_65535_height_65535.ptx",
    "bad/dxt5_payload_truncated.ptx",
    "bad/uncompressed_rows_truncated.ptx",
    "bad/packed_size_negative.ptx",
    "bad/packed_size_int_min.ptx",
    "bad/packed_size_over_16MiB.ptx",
    "bad/packed_size_beyond_file.ptx",
    "bad/packed_unpacks_short.ptx",
    "bad/type2_not_ptx.ptx",
    "bad/depth16_not_ptx.ptx",
    "bad/uncompressed_with_DXT5_at_84.ptx",
    "bad/dxt1_side_below_4_2x2.ptx",
}

# GIMP's start with a fresh home queries every plug-in; a whole group takes
# well under a minute, so this means GIMP is stuck.
GIMP_LIMIT = 600
CALL_LIMIT = 60

# The export procedure's arguments after the file names (see file-ptx.c).
UNCOMPRESSED, DXT1, DXT5 = 0, 1, 2
NORMAL, FAST, BEST = 0, 1, 2
LEVELS_MADE, LEVELS_FROM_LAYERS = 0, 1
FADE_MEASURED, FADE_FROM_FILE, FADE_TYPED = 0, 1, 2

failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def require_tools(args):
    global Image
    missing = []
    try:
        from PIL import Image  # noqa: F811
    except ImportError:
        missing.append("Pillow is missing: install it with 'apt-get install python3-pil'")
    if not shutil.which(args.gimp):
        missing.append(f"GIMP is missing ({args.gimp}): install it with 'apt-get install gimp'")
    if not (Path(args.plug_ins) / "file-ptx" / "file-ptx").is_file():
        missing.append(f"the plug-in was not built: no {args.plug_ins}/file-ptx/file-ptx")
    for line in missing:
        print("FAIL:", line)
    if missing:
        sys.exit(1)


# --- GIMP ------------------------------------------------------------------

def scheme(text):
    """A Scheme string literal."""
    return '"' + str(text).replace("\\", "\\\\").replace('"', '\\"') + '"'


# Definitions do not outlive a batch command, so each command carries those
# it uses. A PNG keeps the colour of transparent pixels (the last 1).
PRELUDE = """
(define (save-png image drawable path)
  (file-png-save2 RUN-NONINTERACTIVE image drawable path path 0 9 0 0 0 0 0 0 1))
(define (save-text path text)
  (let ((port (open-output-file path))) (display text port) (close-output-port port)))
(define (first-layer image) (aref (cadr (gimp-image-get-layers image)) 0))
"""


class Gimp:
    """One GIMP start for a list of cases, each (name, Scheme expression)."""

    def __init__(self, args, work):
        self.args = args
        self.home = work / "home"
        shutil.rmtree(self.home, ignore_errors=True)
        config = self.home / ".config" / "GIMP" / "2.10"
        # GIMP complains at exit about the writable data folders it lacks.
        for folder in ("brushes", "dynamics", "gradients", "palettes", "patterns", "tool-presets"):
            (config / folder).mkdir(parents=True)
        plug_ins = Path(args.plug_ins).resolve()
        (config / "gimprc").write_text(
            f'(plug-in-path "${{gimp_plug_in_dir}}/plug-ins:{plug_ins}")\n')

    def run(self, cases):
        command = [self.args.gimp, "-i", "-d", "-f"]
        for name, expression in cases:
            command += ["-b", f'(begin {PRELUDE} (gimp-message {scheme("CASE " + name)}) '
                              f'{expression})']
        command += ["-b", f'(begin (gimp-message "CASE end") (gimp-quit 0))']
        environment = dict(os.environ, HOME=str(self.home),
                           XDG_CONFIG_HOME=str(self.home / ".config"),
                           XDG_CACHE_HOME=str(self.home / ".cache"),
                           XDG_DATA_HOME=str(self.home / ".local" / "share"))
        environment.pop("DISPLAY", None)
        result = subprocess.run(command, env=environment, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=GIMP_LIMIT)
        said = result.stderr.decode(errors="replace")
        (self.home.parent / "gimp.log").write_text(said)
        sections = {}
        marker = "script-fu-Warning: CASE "
        for part in said.split(marker)[1:]:
            name, _, text = part.partition("\n")
            sections[name] = text
        check(result.returncode == 0, f"GIMP exits with status 0 (got {result.returncode})")
        ran = all(name in sections for name, _ in cases) and "end" in sections
        if not check(ran, f"GIMP ran all {len(cases)} cases, those after a refusal included"):
            print(said[-3000:])
        return sections


# --- texmill-cli and pictures ----------------------------------------------

def cli(args, *arguments):
    return subprocess.run([args.cli, *map(str, arguments)], capture_output=True,
                          timeout=CALL_LIMIT, text=True)


def refusal_text(result, path):
    """texmill-cli's message for a refused file, as the library words it:
    the first line of its complaint, less the file name it starts with."""
    line = result.stderr.strip().splitlines()[0] if result.stderr.strip() else ""
    return line.removeprefix(f"{path}: ")


def pixels(path):
    with Image.open(path) as picture:
        return picture.size, picture.convert("RGBA").tobytes()


def same_pixels(a, b):
    return Path(a).is_file() and Path(b).is_file() and pixels(a) == pixels(b)


def info_json(args, path):
    result = cli(args, "info", "--json", path)
    return json.loads(result.stdout) if result.returncode == 0 else None


def corpus_files(corpus):
    root = Path(corpus) / "ptx"
    return sorted(path.relative_to(root).as_posix() for path in root.rglob("*.ptx"))


# --- open ------------------------------------------------------------------

def open_group(args, work):
    root = Path(args.corpus) / "ptx"
    files = corpus_files(args.corpus)
    check(len(files) >= 30 and REFUSED <= set(files),
          f"the corpus holds the {len(files)} PTX files the table names")
    cases, expected = [], {}
    for index, name in enumerate(files):
        source = root / name
        reference = work / f"{index:02d}_cli.png"
        converted = cli(args, "convert", source, reference)
        refused = name in REFUSED
        check((converted.returncode != 0) == refused,
              f"{name}: texmill-cli {'refuses' if refused else 'opens'} it, as the table says")
        info = None if refused else info_json(args, source)
        expected[name] = (index, refused, refusal_text(converted, source), info)
        out = work / f"{index:02d}_gimp"
        # GIMP's Open, as a user's: the plug-in is found by name and magic.
        cases.append((f"{name} level 0", f"""
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE {scheme(source)} {scheme(name)}))))
            (save-png image (first-layer image) {scheme(f"{out}.png")})
            (save-text {scheme(f"{out}.facts")}
                       (caddr (car (gimp-image-get-parasite image "texmill-ptx"))))
            (gimp-image-delete image))"""))
        if not refused and info["mipLevels"] > 1 and name.startswith("valid/"):
            cases.append((f"{name} all levels", all_levels_case(source, out)))
        if not refused and name.startswith("valid/") and "DXT" in info["compression"]:
            cases.append((f"{name} standard reading", f"""
              (let* ((image (car (file-ptx-load RUN-NONINTERACTIVE {scheme(source)} {scheme(name)}
                                                0 1))))
                (save-png image (first-layer image) {scheme(f"{out}_standard.png")})
                (gimp-image-delete image))"""))
    cases += routing_cases(args, work, root)
    said = Gimp(args, work).run(cases)
    check_routing(work)

    readings_differ = False
    for name, (index, refused, message, info) in expected.items():
        text = said.get(f"{name} level 0", "")
        out = work / f"{index:02d}_gimp"
        if refused:
            check(message and message in text and not Path(f"{out}.png").exists(),
                  f"{name}: GIMP shows the refusal \"{message}\"")
            continue
        check(same_pixels(f"{out}.png", work / f"{index:02d}_cli.png"),
              f"{name}: GIMP's PNG equals texmill-cli convert's")
        check_facts(Path(f"{out}.facts"), info, name)
        if f"{name} all levels" in said:
            check_all_levels(args, work, root / name, out, name)
        if f"{name} standard reading" in said:
            check_standard_reading(args, work, root / name, out, name)
            readings_differ |= not same_pixels(f"{out}_standard.png", f"{out}.png")
    check(readings_differ, "the reading argument reaches the library: the standard reading of "
          "some DXT file differs from Texmill's")


def routing_cases(args, work, root):
    """GIMP finds the plug-in by the PTX magic under any name, and leaves a
    DDS file named .ptx to its own DDS loader."""
    disguised_ptx = work / "texture.bin"
    shutil.copyfile(root / "valid/u32_16x8_3lv_fade10-20-30.ptx", disguised_ptx)
    cli(args, "convert", disguised_ptx, work / "texture_cli.png")
    disguised_dds = work / "blocks.dds"
    cli(args, "convert", root / "valid/dxt5_16x16_3lv.ptx", disguised_dds)
    disguised_dds = disguised_dds.rename(work / "blocks_in_a_dds.ptx")
    return [
        ("PTX named .bin", f"""
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE {scheme(disguised_ptx)} "t"))))
            (save-png image (first-layer image) {scheme(work / "texture_gimp.png")})
            (gimp-image-delete image))"""),
        ("DDS named .ptx", f"""
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE {scheme(disguised_dds)} "d"))))
            (save-text {scheme(work / "dds_parasites.txt")}
                       (cadr (gimp-image-get-parasite-list image)))
            (gimp-image-delete image))"""),
    ]


def check_routing(work):
    check(same_pixels(work / "texture_gimp.png", work / "texture_cli.png"),
          "a PTX file named .bin opens by the magic, equal to texmill-cli's reading")
    parasites = work / "dds_parasites.txt"
    check(parasites.is_file() and "texmill-ptx" not in parasites.read_text(),
          "a DDS file named .ptx opens in GIMP's own DDS loader, not the plug-in")


def all_levels_case(source, out):
    return f"""
      (let* ((image (car (file-ptx-load RUN-NONINTERACTIVE {scheme(source)} "all" 1 0)))
             (layers (cadr (gimp-image-get-layers image)))
             (count (car (gimp-image-get-layers image))))
        (let loop ((i 0))
          (when (< i count)
            (save-png image (aref layers i)
                      (string-append {scheme(out)} "_level" (number->string i) ".png"))
            (loop (+ i 1))))
        (gimp-image-delete image))"""


def check_facts(path, info, name):
    text = path.read_text().rstrip("\0") if path.is_file() else ""
    fade = info.get("writtenFade")
    wanted = f"format={info['compression']}\nlevels={info['mipLevels']}\n"
    if fade:
        wanted += "fade={},{},{}\n".format(*fade)
    check(text == wanted, f"{name}: the facts parasite reads {wanted!r} (got {text!r})")


def check_all_levels(args, work, source, out, name):
    reference = work / f"{out.name}_cli.png"
    cli(args, "convert", "--all-levels", source, reference)
    count = len(list(work.glob(f"{out.name}_cli_*.png")))
    layers = [Path(f"{out}_level{i}.png") for i in range(count)]
    check(all(same_pixels(layer, work / f"{out.name}_cli_{i}.png")
              for i, layer in enumerate(layers)) and
          not Path(f"{out}_level{count}.png").exists(),
          f"{name}: all {count} levels open as layers, largest on top, each equal to "
          "convert --all-levels")


def check_standard_reading(args, work, source, out, name):
    """The same blocks copied into a DDS and decoded by Pillow, whose DXT
    decoder uses the standard arithmetic."""
    dds = work / f"{out.name}_blocks.dds"
    copied = cli(args, "convert", source, dds)
    if not check(copied.returncode == 0, f"{name}: texmill-cli copies its blocks into a DDS"):
        return
    with Image.open(dds) as picture:
        theirs = picture.size, picture.convert("RGBA").tobytes()
    standard = Path(f"{out}_standard.png")
    check(standard.is_file() and pixels(standard) == theirs,
          f"{name}: the standard reading equals Pillow's decoding of the blocks")


# --- export ----------------------------------------------------------------

def make_pictures(work):
    """A 64 x 64 picture with alpha (smooth colours, a soft round alpha, some
    noise so the compressor has work), the same without alpha and in grey,
    and one whose sides a PTX cannot hold."""
    randomness = random.Random(7)
    size = 64
    picture = Image.new("RGBA", (size, size))
    picture.putdata([(4 * x, 4 * y, 2 * (x + y),
                      max(0, 255 - int(((x - 32) ** 2 + (y - 32) ** 2) ** 0.5 * 8)))
                     for y in range(size) for x in range(size)])
    noise = [(r + randomness.randrange(-4, 5), g, b, a) for r, g, b, a in picture.getdata()]
    picture.putdata([(min(255, max(0, r)), g, b, a) for r, g, b, a in noise])
    paths = {"alpha": work / "picture.png", "opaque": work / "opaque.png",
             "grey": work / "grey.png", "odd": work / "odd_sides.png"}
    picture.save(paths["alpha"])
    picture.convert("RGB").save(paths["opaque"])
    picture.convert("LA").save(paths["grey"])
    Image.new("RGB", (100, 60), (40, 80, 120)).save(paths["odd"])
    return paths


def export_call(source, target, encoding=UNCOMPRESSED, quality=NORMAL, levels=LEVELS_MADE,
                mips=0, fade=FADE_MEASURED, colour=(0, 0, 0), load="gimp-file-load",
                all_levels=None):
    opening = (f"(file-ptx-load RUN-NONINTERACTIVE {scheme(source)} \"in\" {all_levels} 0)"
               if all_levels is not None else
               f"(gimp-file-load RUN-NONINTERACTIVE {scheme(source)} {scheme(source)})")
    return f"""
      (let* ((image (car {opening})))
        (file-ptx-export RUN-NONINTERACTIVE image (first-layer image) {scheme(target)}
                         {scheme(target)} {encoding} {quality} {levels} {mips} {fade}
                         {colour[0]} {colour[1]} {colour[2]})
        (gimp-image-delete image))"""


def compare(args, a, b):
    result = cli(args, "compare", "--json", a, b)
    return json.loads(result.stdout) if result.returncode == 0 else None


def export_group(args, work):
    pictures = make_pictures(work)
    out = {name: work / f"gimp_{name}.ptx" for name in (
        "uncompressed", "grey", "file_save", "dxt5", "dxt5_best", "dxt1", "typed", "one_level",
        "again_made", "again_layers", "odd", "no_file_fade", "off_chain", "red_300")}
    # What the target held before a refused export, to see it kept.
    for name in ("odd", "no_file_fade", "off_chain", "red_300"):
        out[name].write_bytes(b"the user's file\n")
    made_by_cli = work / "cli_fade.ptx"
    cli(args, "convert", pictures["alpha"], made_by_cli, "--uncompressed", "--fade", "12,34,56")

    cases = [
        ("uncompressed", export_call(pictures["alpha"], out["uncompressed"])),
        ("grey", export_call(pictures["grey"], out["grey"])),
        # GIMP's generic save passes the file names alone: the other
        # arguments are 0, the defaults.
        ("gimp-file-save", f"""
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE {scheme(pictures["alpha"])} "p"))))
            (gimp-file-save RUN-NONINTERACTIVE image (first-layer image)
                            {scheme(out["file_save"])} {scheme(out["file_save"])})
            (gimp-image-delete image))"""),
        ("dxt5", export_call(pictures["alpha"], out["dxt5"], DXT5)),
        ("dxt5 best", export_call(pictures["alpha"], out["dxt5_best"], DXT5, BEST)),
        ("dxt1", export_call(pictures["opaque"], out["dxt1"], DXT1)),
        ("typed fade", export_call(pictures["alpha"], out["typed"], fade=FADE_TYPED,
                                   colour=(200, 100, 50))),
        ("one level", export_call(pictures["alpha"], out["one_level"], mips=1)),
        ("odd sides", export_call(pictures["odd"], out["odd"])),
        ("no file fade", export_call(pictures["alpha"], out["no_file_fade"],
                                     fade=FADE_FROM_FILE)),
        ("red 300", export_call(pictures["alpha"], out["red_300"], fade=FADE_TYPED,
                                colour=(300, 0, 0))),
        ("layers off the chain", f"""
          (let* ((image (car (gimp-file-load RUN-NONINTERACTIVE {scheme(pictures["alpha"])} "p")))
                 (small (car (gimp-layer-new image 16 16 RGBA-IMAGE "small" 100
                                             LAYER-MODE-NORMAL))))
            (gimp-image-insert-layer image small 0 1)
            (file-ptx-export RUN-NONINTERACTIVE image small {scheme(out["off_chain"])} "o"
                             0 0 {LEVELS_FROM_LAYERS} 0 0 0 0 0)
            (gimp-image-delete image))"""),
        ("again, levels made", export_call(made_by_cli, out["again_made"], fade=FADE_FROM_FILE)),
        ("again, levels from layers", export_call(made_by_cli, out["again_layers"],
                                                  levels=LEVELS_FROM_LAYERS,
                                                  fade=FADE_FROM_FILE, all_levels=1)),
    ]
    said = Gimp(args, work).run(cases)

    for name, picture in (("uncompressed", "alpha"), ("grey", "grey"), ("file_save", "alpha")):
        reference = work / f"cli_{name}.ptx"
        cli(args, "convert", pictures[picture], reference, "--uncompressed")
        check(out[name].is_file() and out[name].read_bytes() == reference.read_bytes(),
              f"{name}: uncompressed export of the {picture} picture equals texmill-cli convert "
              "--uncompressed byte for byte")

    check_compressed(args, work, pictures, out)

    typed = info_json(args, out["typed"]) if out["typed"].is_file() else None
    check(typed is not None and typed.get("writtenFade") == [200, 100, 50],
          f"a typed fade colour is written: {typed and typed.get('writtenFade')}")
    one = info_json(args, out["one_level"]) if out["one_level"].is_file() else None
    check(one is not None and one["mipLevels"] == 1,
          f"mip-levels 1 writes level 0 alone: {one and one['mipLevels']}")

    for name in ("again_made", "again_layers"):
        check(out[name].is_file() and out[name].read_bytes() == made_by_cli.read_bytes(),
              f"texmill-cli's PTX opened and exported again ({name.replace('_', ' ')}) "
              "is byte-identical")

    odd = cli(args, "convert", pictures["odd"], work / "cli_odd.ptx", "--uncompressed")
    message = refusal_text(odd, pictures["odd"])
    check(odd.returncode != 0 and message and message in said.get("odd sides", ""),
          f"sides a PTX cannot hold are refused in GIMP with \"{message}\"")
    check(out["odd"].read_bytes() == b"the user's file\n",
          "the refused export leaves the file at its name as it was")
    check("not opened from a PTX file with a fade colour" in said.get("no file fade", "") and
          out["no_file_fade"].read_bytes() == b"the user's file\n",
          "the file's fade colour asked of a picture that has none is refused, the file kept")
    check("The argument fade-red is 300; it takes 0 to 255" in said.get("red 300", "") and
          out["red_300"].read_bytes() == b"the user's file\n",
          "an argument out of its range is refused with its name and range, the file kept")
    off_chain = said.get("layers off the chain", "")
    check("16 × 16" in off_chain and "32 × 32" in off_chain and
          out["off_chain"].read_bytes() == b"the user's file\n",
          "a second layer of 16 × 16 under a 64 × 64 one is refused as off the chain (32 × 32), "
          "the file kept")


def check_compressed(args, work, pictures, out):
    """DXT output passes check and is what the compressor makes through
    texmill-cli: DXT5 byte for byte, DXT1 (the colour halves of the DXT5
    blocks) with the same RGB PSNR; the PSNR floors are the compressor's
    usual figures for this smooth picture, with a little room."""
    references = {
        "dxt5": ("alpha", ["--compressed"]),
        "dxt5_best": ("alpha", ["--compressed", "--quality", "best"]),
        "dxt1": ("opaque", ["--compressed"]),
    }
    for name, (picture, options) in references.items():
        path = out[name]
        if not check(path.is_file(), f"{name}: GIMP wrote {path.name}"):
            continue
        checked = cli(args, "check", path)
        check(checked.returncode == 0, f"{name}: texmill-cli check passes ({checked.stdout.strip()})")
        reference = work / f"cli_{name}.ptx"
        cli(args, "convert", pictures[picture], reference, *options)
        ours = compare(args, pictures[picture], path)
        theirs = compare(args, pictures[picture], reference)
        if not check(ours is not None and theirs is not None,
                     f"{name}: texmill-cli compares both files with the picture"):
            continue
        psnr, floor = ours["psnr"]["rgb"], 34.0
        check(psnr >= floor, f"{name}: RGB PSNR {psnr:.2f} dB (SSIM {ours['ssim']:.4f}) against "
                             f"the picture, at least {floor}")
        if name.startswith("dxt5"):
            check(path.read_bytes() == reference.read_bytes(),
                  f"{name}: equals texmill-cli convert {' '.join(options)} byte for byte")
        else:
            check(abs(psnr - theirs["psnr"]["rgb"]) < 0.01 and
                  info_json(args, path)["compression"] == "DXT1 compressed",
                  f"{name}: DXT1 blocks with the RGB PSNR of texmill-cli's DXT5 blocks "
                  f"({theirs['psnr']['rgb']:.2f} dB)")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("group", choices=("open", "export"))
    parser.add_argument("work")
    parser.add_argument("--gimp", default="/usr/bin/gimp")
    parser.add_argument("--plug-ins", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--corpus")
    args = parser.parse_args()
    require_tools(args)
    work = Path(args.work).resolve()
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    if args.group == "open":
        open_group(args, work)
    else:
        export_group(args, work)
    print(f"{len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
