#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: every file where a Linux desktop looks for it, the installed
# programs run with nothing but their own tree (no LD_LIBRARY_PATH, another working folder) and find the
# exchange library and the manual there, also after the tree is moved; a staged install (DESTDIR) names the
# final paths. The window program is checked too when the build has it.
set -euo pipefail
build="${VELMORA_BUILD_DIR:?VELMORA_BUILD_DIR must name the build folder}"
libdir="${VELMORA_INSTALL_LIBDIR:?VELMORA_INSTALL_LIBDIR must name the library folder}"
dir=$(mktemp -d /tmp/velmora-install.XXXXXX)
trap 'rm -rf "$dir"' EXIT
failures=0

check() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}
same() { [ "$1" == "$2" ] || { echo "  expected [$2]"; echo "  got      [$1]"; return 1; }; }
runpath_to_libdir() { readelf -d "$1" | grep -F "RUNPATH" | grep -qF "[\$ORIGIN/../$libdir]"; }

has_program=0
[ -x "$build/bin/velmora" ] && has_program=1

prefix="$dir/prefix"
cmake --install "$build" --prefix "$prefix" >"$dir/install.log"

check "velmora-cli in bin/" test -x "$prefix/bin/velmora-cli"
check "exchange library in $libdir/" test -f "$prefix/$libdir/libquenbyex.so"
check "manual in share/doc/velmora/manual/" test -f "$prefix/share/doc/velmora/manual/index.html"
check "icon in the hicolor theme" test -f "$prefix/share/icons/hicolor/scalable/apps/velmora.svg"
check "the manual's pages all installed" diff -r "${VELMORA_SOURCE_DIR:?}/docs/manual" "$prefix/share/doc/velmora/manual"
check "velmora-cli's RUNPATH leads to the library folder" runpath_to_libdir "$prefix/bin/velmora-cli"

# Run with a bare environment from another folder: only the program's own place tells where its files are.
run_installed() {  # prefix, program, arguments...
  local root=$1 program=$2
  shift 2
  (cd / && env -i PATH=/usr/bin:/bin "$root/bin/$program" "$@")
}
version=$(run_installed "$prefix" velmora-cli --version)
check "installed velmora-cli tells its version" same "$(head -1 <<<"$version" | tr -d '0-9.')" "velmora-cli "
check "installed velmora-cli finds the installed manual" \
  same "$(grep '^manual: ' <<<"$version")" "manual: $prefix/share/doc/velmora/manual/index.html"
check "installed velmora-cli finds and loads the installed exchange library" \
  same "$(grep '^exchange library: ' <<<"$version")" "exchange library: $prefix/$libdir/libquenbyex.so"
check "installed velmora-cli round trip" \
  same "$(run_installed "$prefix" velmora-cli encode "RYRY CQ DE VELMORA" -o - |
    run_installed "$prefix" velmora-cli decode -)" "RYRY CQ DE VELMORA"

# The build folder's programs find theirs beside them.
version=$("$build/bin/velmora-cli" --version)
check "build velmora-cli finds the manual beside it" \
  same "$(grep '^manual: ' <<<"$version")" "manual: $build/bin/manual/index.html"
check "build velmora-cli finds the library beside it" \
  same "$(grep '^exchange library: ' <<<"$version")" "exchange library: $build/bin/libquenbyex.so"

# Moved as a whole, the tree still finds its own files (not the place it was installed to).
moved="$dir/moved"
mv "$prefix" "$moved"
version=$(run_installed "$moved" velmora-cli --version)
check "moved tree: manual" same "$(grep '^manual: ' <<<"$version")" "manual: $moved/share/doc/velmora/manual/index.html"
check "moved tree: library" \
  same "$(grep '^exchange library: ' <<<"$version")" "exchange library: $moved/$libdir/libquenbyex.so"
mv "$moved" "$prefix"

if [ "$has_program" == 1 ]; then
  entry="$prefix/share/applications/velmora.desktop"
  check "velmora in bin/" test -x "$prefix/bin/velmora"
  check "velmora's RUNPATH leads to the library folder" runpath_to_libdir "$prefix/bin/velmora"
  check "desktop entry in share/applications/" test -f "$entry"
  check "desktop entry starts the installed program" same "$(grep '^Exec=' "$entry")" "Exec=$prefix/bin/velmora"
  check "desktop entry names the icon" same "$(grep '^Icon=' "$entry")" "Icon=velmora"
  if command -v desktop-file-validate >/dev/null; then
    check "desktop entry is valid" desktop-file-validate "$entry"
  fi
  mkdir -p "$dir/runtime" && chmod 700 "$dir/runtime"
  check "installed velmora starts and tells its version" bash -c "cd / && env -i PATH=/usr/bin:/bin \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR='$dir/runtime' '$prefix/bin/velmora' --version | grep -q '[0-9]\\.[0-9]'"

  # Staged for a package: the files go under DESTDIR, the entry names the final place.
  DESTDIR="$dir/stage" cmake --install "$build" --prefix /opt/velmora >"$dir/stage.log"
  check "staged: entry names the final program" \
    same "$(grep '^Exec=' "$dir/stage/opt/velmora/share/applications/velmora.desktop")" "Exec=/opt/velmora/bin/velmora"
  check "staged: nothing outside DESTDIR" test ! -e /opt/velmora/share/applications/velmora.desktop
else
  echo "note: this build has no window program (bin/velmora): its desktop entry is not installed"
  check "no desktop entry without the program" test ! -e "$prefix/share/applications/velmora.desktop"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; install log:"
  cat "$dir/install.log"
  exit 1
fi
