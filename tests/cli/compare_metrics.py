"""texmill-cli compare against a second opinion.

PSNR and SSIM are computed here again with numpy from the decoded PNGs
(Wang et al. 2004: 11 x 11 Gaussian window, sigma 1.5, K1 0.01, K2 0.03,
valid region, mean of R, G and B), and PSNR also by ImageMagick's
`compare -metric PSNR`. The pictures are ImageMagick's built-in ones, so
nothing is shipped. A missing numpy or ImageMagick fails with the package
to install.

usage: compare_metrics.py TEXMILL_CLI WORK_DIR
"""
import json
import os
import subprocess
import sys

try:
    import numpy as np
except ImportError:
    sys.exit("numpy is missing: install the Debian package python3-numpy")

CONVERT = "/usr/bin/convert"
IM_COMPARE = "/usr/bin/compare"
for tool in (CONVERT, IM_COMPARE):
    if not os.access(tool, os.X_OK):
        sys.exit(f"{tool} is missing: install the Debian package imagemagick")

cli, work = sys.argv[1], sys.argv[2]
os.makedirs(work, exist_ok=True)
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)


def path(name):
    return os.path.join(work, name)


def magick(*arguments):
    subprocess.run([CONVERT, *arguments], check=True)


def read_rgba(name):
    """The PNG's pixels as an H x W x 4 array, through ImageMagick."""
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", path(name)],
                          check=True, capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run([CONVERT, path(name), "-depth", "8", "rgba:-"],
                         check=True, capture_output=True).stdout
    return np.frombuffer(raw, dtype=np.uint8).reshape(height, width, 4).astype(np.float64)


def psnr(a, b):
    mse = np.mean((a - b) ** 2)
    return None if mse == 0 else 10 * np.log10(255.0 ** 2 / mse)


def gaussian_window():
    x = np.arange(11) - 5.0
    g = np.exp(-(x ** 2) / (2 * 1.5 ** 2))
    g /= g.sum()
    return np.outer(g, g)


def filtered(plane, window):
    views = np.lib.stride_tricks.sliding_window_view(plane, window.shape)
    return np.einsum("ijkl,kl->ij", views, window)


def ssim(a, b):
    window = gaussian_window()
    c1, c2 = (0.01 * 255) ** 2, (0.03 * 255) ** 2
    mu_a, mu_b = filtered(a, window), filtered(b, window)
    var_a = filtered(a * a, window) - mu_a ** 2
    var_b = filtered(b * b, window) - mu_b ** 2
    cov = filtered(a * b, window) - mu_a * mu_b
    ssim_map = ((2 * mu_a * mu_b + c1) * (2 * cov + c2)) / \
        ((mu_a ** 2 + mu_b ** 2 + c1) * (var_a + var_b + c2))
    return ssim_map.mean()


def texmill_compare(a, b, *extra):
    result = subprocess.run([cli, "compare", path(a), path(b), "--json", *extra],
                            capture_output=True, text=True)
    return result


def imagemagick_psnr(a, b):
    result = subprocess.run([IM_COMPARE, "-metric", "PSNR", path(a), path(b), "null:"],
                            capture_output=True, text=True)
    return float(result.stderr.split()[0])


# Pairs of real pictures and their damaged copies, opaque, 256 x 256.
magick("-size", "256x256", "-seed", "1", "plasma:fractal", "-alpha", "off", "-depth", "8",
       path("plasma.png"))
magick("rose:", "-resize", "256x256!", "-alpha", "off", path("rose.png"))
magick(path("plasma.png"), "-quality", "30", path("plasma-q30.jpg"))
magick(path("plasma-q30.jpg"), path("plasma-q30.png"))
magick(path("rose.png"), "-seed", "7", "-attenuate", "0.4", "+noise", "Gaussian", path("rose-noise.png"))
magick(path("rose.png"), "-channel", "G", "-fx", "min(1, g + 3 / 255)", "+channel",
       path("rose-green.png"))

