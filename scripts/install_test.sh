#!/usr/bin/env bash
# Installs the build in $1 into a temporary prefix and plays a one-lap headless race from there,
# from another folder, with the content the prefix holds. Checks the installed desktop entry and
# metainfo with their validators (when they are installed), and that a missing content folder
# fails with one line naming where the game looked.
set -euo pipefail
build="$(cd "$1" && pwd)"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

for f in bin/skerrow share/skerrow/courses/Island.json share/applications/skerrow.desktop \
  share/metainfo/org.skerrow.Skerrow.metainfo.xml share/icons/hicolor/scalable/apps/skerrow.svg; do
  [ -e "$prefix/$f" ] || { echo "install_test: $f is not installed"; exit 1; }
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/skerrow.desktop"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --explain "$prefix/share/metainfo/org.skerrow.Skerrow.metainfo.xml" >/dev/null
fi

cd "$prefix"
unset SKERROW_CONTENT
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
  XDG_DATA_DIRS=/nonexistent "$prefix/bin/skerrow" --headless --laps 1 --seed 3 \
  --clock 2026-12-18T07:53:12 --results-json "$prefix/results.json" >/dev/null
grep -q '"finished": true' "$prefix/results.json" || { echo "install_test: the race did not finish"; exit 1; }

# The content named but absent: exit 1 and one line saying where it looked.
set +e
out="$(SKERROW_CONTENT="$prefix/no-content" "$prefix/bin/skerrow" --headless --frames 1 2>&1 >/dev/null)"
rc=$?
set -e
if [ "$rc" -ne 1 ] || [ "$(printf '%s\n' "$out" | wc -l)" -ne 1 ] || [[ "$out" != *"$prefix/no-content"* ]]; then
  echo "install_test: a missing content folder gave status $rc and: $out"
  exit 1
fi
echo "install_test: ok"
