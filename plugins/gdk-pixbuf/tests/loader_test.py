#!/usr/bin/python3
"""The gdk-pixbuf loader inside its real host, gdk-pixbuf-thumbnailer, with
texmill-cli as the reference.

    loader_test.py --loader MODULE.so --query-loaders PATH --cli TEXMILL_CLI
                   --corpus CORPUS --mime-types texmill.xml --work WORK

The thumbnailer runs on a private loader cache (gdk-pixbuf-query-loaders
over the built module alone; PNG, which it writes, is built into
gdk-pixbuf) and a private MIME database holding our .ptx type, so nothing
installed on the machine is used or changed. Every PTX and DDS file of the
corpus goes through it at full size: what texmill-cli reads comes out
pixel for pixel as texmill-cli convert writes it, what texmill-cli refuses
ends in a non-zero exit with texmill-cli's message, never a signal.
Thumbnails proper are compared with texmill-cli thumbnail within the
tolerance explained at THUMBNAIL_TOLERANCE. A missing tool fails the run
with the package to install.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import unittest
from pathlib import Path

args = None
Image = None  # Pillow, imported in main()
environment = {}

THUMBNAILER = "/usr/bin/gdk-pixbuf-thumbnailer"
UPDATE_MIME = "/usr/bin/update-mime-database"
CALL_LIMIT = 60

# The two thumbnails scale differently: texmill-cli scales level 0 with
# Qt's smooth (area-averaging) filter on premultiplied pixels; the loader
# decodes the smallest mip level that covers the size, which the writer
# made by averaging 2 x 2 pixels of straight colour, and gdk-pixbuf scales
# the rest of the way with its bilinear filter. At a factor of a power of
# two the results nearly agree (means of 0.1 to 0.3 levels, with single
# pixels apart at alpha edges); at other factors two sound filters disagree
# on a detailed picture: a plain box filter of level 0 itself is 2.1 levels
# from Qt's on the 256 x 256 test picture at 100. Compared on colour
# weighed by alpha (what shows: texmill-cli stores transparent pixels as
# black, ours keep their colour), a thumbnail must stay within a mean of 3
# levels and a PSNR of 32 dB; a wrong level, a shifted or swapped channel
# or straight alpha mixed up with premultiplied is far outside both.
THUMBNAIL_TOLERANCE = {"mean": 3.0, "psnr": 32.0}


# Files GIO's content sniffing gives another type, so gdk-pixbuf never
# hands them to our loader, with what gdk-pixbuf says instead.
REFUSED_BEFORE_US = {
    "ptx/bad/depth16_not_ptx.ptx": "recognize the image file format",
}


def run(command, extra=None):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          timeout=CALL_LIMIT, env=dict(environment, **(extra or {})))


def cli(*arguments):
    return run([args.cli, *arguments], {"QT_QPA_PLATFORM": "offscreen"})


def thumbnail(source, target, size, extra=None):
    return run([THUMBNAILER, "-s", size, source, target], extra)


def full_size(conversion, name):
    """The thumbnail size that leaves texmill-cli's picture at its own
    size (the thumbnailer enlarges as readily as it shrinks); any size for
    a file it refused."""
    if conversion.returncode != 0:
        return 128
    return max(read(work(f"corpus/{name}.cli.png")).size)


def cli_message(result, path):
    line = result.stderr.strip()
    assert line.startswith(f"{path}: "), f"texmill-cli's refusal does not name the file: {line!r}"
    return line[len(f"{path}: "):]


def work(name):
    path = Path(args.work) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    return path


def read(path):
    """The picture at `path`, loaded and its file closed."""
    with Image.open(path) as image:
        image.load()
        return image


def premultiplied(image):
    """The values that show: colour weighed by alpha (texmill-cli's
    thumbnail stores transparent pixels as black, ours keep their colour)."""
    values = []
    for red, green, blue, alpha in image.convert("RGBA").getdata():
        values += [red * alpha / 255, green * alpha / 255, blue * alpha / 255, alpha]
    return values


def differences(first, second):
    return [abs(p - q) for p, q in zip(premultiplied(first), premultiplied(second))]


def prepare():
    """The private loader cache and MIME database, and the environment
    that points the thumbnailer at them."""
    missing = [f"{tool} is missing: apt-get install {package}" for tool, package in (
        (THUMBNAILER, "libgdk-pixbuf2.0-bin"), (args.query_loaders, "libgdk-pixbuf-2.0-0"),
        (UPDATE_MIME, "shared-mime-info")) if not os.access(tool, os.X_OK)]
    if missing:
        sys.exit("FAIL: " + "; ".join(missing))
    shutil.rmtree(args.work, ignore_errors=True)
    cache = work("loaders.cache")
    query = subprocess.run([args.query_loaders, args.loader], capture_output=True, text=True,
                           timeout=CALL_LIMIT, check=True)
    cache.write_text(query.stdout)
    mime = work("share/mime/packages/texmill.xml")
    shutil.copy(args.mime_types, mime)
    subprocess.run([UPDATE_MIME, str(mime.parent.parent)], check=True, timeout=CALL_LIMIT,
                   capture_output=True)
    environment.update(os.environ)
    environment.update({"GDK_PIXBUF_MODULE_FILE": str(cache),
                        "XDG_DATA_HOME": str(work("share")), "XDG_DATA_DIRS": "/usr/share"})
    environment.pop("TEXMILL_READING", None)


class RegistrationTest(unittest.TestCase):
    def test_the_cache_names_our_types_and_signatures(self):
        cache = work("loaders.cache").read_text()
        for words in ('"texmill"', '"image/x-zentra-ptx"', '"application/x-zentra-ptx"',
                      '"image/x-dds"', '"ptx" "dds"', '"DDS " "" 100'):
            self.assertIn(words, cache)


class CorpusTest(unittest.TestCase):
    """Every PTX and DDS file, at full size, against texmill-cli convert."""

    def test_each_file_reads_or_fails_as_texmill_cli(self):
        corpus = Path(args.corpus)
        files = sorted(p for p in corpus.rglob("*") if p.suffix.lower() in (".ptx", ".dds"))
        self.assertGreater(len(files), 50, f"too few corpus files under {corpus}")
        for path in files:
            name = path.relative_to(corpus).as_posix()
            with self.subTest(file=name):
                reference = cli("convert", path, work(f"corpus/{name}.cli.png"))
                ours = thumbnail(path, work(f"corpus/{name}.png"), full_size(reference, name))
                self.assertGreaterEqual(ours.returncode, 0, f"killed by signal {-ours.returncode}")
                if reference.returncode == 0:
                    self.assertEqual(ours.returncode, 0, ours.stderr)
                    expected = read(work(f"corpus/{name}.cli.png"))
                    found = read(work(f"corpus/{name}.png"))
                    self.assertEqual(found.size, expected.size)
                    self.assertEqual("A" in found.getbands(), "A" in expected.getbands())
                    self.assertTrue(found.convert("RGBA").tobytes() == expected.convert(
                        "RGBA").tobytes(), "pixels differ")
                else:
                    self.assertNotEqual(ours.returncode, 0, "texmill-cli refuses it, we did not")
                    self.assertIn(REFUSED_BEFORE_US.get(name, cli_message(reference, path)),
                                  ours.stderr)

    def test_a_text_file_named_ptx_is_not_an_image(self):
        text = work("not-a-texture.ptx")
        text.write_text("This is a note about textures, not one.\n" * 4)
        # Its name gives it our type, so the loader gets it and the
        # library's look at the content refuses it.
        ours = thumbnail(text, work("not-a-texture.png"), 128)
        self.assertGreater(ours.returncode, 0)
        self.assertIn(cli_message(cli("convert", text, work("not-a-texture.cli.png")), text),
                      ours.stderr)
        self.assertFalse(work("not-a-texture.png").exists())


class ThumbnailTest(unittest.TestCase):
    """Thumbnails proper: a smaller mip level, scaled, against texmill-cli
    thumbnail of level 0."""

    def test_thumbnails_match_texmill_cli_within_tolerance(self):
        corpus = Path(args.corpus)
        ptx = work("thumbs/picture.ptx")
        self.assertEqual(cli("convert", corpus / "dds/bc7-argb-8bpp_MipMaps-1.png",
                             ptx).returncode, 0)
        cases = [(ptx, 64), (ptx, 100), (ptx, 128),
                 (corpus / "dds/bc7-argb-8bpp_MipMaps-1.dds", 128),
                 (corpus / "dds/bc7-argb-8bpp_MipMaps-1.dds", 100),
                 (corpus / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx", 8)]
        for source, size in cases:
            with self.subTest(file=source.name, size=size):
                stem = f"thumbs/{source.name}-{size}"
                self.assertEqual(cli("thumbnail", source, work(stem + ".cli.png"), size)
                                 .returncode, 0)
                ours = thumbnail(source, work(stem + ".png"), size)
                self.assertEqual(ours.returncode, 0, ours.stderr)
                expected = read(work(stem + ".cli.png"))
                found = read(work(stem + ".png"))
                self.assertEqual(found.size, expected.size)
                self.assertEqual("A" in found.getbands(), "A" in expected.getbands())
                apart = differences(found, expected)
                mean = sum(apart) / len(apart)
                squared = sum(d * d for d in apart) / len(apart)
                psnr = math.inf if squared == 0 else 10 * math.log10(255 ** 2 / squared)
                print(f"  {source.name} at {size}: mean {mean:.3f}, PSNR {psnr:.1f} dB, "
                      f"largest {max(apart):.0f}")
                self.assertLessEqual(mean, THUMBNAIL_TOLERANCE["mean"])
                self.assertGreaterEqual(psnr, THUMBNAIL_TOLERANCE["psnr"])


def levels_of_their_own_colour(path, colours):
    """An uncompressed 32-bit PTX whose levels, 16 x 16 down, are each of
    one opaque colour, so a thumbnail shows which level it came from."""
    side = 16
    data = struct.pack("<BBHIIBBBB", 0, 32, 0, side, side, len(colours), 0, 0, 0)
    for level, (red, green, blue) in enumerate(colours):
        texels = bytes((blue, green, red, 255)) * (side >> level) ** 2
        data += struct.pack("<Ii", len(texels), 0) + texels
    path.write_bytes(data)


class LevelChoiceTest(unittest.TestCase):
    def test_the_smallest_level_covering_the_size_is_decoded(self):
        colours = [(255, 0, 0), (0, 255, 0), (0, 0, 255)]
        texture = work("levels/coloured.ptx")
        levels_of_their_own_colour(texture, colours)
        for size, level in ((16, 0), (12, 0), (9, 0), (8, 1), (5, 1), (4, 2), (2, 2)):
            with self.subTest(size=size):
                ours = thumbnail(texture, work(f"levels/{size}.png"), size)
                self.assertEqual(ours.returncode, 0, ours.stderr)
                found = read(work(f"levels/{size}.png"))
                self.assertEqual(found.size, (size, size))
                self.assertEqual(set(found.convert("RGB").getdata()), {colours[level]})


class ReadingTest(unittest.TestCase):
    """TEXMILL_READING picks the block arithmetic."""

    def test_standard_reading_matches_pillow_and_texmill_matches_the_cli(self):
        corpus = Path(args.corpus) / "dds"
        # bc1.dds holds the blocks of this DXT1 file, which Pillow decodes
        # with the standard arithmetic.
        pillow = read(corpus / "dxt1-rgb-4bbp-noalpha_MipMaps-1.dds").convert("RGBA")
        self.assertEqual(cli("convert", corpus / "bc1.dds", work("reading/cli.png")).returncode, 0)
        outputs = {}
        for reading in ("standard", "texmill"):
            result = thumbnail(corpus / "bc1.dds", work(f"reading/{reading}.png"), 256,
                               {"TEXMILL_READING": reading})
            self.assertEqual(result.returncode, 0, result.stderr)
            outputs[reading] = read(work(f"reading/{reading}.png")).convert("RGBA").tobytes()
        self.assertNotEqual(outputs["standard"], outputs["texmill"])
        self.assertEqual(outputs["standard"], pillow.tobytes())
        cli_pixels = read(work("reading/cli.png")).convert("RGBA").tobytes()
        self.assertEqual(outputs["texmill"], cli_pixels)

    def test_an_unknown_reading_is_an_error(self):
        result = thumbnail(Path(args.corpus) / "dds/bc1.dds", work("reading/bad.png"), 64,
                           {"TEXMILL_READING": "fancy"})
        self.assertGreater(result.returncode, 0)
        self.assertIn('TEXMILL_READING is "fancy"', result.stderr)


def main():
    global args, Image
    parser = argparse.ArgumentParser()
    for option in ("--loader", "--query-loaders", "--cli", "--corpus", "--mime-types", "--work"):
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    try:
        from PIL import Image  # noqa: F811
    except ImportError:
        sys.exit(f"FAIL: Pillow is missing for {sys.executable}: apt-get install python3-pil")
    prepare()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
