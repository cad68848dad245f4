#!/bin/bash
# scripts/install-packages installs one set of packages at a time, as checks
# that run beside each other may ask at once and apt-get cannot fetch the
# package lists twice at once: while another install holds its lock, it
# calls no apt-get, and once the lock is free it installs what is still
# missing, and nothing that the install before it installed; packages that
# are all installed need no lock. apt-get here is a stand-in that records
# its calls, and dpkg-query one that can be told that the missing package
# has been installed. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
lock=/run/lock/brindlecast-install-packages
work=$(mktemp -d)
holder=
cleanup() {
    [[ -z $holder ]] || kill "$holder" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install_packages_test: $*" >&2; exit 1; }
[[ $(id -u) == 0 ]] || fail "needs root, as install-packages installs only as root"

mkdir "$work/bin"
missing=brindlecast-no-such-package
printf '#!/bin/sh\necho "$*" >>"%s/calls"\n' "$work" >"$work/bin/apt-get"
# dpkg-query says that the missing package is installed once another
# install has installed it, which the test marks with a file.
cat >"$work/bin/dpkg-query" <<SH
#!/bin/sh
for last; do :; done
if [ "\$last" = $missing ] && [ -e "$work/installed" ]; then printf 'install ok installed'; exit 0; fi
exec /usr/bin/dpkg-query "\$@"
SH
chmod +x "$work/bin/apt-get" "$work/bin/dpkg-query"
export PATH="$work/bin:$PATH"

# Another install holds the lock, as a sleep that holds it open. It waits
# its turn, as a real install beside this test may hold the lock for minutes.
hold_lock() {
    rm -f "$work/held"
    (exec 9>"$lock" && flock 9 && touch "$work/held" && exec sleep 60) &
    holder=$!
    for _ in $(seq 6000); do [[ -e $work/held ]] && break; sleep 0.1; done
    [[ -e $work/held ]] || fail "could not take the lock"
}
# Starts an install of the missing package and of an installed one, which
# must wait without calling apt-get while the lock is held.
waiting_install() {
    scripts/install-packages bash "$missing" &
    installer=$!
    sleep 2
    [[ ! -e $work/calls ]] || fail "apt-get ran while another install held the lock: $(cat "$work/calls")"
    kill -0 "$installer" 2>/dev/null || fail "install-packages ended while another install held the lock"
}
release_lock() {
    kill "$holder"
    holder=
    wait "$installer" || fail "install-packages failed once the lock was free"
}
mkdir -p "${lock%/*}"

hold_lock
timeout 10 scripts/install-packages bash coreutils ||
    fail "packages that are all installed waited for the lock, or failed"
waiting_install
echo "while another install holds the lock: no apt-get, and installed packages pass at once"
release_lock
if ! grep -q "^install .* $missing\$" "$work/calls" || grep -qw bash "$work/calls"; then
    fail "once the lock was free, apt-get was not asked for $missing alone: $(cat "$work/calls")"
fi
echo "once the lock is free: apt-get installs what is missing, and nothing else"

rm "$work/calls"
hold_lock
waiting_install
touch "$work/installed"
release_lock
[[ ! -e $work/calls ]] || fail "apt-get was asked again for what the install before it had installed: $(cat "$work/calls")"
echo "what the install that held the lock installed is not installed again"
