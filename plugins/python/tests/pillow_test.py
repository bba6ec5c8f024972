#!/usr/bin/python3
"""The texmill package inside Debian's Pillow, with texmill-cli as the
reference.

    pillow_test.py --library LIBTEXMILL --cli TEXMILL_CLI --corpus CORPUS --work WORK

Every PTX and DDS file of the corpus is opened through Pillow after
`import texmill`: a file texmill-cli reads gives its pixels at every level,
a file it refuses raises a TexmillError carrying its message, and the DDS
kinds Pillow reads itself stay with Pillow's reader (the table below says
which). Saving is checked against texmill-cli's own conversion of the same
picture, and compressed saves against `texmill-cli check`. A missing tool
fails the run with the package to install.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import unittest
from pathlib import Path

args = None
Image = ImageSequence = texmill = TextureImageFile = DdsImageFile = None  # imported in main()

CALL_LIMIT = 60

# The corpus's DDS files that stay with Pillow's own reader: Pillow takes
# their header with the sides the library reads (or, where the library
# refuses the kind, decodes them whole), so importing texmill changes
# nothing for them.
PILLOW_KEEPS = {
    "dds/DXGI_FORMAT_BC7_UNORM_SRGB.dds", "dds/DXGI_FORMAT_R8G8B8A8_UNORM_SRGB.dds",
    "dds/argb-32bpp_MipMaps-1.dds", "dds/ati1.dds", "dds/ati2.dds", "dds/bc5_typeless.dds",
    "dds/bc5_unorm.dds", "dds/bc7-argb-8bpp_MipMaps-1.dds",
    "dds/dxt1-rgb-4bbp-noalpha_MipMaps-1.dds", "dds/dxt3-argb-8bbp-explicitalpha_MipMaps-1.dds",
    "dds/dxt5-argb-8bbp-interpolatedalpha_MipMaps-1.dds",
    "dds/dxt5-colorblock-alpha-issue-4142.dds",
    "dds/hopper.dds", "dds/uncompressed_l.dds", "dds/uncompressed_la.dds",
    # Block kinds the library refuses and Pillow decodes: BC6H, signed BC5.
    # (24-bit grey, which Pillow would read as 8-bit, is refused by ours.)
    "dds/bc5_snorm.dds", "dds/bc5s.dds", "dds/bc6h.dds", "dds/bc6h_sf.dds",
    "dds/crafted/fourcc_DXT3_on_dxt5_data.dds", "dds/crafted/mipcount_255.dds",
    "dds/crafted/mipcount_256_lowbyte_0.dds",
} | {f"dds/crafted/nvcompress_{name}.dds" for name in (
    "bc1_6x6", "bc1_8x8", "bc2_6x6", "bc2_8x8", "bc3_10x8", "bc3_16x16", "bc3_1x1", "bc3_2048x8",
    "bc3_256x64", "bc3_2x2", "bc3_4x4", "bc3_6x6", "bc3_8x2", "bc3_8x8")}


# Files that are neither PTX nor DDS by their first bytes, which no reader
# of ours claims: Pillow finds no reader for them.
NOT_CLAIMED = {"ptx/bad/type2_not_ptx.ptx", "ptx/bad/depth16_not_ptx.ptx"}


def cli(*arguments):
    return subprocess.run([args.cli, *map(str, arguments)], capture_output=True, text=True,
                          timeout=CALL_LIMIT, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))


def cli_message(run, path):
    """The message of texmill-cli's one-line refusal, without the file name."""
    line = run.stderr.strip()
    prefix = f"{path}: "
    assert line.startswith(prefix), f"texmill-cli's refusal does not name the file: {line!r}"
    return line[len(prefix):]


def work(name):
    path = Path(args.work) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    return path


def read(path):
    """The picture at `path`, loaded and its file closed."""
    with Image.open(path) as image:
        image.load()
        return image


def open_fully(path):
    image = Image.open(path)
    image.load()
    return image


def pixels(image):
    return image.convert("RGBA").tobytes()


def picture(width, height, with_alpha=True):
    """A smooth picture with every channel varying, alpha included."""
    image = Image.new("RGBA", (width, height))
    image.putdata([(x * 255 // max(1, width - 1), y * 255 // max(1, height - 1),
                    (x + y) * 255 // max(1, width + height - 2),
                    255 - (x * 7 + y * 3) % 200 if with_alpha else 255)
                   for y in range(height) for x in range(width)])
    return image if with_alpha else image.convert("RGB")


def psnr(a, b):
    first, second = pixels(a), pixels(b)
    error = sum((p - q) ** 2 for p, q in zip(first, second)) / len(first)
    return float("inf") if error == 0 else 10 * math.log10(255 ** 2 / error)


