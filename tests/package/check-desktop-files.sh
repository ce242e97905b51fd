#!/usr/bin/env bash
# Installs the program into a temporary root and checks what the desktop
# reads there with the desktop's own tools: the menu entry, the AppStream
# metadata (alone and against the installed tree), the note files' MIME type,
# the manual page, and that all of them name the same type and version.
set -euo pipefail

build=${1:?build directory}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
share="$root/usr/share"
desktop="$share/applications/org.plunvex.Ondavel.desktop"
metainfo="$share/metainfo/org.plunvex.Ondavel.metainfo.xml"
mime="$share/mime/packages/org.plunvex.Ondavel.xml"
man="$share/man/man1/ondavel.1.gz"
for f in "$desktop" "$metainfo" "$mime" "$man" "$root/usr/bin/ondavel"; do
  [ -f "$f" ] || fail "not installed: ${f#"$root"}"
done

echo "== desktop-file-validate"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$metainfo" || fail "the metadata does not validate"
echo "== appstreamcli validate-tree --no-net"
appstreamcli validate-tree --no-net "$root" || fail "the installed tree does not validate"

echo "== update-mime-database"
mkdir -p "$root/mimedb/mime/packages"
cp "$mime" "$root/mimedb/mime/packages/"
# Pointed at its own folder, so that it does not remark that the folder is
# off the search path; a fault in the definition is still reported.
out=$(XDG_DATA_DIRS="$root/mimedb" update-mime-database "$root/mimedb/mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database complains: $out"
grep -qx 'application/x-ondavel-note:\*\.nte' <(cut -d: -f2- "$root/mimedb/mime/globs2") \
  || fail "*.nte is not application/x-ondavel-note"
grep -qx 'application/x-ondavel-note text/plain' "$root/mimedb/mime/subclasses" \
  || fail "a note file is not a kind of text/plain"

echo "== man --warnings"
warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$man" 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT; do
  grep -q "^$section" <<<"$page" || fail "the manual page has no $section"
done
for word in --help --version settings.db Recorded.wav tunes XDG_CONFIG_HOME; do
  grep -q -- "$word" <<<"$page" || fail "the manual page does not mention $word"
done

echo "== one type, one version"
type=$(sed -n 's/.*<mime-type type="\([^"]*\)".*/\1/p' "$mime")
[ "$type" = application/x-ondavel-note ] || fail "the MIME type is '$type'"
grep -qx "MimeType=$type;" "$desktop" || fail "the desktop entry does not declare $type"
grep -q "^Exec=ondavel %f$" "$desktop" || fail "the desktop entry does not hand the file to ondavel"
grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "the metadata does not provide $type"
grep -q "<binary>ondavel</binary>" "$metainfo" || fail "the metadata does not provide the binary"
version=$("$root/usr/bin/ondavel" --version | sed -n 's/^Ondavel //p')
[ -n "$version" ] || fail "ondavel --version says no version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata's release is not $version"
grep -q "Ondavel $version" <<<"$page" || fail "the manual page's version is not $version"
echo "all agree on $type and version $version"
