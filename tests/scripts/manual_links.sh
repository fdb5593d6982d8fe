#!/usr/bin/env bash
# The HTML manual holds together: every link inside a page leads to an anchor that exists, every linked page,
# style sheet and picture is in the manual's folder, and nothing needs a script or the network to show.
set -euo pipefail
manual="${VELMORA_SOURCE_DIR:?VELMORA_SOURCE_DIR must name the source folder}/docs/manual"
failures=0
fail() {
  echo "FAIL $1"
  failures=$((failures + 1))
}

[ -f "$manual/index.html" ] || fail "no index.html in $manual"
for page in "$manual"/*.html; do
  name=$(basename "$page")
  flat=$(tr '\n' ' ' <"$page")  # tags may span lines
  ids=$(grep -o ' id="[^"]*"' "$page" | sed 's/ id="\(.*\)"/\1/' | sort)
  [ -z "$(uniq -d <<<"$ids")" ] || fail "$name: anchors given twice: $(uniq -d <<<"$ids" | tr '\n' ' ')"
  while read -r target; do
    [ -n "$target" ] || continue
    grep -qx -- "$target" <<<"$ids" || fail "$name: link to #$target, which is not there"
  done < <(grep -o 'href="#[^"]*"' "$page" | sed 's/href="#\(.*\)"/\1/')
  while read -r file; do
    [ -n "$file" ] || continue
    [ -f "$manual/${file%%#*}" ] || fail "$name: $file is not in the manual's folder"
  done < <(grep -oE '(href|src)="[^"#:]+[^"]*"' "$page" | sed -E 's/(href|src)="([^"]*)"/\2/')
  if grep -qiE '<script|src="(https?:)?//|url\((https?:)?//' "$page"; then
    fail "$name: needs a script or the network"
  fi
  grep -q '<html lang="' "$page" || fail "$name: no language given"
  while read -r img; do
    grep -q 'alt="' <<<"$img" || fail "$name: a picture without a text alternative: $img"
  done < <(grep -o '<img[^>]*' <<<"$flat")
done
echo "checked $(ls "$manual"/*.html | wc -l) page(s)"
exit $((failures > 0))
