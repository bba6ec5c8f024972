#!/usr/bin/env bash
# Saves that fail must leave the user's file as it was and nothing beside it:
#  - onto a full file system (a 64 KiB tmpfs, which only root may mount;
#    otherwise this case reports that it was not run and why);
#  - into a read-only folder, as a user the folder refuses (root runs that
#    case as "nobody", since root writes anywhere): a file that user may not
#    write is refused, one they may write is replaced in place;
#  - with a fade colour that is not a number from 0 to 255.
# Usage: save_faults.sh TEXMILL_CLI WORK_FOLDER
set -uo pipefail
cli=$1
work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok:   $*"; }

rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"

# A 256 x 256 source (a 256 KiB uncompressed PTX, larger than the tmpfs).
source_ptx=$work/source.ptx
/usr/bin/python3 - "$source_ptx" <<'PY'
import struct, sys
w = h = 256
data = bytearray(struct.pack('<BBHIIBBBB', 0, 32, 0, w, h, 1, 0, 0, 0))
data += struct.pack('<Ii', w * h * 4, 0)
data += bytes((i * 7) & 255 for i in range(w * h * 4))
open(sys.argv[1], 'wb').write(data)
PY
original="previous contents"

# Checks that TARGET still holds $original and that FOLDER holds only TARGET.
unchanged() {
    local target=$1 folder=$2 what=$3
    if [ "$(cat "$target")" != "$original" ]; then
        fail "$what: the target changed"
        return
    fi
    local others
    others=$(find "$folder" -mindepth 1 ! -path "$target" | wc -l)
    if [ "$others" -ne 0 ]; then
        fail "$what: files left beside the target: $(ls -A "$folder")"
        return
    fi
    pass "$what: target unchanged, nothing left beside it"
}

# 1. A full disk.
if [ "$(id -u)" -ne 0 ]; then
    echo "not run: the full-disk case mounts a small tmpfs, which needs root"
else
    disk=$work/disk
    mkdir -p "$disk"
    if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>"$work/mount.err"; then
        echo "not run: the full-disk case could not mount a tmpfs: $(cat "$work/mount.err")"
    else
        printf '%s' "$original" >"$disk/out.ptx"
        if "$cli" convert "$source_ptx" "$disk/out.ptx" 2>"$work/full.err"; then
            fail "full disk: the save reported success"
        else
            grep -q "out.ptx" "$work/full.err" && grep -qi "space" "$work/full.err" &&
                pass "full disk: message names the file and the cause: $(cat "$work/full.err")" ||
                fail "full disk: unclear message: $(cat "$work/full.err")"
        fi
        unchanged "$disk/out.ptx" "$disk" "full disk"
        umount "$disk"
    fi
fi

# 2. A read-only folder. It lies in /tmp so that the other user can reach
# it whatever the build tree's permissions are.
shared=$(mktemp -d /tmp/texmill-faults.XXXXXX)
trap 'chmod -R u+w "$shared"; rm -rf "$shared"' EXIT
chmod 755 "$shared"
locked=$shared/locked
mkdir -p "$locked"
printf '%s' "$original" >"$locked/out.ptx"
chmod 644 "$locked/out.ptx"
chmod 555 "$locked"
as_user=()
locked_cli=$cli
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    # A copy nobody can run, wherever the build tree lies.
    cp "$cli" "$shared/texmill-cli"
    chmod 755 "$shared/texmill-cli"
    locked_cli=$shared/texmill-cli
fi
cp "$source_ptx" "$shared/source.ptx"
chmod 644 "$shared/source.ptx"
if "${as_user[@]}" "$locked_cli" convert "$shared/source.ptx" "$locked/out.ptx" 2>"$work/locked.err"; then
    fail "read-only folder: the save reported success"
else
    grep -q "out.ptx" "$work/locked.err" && grep -qi "permission" "$work/locked.err" &&
        pass "read-only folder: message names the file and the cause: $(cat "$work/locked.err")" ||
        fail "read-only folder: unclear message: $(cat "$work/locked.err")"
fi
unchanged "$locked/out.ptx" "$locked" "read-only folder"

# 2b. A file the user may write, in a folder that takes no new file: saved
# into the file itself, as editors do, with nothing left beside it.
chmod 755 "$locked"
rm -f "$locked/out.ptx"
printf '%s' "$original" >"$locked/writable.ptx"
chmod 666 "$locked/writable.ptx"
chmod 555 "$locked"
"$cli" convert "$source_ptx" "$work/expected.ptx" 2>"$work/expected.err" ||
    fail "a plain save failed: $(cat "$work/expected.err")"
if "${as_user[@]}" "$locked_cli" convert "$shared/source.ptx" "$locked/writable.ptx" \
    2>"$work/writable.err"; then
    if cmp -s "$work/expected.ptx" "$locked/writable.ptx" &&
        [ "$(find "$locked" -mindepth 1 | wc -l)" -eq 1 ]; then
        pass "writable file in a read-only folder: replaced in place, nothing beside it"
    else
        fail "writable file in a read-only folder: wrong content or files beside it: $(ls -A "$locked")"
    fi
else
    fail "writable file in a read-only folder: refused: $(cat "$work/writable.err")"
fi
chmod 755 "$locked"

# 3. A fade colour that is not a number from 0 to 255.
plain=$work/plain
mkdir -p "$plain"
for fade in 300,0,0 abc,1,2 -1,0,0 ",,"; do
    printf '%s' "$original" >"$plain/out.ptx"
    if "$cli" convert "$source_ptx" "$plain/out.ptx" --fade "$fade" 2>"$work/fade.err"; then
        fail "fade $fade: taken"
    else
        pass "fade $fade: refused: $(head -1 "$work/fade.err")"
    fi
    unchanged "$plain/out.ptx" "$plain" "fade $fade"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
echo "all cases passed"
