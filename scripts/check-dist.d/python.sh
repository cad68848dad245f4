# shellcheck shell=bash disable=SC2154,SC2164
# Sourced by scripts/check-dist, whose variables and checks it uses, and
# whose set -e ends the run at a failed cd.
# Python: the wheel installed with pip into a fresh venv and with pipx. The
# command each puts on PATH must be the executable itself, and the path API
# must give it from the venv's own interpreter, never activated.
echo "== pip install --no-index --find-links dist/wheel brindlecast, in a fresh venv"
/usr/bin/python3 -m venv "$work/venv"
"$work/venv/bin/pip" install --quiet --no-index --find-links dist/wheel brindlecast
"$work/venv/bin/pip" show brindlecast | grep -E '^(Name|Version):'
# Passes when the COMMAND that an install put on PATH is the executable
# itself: it writes the document and one call starts nothing else.
check_command() {
    check_executable "$(readlink -f "$1")"
    check_calls "$1"
    [[ $(programs_started "$work/execve" "$1" page.html "$work/out.pdf") == brindlecast ]] ||
        fail "one call of $1 starts more than the executable"
}
check_command "$work/venv/bin/brindlecast"
path=$(cd / && "$work/venv/bin/python" -c 'import brindlecast; print(brindlecast.executable())')
[[ $path == "$work/venv/bin/brindlecast" ]] || fail "the path API gave $path, not the venv's bin/brindlecast"
check_executable "$path"
check_calls "$work/venv/bin/python" -m brindlecast

echo "== pipx install of the wheel"
# pipx also tries to upgrade pip in a shared venv of its own, which fails
# with no index and leaves the install alone.
wheel=$(ls dist/wheel/brindlecast-*-manylinux_*_x86_64.*.whl)
PIPX_HOME=$work/pipx PIPX_BIN_DIR=$work/pipx/bin PIP_NO_INDEX=1 pipx install "$wheel" >"$work/pipx.log" 2>&1 ||
    { cat "$work/pipx.log"; fail "pipx install failed"; }
check_command "$work/pipx/bin/brindlecast"

echo "== the path API when the executable is gone from the environment"
cp -a "$work/venv" "$work/broken-venv"
rm "$work/broken-venv/bin/brindlecast"
status=0
"$work/broken-venv/bin/python" -c 'import brindlecast; brindlecast.executable()' 2>"$work/err" || status=$?
grep -q '^FileNotFoundError: brindlecast: the wheel installed beside .* has no brindlecast for this system (linux)' "$work/err" ||
    fail "with no executable the path API gave status $status and: $(<"$work/err")"
tail -1 "$work/err"

echo "== start-up of the Python installs against the bare binary"
time_against_bare 300 venv "$work/venv/bin/brindlecast" page.html -- pipx "$work/pipx/bin/brindlecast" page.html
time_against_bare 30 python-m "$work/venv/bin/python" -m brindlecast page.html