for a_name, b_name in [("plasma.png", "plasma-q30.png"), ("rose.png", "rose-noise.png"),
                       ("rose.png", "rose-green.png")]:
    result = texmill_compare(a_name, b_name)
    check(result.returncode == 0, f"{a_name} {b_name}: exit {result.returncode} {result.stderr}")
    if result.returncode != 0:
        continue
    ours = json.loads(result.stdout)
    a, b = read_rgba(a_name), read_rgba(b_name)
    rgb_psnr = psnr(a[..., :3], b[..., :3])
    ssim_mean = np.mean([ssim(a[..., c], b[..., c]) for c in range(3)])
    if ours["psnr"]["rgb"] is None or rgb_psnr is None:
        check(False, f"{a_name} {b_name}: no PSNR, {ours['psnr']['rgb']} and numpy {rgb_psnr}")
        continue
    check(abs(ours["psnr"]["rgb"] - rgb_psnr) < 0.01,
          f"{a_name} {b_name}: PSNR {ours['psnr']['rgb']} against numpy {rgb_psnr}")
    for key, channel in (("r", 0), ("g", 1), ("b", 2)):
        expected = psnr(a[..., channel], b[..., channel])
        got = ours["psnr"][key]
        check((got is None and expected is None) or
              (got is not None and expected is not None and abs(got - expected) < 0.01),
              f"{a_name} {b_name}: PSNR {key} {got} against numpy {expected}")
    check(abs(ours["ssim"] - ssim_mean) < 1e-5,
          f"{a_name} {b_name}: SSIM {ours['ssim']} against numpy {ssim_mean}")
    theirs = imagemagick_psnr(a_name, b_name)
    check(abs(ours["psnr"]["rgb"] - theirs) < 0.05,
          f"{a_name} {b_name}: PSNR {ours['psnr']['rgb']} against ImageMagick {theirs}")
    differing = int(np.count_nonzero(np.any(a[..., :3] != b[..., :3], axis=2)))
    check(ours["differingPixels"] == differing and
          ours["maxError"] == int(np.max(np.abs(a[..., :3] - b[..., :3]))),
          f"{a_name} {b_name}: counts {ours['differingPixels']} {ours['maxError']}")
    check("a" not in ours["psnr"], f"{a_name} {b_name}: alpha measured on opaque pictures")

# Alpha: a picture with alpha against one whose alpha differs.
magick(path("rose.png"), "-alpha", "set", "-channel", "A", "-fx", "i/w", "+channel",
       path("rose-alpha.png"))
magick(path("rose-alpha.png"), "-channel", "A", "-evaluate", "multiply", "0.9", "+channel",
       path("rose-alpha2.png"))
result = texmill_compare("rose-alpha.png", "rose-alpha2.png")
check(result.returncode == 0, f"alpha pair: exit {result.returncode} {result.stderr}")
if result.returncode == 0:
    ours = json.loads(result.stdout)
    a, b = read_rgba("rose-alpha.png"), read_rgba("rose-alpha2.png")
    expected = psnr(a[..., 3], b[..., 3])
    check(ours["psnr"]["rgb"] is None and abs(ours["psnr"]["a"] - expected) < 0.01,
          f"alpha pair: {ours['psnr']} against numpy alpha {expected}")
    check(not ours["identical"], "alpha pair reported identical")

# Identical pictures, a difference picture, and sides that differ.
result = texmill_compare("rose.png", "rose.png", "--diff", path("same-diff.png"))
check(result.returncode == 0, f"identical: exit {result.returncode} {result.stderr}")
if result.returncode == 0:
    ours = json.loads(result.stdout)
    check(ours["identical"] is True and ours["psnr"]["rgb"] is None and ours["ssim"] == 1
          and ours["differingPixels"] == 0, f"identical: {ours}")
result = texmill_compare("rose.png", "rose-green.png", "--diff", path("green-diff.png"))
if result.returncode == 0:
    diff = read_rgba("green-diff.png")
    # Only green differs, by 3 everywhere not already at 255: it shows bright.
    check(diff[..., 0].max() == 0 and diff[..., 2].max() == 0 and diff[..., 1].max() >= 250,
          "difference picture of a green-only change")
magick("rose:", "-resize", "128x128!", path("small.png"))
result = texmill_compare("rose.png", "small.png")
check(result.returncode == 1 and "differ in size" in result.stderr,
      f"sides that differ: exit {result.returncode} {result.stderr}")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
