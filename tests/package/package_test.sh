#!/usr/bin/env bash
# The Debian package as a user meets it: made from the build, unpacked, its
# desktop files validated, a C client built with pkg-config against it, and
# the installed terminal run by a user who cannot write the program folder.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package, made in a folder of this test's own.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/pkg/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *libfreetype6* ]] || fail "dependencies not found by dpkg-shlibdeps: $depends"
root="$work/root"
dpkg-deb -x "$deb" "$root"

arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
program="$root/usr/lib/vastrel"
for f in "$program/Vastrel" "$program/printer-sim" "$program/libZiva_XDQ.so" "$program/Xdq_Lang.ini" \
         "$root/usr/bin/vastrel" "$root/usr/bin/printer-sim" "$root/usr/include/Ziva_XDQ.h" \
         "$root/usr/lib/$arch/libZiva_XDQ.so.1" "$root/usr/lib/$arch/libZiva_XDQ.so" \
         "$root/usr/share/man/man1/printer-sim.1.gz" \
         "$root/usr/share/icons/hicolor/scalable/apps/vastrel.svg" \
         "$root/usr/share/icons/hicolor/48x48/apps/vastrel.png"; do
  [ -e "$f" ] || fail "missing in the package: ${f#$root}"
done
objdump -p "$root/usr/lib/$arch/libZiva_XDQ.so.1" | grep -q 'SONAME *libZiva_XDQ.so.1$' || fail "soname"

desktop-file-validate "$root/usr/share/applications/vastrel.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.log" 2>&1 \
  || { cat "$work/appstream.log"; fail "AppStream metadata"; }

# A C client built with the pkg-config file of the unpacked tree.
cat >"$work/client.c" <<'C'
#include <stdio.h>
#include <Ziva_XDQ.h>
int main(void) {
  char version[64] = {0};
  if (GetTheVersionString(version) <= 0) return 1;
  printf("%s\n", version);
  return 0;
}
C
export PKG_CONFIG_PATH="$root/usr/lib/$arch/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root"
# shellcheck disable=SC2046
cc -o "$work/client" "$work/client.c" $(pkg-config --cflags --libs ziva_xdq) || fail "C client does not build"
LD_LIBRARY_PATH="$root/usr/lib/$arch" "$work/client" >"$work/client.out" || fail "C client does not run"
[ -s "$work/client.out" ] || fail "C client printed no version"

# The installed terminal, run by a user who cannot write its program folder.
home="$work/home"
mkdir -p "$home"
chmod -R a-w "$program"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown 65534:65534 "$home"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
snapshot() { (cd "$program" && find . -printf '%p %s %m %T@\n' | sort); }
before=$(snapshot)
settings="$home/.config/Vastrel/XDQ_Term.ini"

run_terminal() {  # starts it, waits for the settings file to be (re)written, stops it
  local previous=$1 pid deadline
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM=offscreen \
    XDG_RUNTIME_DIR="$home" "${as_user[@]}" "$root/usr/bin/vastrel" >"$work/terminal.log" 2>&1 &
  pid=$!
  deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ]; do
    if [ -f "$settings" ] && [ "$(stat -c %i "$settings")" != "$previous" ]; then break; fi
    kill -0 "$pid" 2>/dev/null || { cat "$work/terminal.log"; fail "the terminal ended at start"; }
    sleep 0.2
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -f "$settings" ] || { cat "$work/terminal.log"; fail "no settings under XDG_CONFIG_HOME"; }
}

run_terminal none
# The next start reads what this user chose.
sed -i '/^\[TcpIpAdress\]/{n;s/.*/10.20.30.40\r/}' "$settings"
grep -q '^10.20.30.40' "$settings" || fail "could not edit the settings"
run_terminal "$(stat -c %i "$settings")"
grep -q '^10.20.30.40' "$settings" || fail "the user's settings were not read back"
[ "$(snapshot)" = "$before" ] || fail "the program folder changed"
echo "package test passed: $(basename "$deb")"
