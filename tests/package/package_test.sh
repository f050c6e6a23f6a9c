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
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

# The packages, made in a folder of this test's own.
(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb_of() { ls "$work"/pkg/"$1"_*.deb 2>/dev/null || fail "no package $1 among: $(ls "$work/pkg")"; }
terminal_deb=$(deb_of vastrel)
library_deb=$(deb_of libziva-xdq1)
dev_deb=$(deb_of libziva-xdq-dev)
version=$(dpkg-deb -f "$terminal_deb" Version)
for deb in "$library_deb" "$dev_deb"; do
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): not version $version"
done
depends=$(dpkg-deb -f "$terminal_deb" Depends)
[[ "$depends" == *libqt6widgets6* && "$depends" == *"libziva-xdq1 (= $version)"* ]] \
  || fail "vastrel's dependencies: $depends"
depends=$(dpkg-deb -f "$library_deb" Depends)
[[ "$depends" == *libfreetype6* && "$depends" == *libdmtx* && "$depends" == *libc6* ]] \
  || fail "libziva-xdq1's dependencies not found by dpkg-shlibdeps: $depends"
[[ "$(dpkg-deb -f "$dev_deb" Depends)" == *"libziva-xdq1 (= $version)"* ]] || fail "libziva-xdq-dev's dependencies"

# The runtime library registers through the ldconfig trigger alone.
control="$work/control"
dpkg-deb -e "$library_deb" "$control"
[ "$(cat "$control/triggers")" = "activate-noawait ldconfig" ] || fail "libziva-xdq1: no ldconfig trigger"
[ ! -e "$control/postinst" ] && [ ! -e "$control/postrm" ] || fail "libziva-xdq1 has maintainer scripts"
grep -q "^libZiva_XDQ 1 libziva-xdq1 " "$control/shlibs" || fail "libziva-xdq1: shlibs file"

# Debian's checks: no error and no warning.
if ! lintian --fail-on error,warning --no-tag-display-limit "$terminal_deb" "$library_deb" "$dev_deb" \
    >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log"
  fail "lintian"
fi

root="$work/root"
for deb in "$terminal_deb" "$library_deb" "$dev_deb"; do dpkg-deb -x "$deb" "$root"; done
# What each package holds.
in_package() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
for f in /usr/lib/vastrel/Vastrel /usr/lib/vastrel/ziva /usr/lib/vastrel/printer-sim /usr/lib/vastrel/Xdq_Lang.ini \
         /usr/lib/vastrel/vastrel-installed /usr/lib/vastrel/libZiva_XDQ.so /usr/bin/vastrel /usr/bin/ziva \
         /usr/bin/printer-sim /usr/share/man/man1/vastrel.1.gz /usr/share/man/man1/ziva.1.gz \
         /usr/share/man/man1/printer-sim.1.gz /usr/share/icons/hicolor/scalable/apps/vastrel.svg \
         /usr/share/doc/vastrel/copyright /usr/share/doc/vastrel/changelog.Debian.gz; do
  in_package "$terminal_deb" | grep -qx "$f" || fail "vastrel lacks $f"
done
for f in /usr/lib/$arch/libZiva_XDQ.so.1 /usr/share/doc/libziva-xdq1/copyright; do
  in_package "$library_deb" | grep -qx "$f" || fail "libziva-xdq1 lacks $f"
done
for f in /usr/include/Ziva_XDQ.h /usr/lib/$arch/libZiva_XDQ.so /usr/lib/$arch/pkgconfig/ziva_xdq.pc \
         /usr/share/doc/libziva-xdq-dev/copyright; do
  in_package "$dev_deb" | grep -qx "$f" || fail "libziva-xdq-dev lacks $f"
done
grep -qx "Xdq_Lang.ini" "$root/usr/lib/vastrel/vastrel-installed" || fail "the installed mark does not list the shipped language list"
objdump -p "$root/usr/lib/$arch/libZiva_XDQ.so.1" | grep -q 'SONAME *libZiva_XDQ.so.1$' || fail "soname"
# The terminal's name for the library leads to the runtime package's file.
[ -f "$root/usr/lib/vastrel/$(readlink "$root/usr/lib/vastrel/libZiva_XDQ.so")" ] \
  || fail "/usr/lib/vastrel/libZiva_XDQ.so leads nowhere"
