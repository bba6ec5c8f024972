#!/usr/bin/python3
"""The batch as a build, timed as whole processes, as a user runs them:

1. a rerun that finds 10,000 small outputs up to date, beside ninja's own
   no-op over the plan of the same tree (ninja's log filled by building the
   plan once with a stand-in command that only touches each output: a
   no-op's cost is its stats and log look-ups, not what the commands do);
2. the first run of a 1,000-file tree with -j 2, beside GNU parallel running
   the same conversions as single texmill-cli processes (--plan list);
3. --watch: from a 1024 x 1024 picture's save (renamed into place) to its
   converted output, less the conversion time the watch reports.

   build_bench.py TEXMILL_CLI [WORK_FOLDER]

Figures are medians; the machine's load is printed with them."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def ptx_bytes(side, shade):
    header = struct.pack("<BBHIIBBBB", 0, 32, 0, side, side, 1, 30, 20, 10)
    payload = bytes((shade % 256, 128, 255 - shade % 256, 255)) * (side * side)
    return header + struct.pack("<Ii", len(payload), 0) + payload


def png_bytes(side, seed):
    """A noisy RGB picture, so the PNG reader and writer really work."""
    rows = bytearray()
    value = seed * 2654435761 % 2**32
    for _ in range(side):
        rows.append(0)
        for _ in range(side * 3 // 4):
            value = (value * 1664525 + 1013904223) % 2**32
            rows += value.to_bytes(4, "little")
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    head = struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(bytes(rows), 1))
            + chunk(b"IEND", b""))


def make_tree(root, count, side):
    for i in range(count):
        folder = os.path.join(root, "f%03d" % (i // 100))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "t%05d.ptx" % i), "wb") as f:
            f.write(ptx_bytes(side, i))


def timed(command, **kwargs):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
    return time.perf_counter() - start


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def load():
    return os.getloadavg()[0]


def noop_rerun(cli, work, runs=5):
    tree, out, nout = (os.path.join(work, name) for name in ("tree10k", "out10k", "nout10k"))
    make_tree(tree, 10000, 8)
    timed([cli, "convert", tree, "-r", "--to", "png", "--out", out, "-j", "2"])
    ours = median([timed([cli, "convert", tree, "-r", "--to", "png", "--out", out]) for _ in range(runs)])

    plan = os.path.join(work, "plan10k.ninja")
    timed([cli, "convert", tree, "-r", "--to", "png", "--out", nout, "--plan", "ninja", plan])
    # The stand-in: touch the output; the real command stays in the line
    # (after '#'), so ninja hashes a command as long as the real one.
    text = open(plan).read()
    text = re.sub(r"^build (.*?): convert (.*)\n  cmd = (.*)$",
                  lambda m: "build %s: convert %s\n  cmd = touch %s #%s" % (
                      m.group(1), m.group(2), m.group(1).replace("$ ", " ").replace("$:", ":"), m.group(3)),
                  text, flags=re.M)
    with open(plan, "w") as f:
        f.write(text)
    timed(["ninja", "-f", plan, "-j", "2"], cwd=work)
    theirs = median([timed(["ninja", "-f", plan], cwd=work) for _ in range(runs)])
    return ours, theirs


def first_run(cli, work, runs=3):
    tree = os.path.join(work, "tree1k")
    make_tree(tree, 1000, 64)
    ours, theirs = [], []
    for run in range(runs):
        out = os.path.join(work, "out1k-%d" % run)
        ours.append(timed([cli, "convert", tree, "-r", "--to", "png", "--out", out, "-j", "2"]))
        plan = os.path.join(work, "list1k-%d" % run)
        pout = os.path.join(work, "pout1k-%d" % run)
        subprocess.run([cli, "convert", tree, "-r", "--to", "png", "--out", pout, "--plan", "list", plan],
                       check=True, stderr=subprocess.DEVNULL)
        with open(plan) as commands:
            theirs.append(timed(["parallel", "-j", "2"], stdin=commands))
        shutil.rmtree(out)
        shutil.rmtree(pout)
    return median(ours), median(theirs)


def watch_latency(cli, work, saves=7):
    src, out = os.path.join(work, "watched"), os.path.join(work, "watched-out")
    os.makedirs(src)
    picture = os.path.join(src, "big.png")
    with open(picture, "wb") as f:
        f.write(png_bytes(1024, 0))
    watch = subprocess.Popen([cli, "convert", src, "-r", "--to", "tga", "--out", out, "--watch"],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    while "watching" not in watch.stdout.readline():
        pass
    target = os.path.join(out, "big.tga")
    overheads, conversions = [], []
    for save in range(1, saves + 1):
        data = png_bytes(1024, save)
        with open(picture + ".part", "wb") as f:
            f.write(data)
        before = os.stat(target).st_mtime_ns
        start = time.perf_counter()
        os.rename(picture + ".part", picture)
        line = watch.stdout.readline()
        while os.stat(target).st_mtime_ns == before:
            time.sleep(0.0005)
        elapsed = (time.perf_counter() - start) * 1000
        converted = int(re.search(r" in (\d+) ms", line).group(1))
        conversions.append(converted)
        overheads.append(elapsed - converted)
    watch.terminate()
    watch.wait()
    return median(overheads), median(conversions)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    cli = os.path.abspath(sys.argv[1])
    for tool in ("ninja", "parallel"):
        if shutil.which(tool) is None:
            sys.exit("missing %s (packages ninja-build, parallel)" % tool)
    work = sys.argv[2] if len(sys.argv) == 3 else tempfile.mkdtemp(prefix="build-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        print("load %.1f" % load())
        ours, theirs = noop_rerun(cli, work)
        print("no-op rerun, 10,000 inputs: texmill-cli %.3f s, ninja %.3f s (%.2fx), load %.1f"
              % (ours, theirs, ours / theirs, load()))
        ours, theirs = first_run(cli, work)
        print("first run, 1,000 inputs, -j 2: texmill-cli %.2f s, GNU parallel of single runs %.2f s"
              " (%.2fx faster), load %.1f" % (ours, theirs, theirs / ours, load()))
        overhead, conversion = watch_latency(cli, work)
        print("watch, 1024 x 1024 picture: save to output %.0f ms beyond the conversion (%d ms), load %.1f"
              % (overhead, conversion, load()))
    finally:
        if len(sys.argv) == 2:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
