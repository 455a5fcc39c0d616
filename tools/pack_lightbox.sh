#!/usr/bin/env bash
# Packs the program's own lightbox (tools/lightbox/fancybox/) into resources/fancybox.zip, the
# archive that the HTML album unpacks beside its page. Fixed time stamps and order keep the
# archive byte-identical between runs; run it after changing the lightbox and commit the result.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fancybox"
cp "$root/tools/lightbox/fancybox/lightbox.js" "$root/tools/lightbox/fancybox/lightbox.css" "$work/fancybox/"
touch -h -d '2020-01-01 00:00:00' "$work/fancybox" "$work/fancybox/"*
rm -f "$root/resources/fancybox.zip"
(cd "$work" && TZ=UTC zip -X -q -9 "$root/resources/fancybox.zip" fancybox/ fancybox/lightbox.css fancybox/lightbox.js)