for page in vastrel ziva printer-sim; do
  man -l "$root/usr/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/man.log" || fail "man page of $page"
  [ -s "$work/man.log" ] && { cat "$work/man.log"; fail "man page of $page has warnings"; }
done
# The ziva page tells every command and option the program has.
for word in send send-file status preview check convert --tcp --serial --baud --parity --data-bits --stop-bits \
            --flow --network --timeout --start --middle --end --raw --no-error-check --unchanged --output \
            --keep-state --old --json --line --settings --now --clock --version "EXIT STATUS" EXAMPLES; do
  grep -q -- "$word" "$work/ziva.txt" || fail "man ziva does not tell $word"
done

# Every program tells the one release: the package's, the header's, the library's.
release=${version%-*}
grep -q "^#define ZIVA_XDQ_VERSION_STRING \"$release\"" "$root/usr/include/Ziva_XDQ.h" || fail "header version"
[ -f "$root/usr/lib/$arch/libZiva_XDQ.so.$release" ] || fail "no libZiva_XDQ.so.$release"
for program in Vastrel ziva printer-sim; do
  out=$(QT_QPA_PLATFORM=offscreen "$root/usr/lib/vastrel/$program" --version) || fail "$program --version"
  [[ "$out" == *" $release"* && "$out" == *"Ziva_XDQ $release, printer command language 6.00.03"* ]] \
    || fail "$program --version: $out"
done

program="$root/usr/lib/vastrel"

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

# ziva finds the same user's settings: its link is the address chosen above.
sed -i '/^\[CommunicationUsed\]/{n;s/.*/1000\r/}' "$settings"
out=$(env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" "${as_user[@]}" \
        "$root/usr/bin/ziva" status --timeout 1 2>&1 || true)
[[ "$out" == *10.20.30.40* ]] || fail "ziva did not take the user's settings: $out"

# Root, who could write the program folder, still keeps its files per user.
if [ "$(id -u)" -eq 0 ]; then
  chmod -R u+w "$program"
  before=$(snapshot)
  home="$work/root-home"
  settings="$home/.config/Vastrel/XDQ_Term.ini"
  mkdir -p "$home"
  as_user=()
  run_terminal none
  [ "$(snapshot)" = "$before" ] || fail "the program folder changed when root ran the terminal"
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    "$root/usr/bin/ziva" status --timeout 1 >/dev/null 2>&1 || true
  [ "$(snapshot)" = "$before" ] || fail "the program folder changed when root ran ziva"
fi

# Installed with dpkg into a root of this test's own, left with what an older
# version wrote into the program folder, then purged: nothing of ours stays.
dpkg_root="$work/dpkg-root"
mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates"
touch "$dpkg_root/var/lib/dpkg/status"
dpkg_in_root() { dpkg --root="$dpkg_root" --force-script-chrootless --force-not-root --force-depends \
                   --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg $*"; }; }
dpkg_in_root -i "$library_deb" "$terminal_deb" "$dev_deb"
[ -f "$dpkg_root/usr/lib/vastrel/vastrel-installed" ] || fail "dpkg did not install the program folder"
for name in XDQ_Term.ini Vastrel.ini Print.txt ZL_COM3_07.LGL; do echo old >"$dpkg_root/usr/lib/vastrel/$name"; done
dpkg_in_root -P vastrel libziva-xdq-dev libziva-xdq1
left=$(cd "$dpkg_root" && find usr -mindepth 1 \( ! -type d -o -path 'usr/lib/vastrel' \) 2>/dev/null || true)
[ -z "$left" ] || fail "left under /usr after the purge: $left"

echo "package test passed: $(basename "$terminal_deb") $(basename "$library_deb") $(basename "$dev_deb")"
