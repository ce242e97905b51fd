#!/usr/bin/env bash
# Builds the Debian package from the build folder into a temporary folder, as
# the README shows, and reads it back with dpkg-deb: its name, its control
# fields (with the dependencies dpkg-shlibdeps found in the binary and the
# ones the program loads by name) and its files.
set -euo pipefail

build=${1:?build directory}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack did not make the package"; }

version=$("$build/src/app/ondavel" --version | sed -n 's/^Ondavel //p')
arch=$(dpkg --print-architecture)
deb="$out/ondavel_${version}_${arch}.deb"
[ -f "$deb" ] || { ls "$out"; fail "no $(basename "$deb")"; }

echo "== dpkg-deb -I $(basename "$deb")"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ondavel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the program says $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = sound ] || fail "Section is '$(field Section)'"
field Maintainer | grep -Eq '^[^<]+ <[^>]+@[^>]+>$' || fail "Maintainer is '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"
[ "$(field Installed-Size)" -gt 0 ] || fail "no Installed-Size"
depends=$(field Depends)
# The package names, each alternative its own line, versions left out.
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
# From the binary (shlibdeps) and by name: FluidSynth, the SoundFont, the
# platform plugins, the fonts.
for dep in libc6 libstdc++6 libqt6core6 libqt6widgets6 libfluidsynth3 libsndfile1 libsqlite3-0 librtmidi6 librtaudio6 \
  fluid-soundfont-gm qt6-qpa-plugins fonts-dejavu-core fonts-dejavu-extra fonts-liberation fonts-routed-gothic \
  fonts-roboto-slab fonts-urw-base35 fonts-comic-neue; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done

echo "== dpkg-deb -c $(basename "$deb")"
# Mode and path; paths may hold spaces.
dpkg-deb -c "$deb" | sed -E 's/^(\S+)\s+\S+\s+\S+\s+\S+\s+\S+\s+/\1 /' | tee "$out/contents"
files=$(grep -v '^d' "$out/contents" | cut -d' ' -f2-)
expected=(
  ./usr/bin/ondavel
  ./usr/lib/ondavel/ondavel-sound.so
  ./usr/share/applications/org.plunvex.Ondavel.desktop
  ./usr/share/metainfo/org.plunvex.Ondavel.metainfo.xml
  ./usr/share/mime/packages/org.plunvex.Ondavel.xml
  ./usr/share/man/man1/ondavel.1.gz
  ./usr/share/icons/hicolor/scalable/apps/org.plunvex.Ondavel.svg
  "./usr/share/ondavel/read me.txt"
  ./usr/share/ondavel/Help.doc
)
for size in 16 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/org.plunvex.Ondavel.png")
done
for tune in "$(dirname "$0")"/../../resources/tunes/*.nte; do
  expected+=("./usr/share/ondavel/tunes/$(basename "$tune")")
done
for f in "${expected[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "the package lacks $f"
done
unexpected=$(grep -vxF -f <(printf '%s\n' "${expected[@]}") <<<"$files" || true)
[ -z "$unexpected" ] || fail "the package holds files nobody asked for: $unexpected"
grep -q '^-rwxr-xr-x ./usr/bin/ondavel$' "$out/contents" || fail "the program is not executable"

echo "== the packaged program"
dpkg-deb -x "$deb" "$out/root"
file "$out/root/usr/bin/ondavel" | grep -q ', stripped' || fail "the program is not stripped"
# FluidSynth and the libraries it brings are loaded when the synthesizer opens,
# behind the first frame, not before the window shows.
! objdump -p "$out/root/usr/bin/ondavel" | grep -q 'NEEDED.*libfluidsynth' || fail "the program links FluidSynth at start-up"
# So are the sound systems' libraries, in the sound module beside it.
! objdump -p "$out/root/usr/bin/ondavel" | grep -Eq 'NEEDED.*lib(rtaudio|rtmidi|pulse|jack|asound)' \
  || fail "the program links a sound system's library at start-up"
objdump -p "$out/root/usr/lib/ondavel/ondavel-sound.so" | grep -q 'NEEDED.*librtaudio' || fail "the sound module is not whole"
file "$out/root/usr/lib/ondavel/ondavel-sound.so" | grep -q ', stripped' || fail "the sound module is not stripped"
[ "$("$out/root/usr/bin/ondavel" --version)" = "Ondavel $version" ] || fail "the packaged program's version differs"
echo "ondavel_${version}_${arch}.deb is whole"
