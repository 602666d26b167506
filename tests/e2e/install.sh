#!/usr/bin/env bash
# cmake --install puts the program, its menu entry (offered for image/bmp, naming the installed
# icon) and its icons in the hicolor theme under the prefix; the installed program runs from
# there (its resources are inside it).
# Usage: install.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
[[ -x "$prefix/bin/BrimloDemo" ]] || fail "no bin/BrimloDemo"
desktop="$prefix/share/applications/brimlodemo.desktop"
[[ -f "$desktop" ]] || fail "no share/applications/brimlodemo.desktop"
for line in "Type=Application" "Exec=BrimloDemo %f" "MimeType=image/bmp;" "Icon=brimlodemo"; do
    grep -qx "$line" "$desktop" || fail "the .desktop file lacks '$line'"
done
for size in 16 32; do
    for icon in brimlodemo brimlodemo-document; do
        png="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
        [[ -f "$png" ]] || fail "no $png"
        [[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "$png is no PNG"
    done
done
# A file that is no bitmap: the installed program ends at once, without a window, with status 1.
echo "no picture" >"$prefix/text.bmp"
set +e
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$prefix/config" "$prefix/bin/BrimloDemo" "$prefix/text.bmp" >/dev/null 2>&1
status=$?
set -e
[[ $status == 1 ]] || fail "the installed program ended with status $status on a file that is no bitmap"
echo "installed: the program, its .desktop entry and four icons"