class CorpusTest(unittest.TestCase):
    """Every PTX and DDS file of the corpus, through Pillow."""

    def corpus_files(self):
        corpus = Path(args.corpus)
        files = sorted(p for p in corpus.rglob("*") if p.suffix.lower() in (".ptx", ".dds"))
        self.assertGreater(len(files), 50, f"too few corpus files under {corpus}")
        return [(p, p.relative_to(corpus).as_posix()) for p in files]

    def test_each_file_reads_as_texmill_cli_reads_it(self):
        self.levels_compared = []
        for path, name in self.corpus_files():
            with self.subTest(file=name):
                run = cli("convert", path, work(f"corpus/{name}.png"))
                image, failure = None, None
                try:
                    image = open_fully(path)
                except Exception as error:  # compared below
                    failure = error
                if name in PILLOW_KEEPS:
                    self.assertIsNone(failure, "Pillow's own reader failed")
                    self.assertIs(type(image), DdsImageFile, "not left to Pillow's reader")
                elif run.returncode == 0:
                    self.assertIsNone(failure, "texmill-cli reads it, Pillow raised")
                    self.assertIsInstance(image, TextureImageFile)
                    self.check_levels(image, path, name)
                elif name in NOT_CLAIMED:
                    self.assertIsInstance(failure, Image.UnidentifiedImageError)
                else:
                    self.assertIsNone(image, "texmill-cli refuses it, Pillow read it")
                    self.assertIsInstance(failure, texmill.TexmillError)
                    self.assertIsInstance(failure, OSError)
                    self.assertEqual(str(failure), cli_message(run, path))
        self.assertGreaterEqual(len(self.levels_compared), 5, "too few files compared by level")

    def check_levels(self, image, path, name):
        """Level 0 as texmill-cli convert writes it, and every frame as
        texmill-cli convert --all-levels writes that level."""
        reference = read(work(f"corpus/{name}.png"))
        self.assertEqual(image.size, reference.size)
        self.assertEqual(image.mode, reference.mode)
        self.assertTrue(pixels(image) == pixels(reference), "level 0 differs")
        stem = work(f"levels/{name}.png")
        all_levels = cli("convert", "--all-levels", path, stem)
        if all_levels.returncode != 0:
            # texmill-cli writes every level only of what it can copy; the
            # frames of the rest must still halve and decode.
            for level in range(image.n_frames):
                image.seek(level)
                image.load()
                self.assertEqual(image.size, tuple(max(1, side >> level) for side in
                                                   reference.size), f"level {level}")
            return
        self.levels_compared.append(name)
        written = sorted(stem.parent.glob(stem.stem + "_*.png"),
                         key=lambda p: int(p.stem.rsplit("_", 1)[1]))
        self.assertEqual(image.n_frames, len(written), "frames against texmill-cli's levels")
        for level, reference_path in enumerate(written):
            image.seek(level)
            reference = read(reference_path)
            self.assertEqual(image.size, reference.size, f"level {level}")
            self.assertTrue(pixels(image) == pixels(reference), f"level {level} differs")

    def test_info_holds_the_fade_colour_and_format(self):
        for path, name in self.corpus_files():
            if not name.startswith("ptx/valid/"):
                continue
            with self.subTest(file=name):
                facts = json.loads(cli("info", "--json", path).stdout)
                image = read(path)
                self.assertEqual(image.format, "PTX")
                self.assertEqual(list(image.info["fade"]), facts["writtenFade"])
                self.assertEqual(image.info["format_label"], facts["compression"])
                self.assertEqual(image.info["levels"], facts["mipLevels"])


class ReadingTest(unittest.TestCase):
    """texmill.reading chooses the block arithmetic of our reader."""

    def tearDown(self):
        texmill.reading = "texmill"

    def test_standard_reading_matches_pillows_own_dxt1(self):
        # bc1.dds holds the blocks of the DXT1 file Pillow reads itself.
        corpus = Path(args.corpus) / "dds"
        theirs = open_fully(corpus / "dxt1-rgb-4bbp-noalpha_MipMaps-1.dds")
        self.assertIs(type(theirs), DdsImageFile)
        ours = open_fully(corpus / "bc1.dds")
        texmill_reading = pixels(ours)
        texmill.reading = "standard"
        standard = pixels(open_fully(corpus / "bc1.dds"))
        self.assertNotEqual(standard, texmill_reading, "the setting changed nothing")
        self.assertEqual(standard, pixels(theirs))

    def test_unknown_reading_is_refused_by_name(self):
        texmill.reading = "fancy"
        with Image.open(Path(args.corpus) / "ptx/valid/dxt1_16x16_3lv.ptx") as image:
            with self.assertRaisesRegex(ValueError, "texmill.reading.*texmill, standard"):
                image.load()


