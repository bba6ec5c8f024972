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
import os
import shutil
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
# Larger than every corpus texture, so the thumbnailer leaves them unscaled.
FULL_SIZE = 2048

# The two thumbnails scale differently: texmill-cli scales level 0 with
# Qt's smooth (area-averaging) filter on premultiplied pixels; the loader
# decodes the smallest mip level that covers the size, which the writer
# made by averaging 2 x 2 pixels of straight colour, and gdk-pixbuf scales
# the rest of the way with its own bilinear box filter. Each step rounds to
# 8 bits on its own, and alpha edges weigh colour differently, so single
# pixels may differ by a few levels while the picture is the same: the
# mean difference of any channel stays under 1.5 levels and 99% of the
# values within 6.
THUMBNAIL_TOLERANCE = {"mean": 1.5, "share_within": 0.99, "within": 6}


def run(command, extra=None):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          timeout=CALL_LIMIT, env=dict(environment, **(extra or {})))


def cli(*arguments):
    return run([args.cli, *arguments], {"QT_QPA_PLATFORM": "offscreen"})


def thumbnail(source, target, size, extra=None):
    return run([THUMBNAILER, "-s", size, source, target], extra)


def cli_message(result, path):
    line = result.stderr.strip()
    assert line.startswith(f"{path}: "), f"texmill-cli's refusal does not name the file: {line!r}"
    return line[len(f"{path}: "):]


def work(name):
    path = Path(args.work) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    return path


def rgba(path):
    return Image.open(path).convert("RGBA")


def differences(first, second):
    return [abs(p - q) for p, q in zip(first.tobytes(), second.tobytes())]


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
    subprocess.run([UPDATE_MIME, str(mime.parent.parent)], check=True, timeout=CALL_LIMIT)
    environment.update(os.environ)
    environment.update({"GDK_PIXBUF_MODULE_FILE": str(cache),
                        "XDG_DATA_HOME": str(work("share")), "XDG_DATA_DIRS": "/usr/share"})
    environment.pop("TEXMILL_READING", None)
    return query.stdout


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
                ours = thumbnail(path, work(f"corpus/{name}.png"), FULL_SIZE)
                self.assertGreaterEqual(ours.returncode, 0, f"killed by signal {-ours.returncode}")
                if reference.returncode == 0:
                    self.assertEqual(ours.returncode, 0, ours.stderr)
                    expected = Image.open(work(f"corpus/{name}.cli.png"))
                    found = Image.open(work(f"corpus/{name}.png"))
                    self.assertEqual(found.size, expected.size)
                    self.assertEqual("A" in found.getbands(), "A" in expected.getbands())
                    self.assertTrue(rgba(found.filename).tobytes() == expected.convert(
                        "RGBA").tobytes(), "pixels differ")
                else:
                    self.assertNotEqual(ours.returncode, 0, "texmill-cli refuses it, we did not")
                    self.assertIn(cli_message(reference, path), ours.stderr)

    def test_a_text_file_named_ptx_is_not_an_image(self):
        text = work("not-a-texture.ptx")
        text.write_text("This is a note about textures, not one.\n" * 4)
        ours = thumbnail(text, work("not-a-texture.png"), 128)
        self.assertGreater(ours.returncode, 0)
        self.assertTrue(ours.stderr.strip())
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
                expected = Image.open(work(stem + ".cli.png"))
                found = Image.open(work(stem + ".png"))
                self.assertEqual(found.size, expected.size)
                self.assertEqual("A" in found.getbands(), "A" in expected.getbands())
                apart = differences(rgba(found.filename), expected.convert("RGBA"))
                mean = sum(apart) / len(apart)
                share = sum(d <= THUMBNAIL_TOLERANCE["within"] for d in apart) / len(apart)
                print(f"  {source.name} at {size}: mean {mean:.3f}, largest {max(apart)}, "
                      f"{share:.4f} within {THUMBNAIL_TOLERANCE['within']}")
                self.assertLessEqual(mean, THUMBNAIL_TOLERANCE["mean"])
                self.assertGreaterEqual(share, THUMBNAIL_TOLERANCE["share_within"])


class ReadingTest(unittest.TestCase):
    """TEXMILL_READING picks the block arithmetic."""

    def test_standard_reading_matches_pillow_and_texmill_matches_the_cli(self):
        corpus = Path(args.corpus) / "dds"
        # bc1.dds holds the blocks of this DXT1 file, which Pillow decodes
        # with the standard arithmetic.
        pillow = Image.open(corpus / "dxt1-rgb-4bbp-noalpha_MipMaps-1.dds").convert("RGBA")
        self.assertEqual(cli("convert", corpus / "bc1.dds", work("reading/cli.png")).returncode, 0)
        outputs = {}
        for reading in ("standard", "texmill"):
            result = thumbnail(corpus / "bc1.dds", work(f"reading/{reading}.png"), FULL_SIZE,
                               {"TEXMILL_READING": reading})
            self.assertEqual(result.returncode, 0, result.stderr)
            outputs[reading] = rgba(work(f"reading/{reading}.png")).tobytes()
        self.assertNotEqual(outputs["standard"], outputs["texmill"])
        self.assertEqual(outputs["standard"], pillow.tobytes())
        self.assertEqual(outputs["texmill"], rgba(work("reading/cli.png")).tobytes())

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