class SaveTest(unittest.TestCase):
    """Image.save(..., "x.ptx") and texmill.save against texmill-cli."""

    def test_uncompressed_save_is_texmill_cli_convert(self):
        for mode in ("RGBA", "RGB"):
            with self.subTest(mode=mode):
                source = picture(64, 32, with_alpha=mode == "RGBA")
                source.save(work(f"save/{mode}.png"))
                self.assertEqual(cli("convert", work(f"save/{mode}.png"),
                                     work(f"save/{mode}-cli.ptx")).returncode, 0)
                source.save(work(f"save/{mode}.ptx"))
                self.assertEqual(work(f"save/{mode}.ptx").read_bytes(),
                                 work(f"save/{mode}-cli.ptx").read_bytes())
                back = open_fully(work(f"save/{mode}.ptx"))
                self.assertEqual(back.mode, mode)
                self.assertTrue(pixels(back) == pixels(source), "level 0 is not exact")
                self.assertGreater(back.n_frames, 1)

    def test_save_all_stores_the_frames_as_levels(self):
        source = Path(args.corpus) / "ptx/valid/u32_16x8_3lv_fade10-20-30.ptx"
        target = work("save/levels.ptx")
        with Image.open(source) as texture:
            texture.save(target, save_all=True, fade=(10, 20, 30))
            stored = [(frame.size, pixels(frame)) for frame in ImageSequence.Iterator(texture)]
        with Image.open(target) as back:
            self.assertEqual([(frame.size, pixels(frame))
                              for frame in ImageSequence.Iterator(back)], stored)
            self.assertEqual(back.info["fade"], (10, 20, 30))
        # A level that is not half the one before is refused, saying so.
        with self.assertRaisesRegex(texmill.TexmillError, "Level 1 is 4 × 4"):
            picture(16, 16).save(target, save_all=True, append_images=[picture(4, 4)])

    def test_fade_and_single_level(self):
        target = work("save/fade.ptx")
        picture(16, 16).save(target, fade=(10, 20, 30), mip_levels=1)
        back = read(target)
        self.assertEqual(back.info["fade"], (10, 20, 30))
        self.assertEqual(back.n_frames, 1)

    def test_compressed_saves_pass_check(self):
        source = picture(64, 64)
        source.save(work("save/compressed.png"))
        # texmill-cli's compressed PTX is DXT5: those saves must be its bytes.
        for compression, quality, as_cli in (("dxt5", "best", True), ("dxt5", "normal", True),
                                             ("dxt1", "fast", False), ("dxt1", "best", False)):
            with self.subTest(compression=compression, quality=quality):
                stem = f"save/{compression}-{quality}"
                source.save(work(stem + ".ptx"), compression=compression, quality=quality)
                check = cli("check", work(stem + ".ptx"))
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                back = open_fully(work(stem + ".ptx"))
                self.assertEqual(back.info["format"], compression.upper())
                # DXT1 keeps no alpha; compare the colours alone.
                self.assertGreater(psnr(back.convert("RGB"), source.convert("RGB")), 35)
                if as_cli:
                    reference = cli("convert", work("save/compressed.png"),
                                    work(stem + "-cli.ptx"), "--compressed", f"--quality={quality}")
                    self.assertEqual(reference.returncode, 0, reference.stderr)
                    self.assertEqual(work(stem + ".ptx").read_bytes(),
                                     work(stem + "-cli.ptx").read_bytes())

    def test_refusals_leave_the_target_alone(self):
        target = work("save/kept.ptx")
        cases = [  # (picture, options, exception, words of the message)
            (picture(16, 16), {"compression": "dxt3"}, ValueError, "none, dxt1, dxt5"),
            (picture(16, 16), {"quality": "slow"}, ValueError, "fast, normal, best"),
            (picture(16, 16), {"fade": (0, 0, 256)}, ValueError, "0 to 255"),
        ]
        odd = picture(24, 16)
        odd.save(work("save/odd.png"))
        refusal = cli("convert", work("save/odd.png"), work("save/odd.ptx"))
        self.assertNotEqual(refusal.returncode, 0, "texmill-cli wrote a 24 x 16 PTX")
        cases.append((odd, {}, texmill.TexmillError,
                      cli_message(refusal, work("save/odd.png"))))
        for source, options, kind, words in cases:
            with self.subTest(options=options, size=source.size):
                target.write_bytes(b"the user's file")
                with self.assertRaises(kind) as raised:
                    texmill.save(source, target, **options)
                self.assertIn(words, str(raised.exception))
                self.assertEqual(target.read_bytes(), b"the user's file")


def main():
    global args, Image, ImageSequence, texmill, TextureImageFile, DdsImageFile
    parser = argparse.ArgumentParser()
    for option in ("--library", "--cli", "--corpus", "--work"):
        parser.add_argument(option, required=True)
    args, rest = parser.parse_known_args()
    os.environ["TEXMILL_LIBRARY"] = args.library
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
    try:
        from PIL import DdsImagePlugin, Image, ImageSequence  # noqa: F811
    except ImportError:
        sys.exit(f"FAIL: Pillow is missing for {sys.executable}: apt-get install python3-pil")
    import texmill  # noqa: F811
    from texmill._pillow import TextureImageFile  # noqa: F811
    DdsImageFile = DdsImagePlugin.DdsImageFile
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
