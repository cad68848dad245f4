#!/bin/bash
# The launcher that Yarn 4 runs must find the platform package's executable
# in every layout a package manager makes, pass the arguments and the exit
# status through untouched, choose by uname only when several systems'
# executables are installed, and say so when none is.
#
# Usage: launcher_test.sh LAUNCHER_TEMPLATE VERSION
set -u

template=$1
version=$2
if ! command -v strace >/dev/null; then
    echo "missing strace"
    # CI must never pass without this check; elsewhere ctest reports a skip.
    [[ ${CI:-} == true ]] && exit 1
    exit 77
fi
platforms=$(dirname "$0")/../scripts/platforms
host=$("$platforms" npm-name-for "$(uname -sm)")
[[ $host ]] || { echo "no platform package for $(uname -sm)" && exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# Installs the launcher at DIR/bin/brindlecast.bin.
launcher() {
    mkdir -p "$1/bin"
    "$platforms" launcher "$template" | sed "s/@VERSION@/$version/g" >"$1/bin/brindlecast.bin"
    chmod +x "$1/bin/brindlecast.bin"
}
# Installs the platform package of VERSION (the launcher's by default) at DIR,
# with a stand-in executable that prints PLATFORM and its arguments and exits
# with status 3.
executable() {
    mkdir -p "$1/bin"
    printf '{\n  "name": "@brindlecast/%s",\n  "version": "%s",\n  "bin": { "brindlecast": "bin/brindlecast" }\n}\n' \
        "$2" "${3:-$version}" >"$1/package.json"
    printf '#!/bin/sh\nprintf %%s %s\nprintf " [%%s]" "$@"\necho\nexit 3\n' "$2" >"$1/bin/brindlecast"
    chmod +x "$1/bin/brindlecast"
}

# Runs COMMAND with two arguments, one holding a space, and checks what it
# printed and its status, and how many programs it started.
check() {
    local name=$1 command=$2 expected=$3 programs=$4 status=0 out started
    out=$(strace -f -qq -e trace=execve -e signal=none -o "$work/execve" "$command" 'in put.html' out.pdf 2>"$work/err") ||
        status=$?
    started=$(grep -c ' = 0$' "$work/execve")
    if [[ $out == "$expected" && $status == 3 && $started == "$programs" && ! -s $work/err ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name: printed [$out] and [$(<"$work/err")], status $status, $started programs started"
        failures=$((failures + 1))
        return 1
    fi
}

nm=$work/npm/node_modules
launcher "$nm/@brindlecast/launcher"
executable "$nm/@brindlecast/linux-arm64" linux-arm64
mkdir -p "$nm/.bin"
ln -s ../@brindlecast/launcher/bin/brindlecast.bin "$nm/.bin/brindlecast"
# With one executable installed, whatever its system, the launcher asks no
# one: the call starts the launcher and the executable only.
check "node_modules, the only one installed" "$nm/@brindlecast/launcher/bin/brindlecast.bin" \
    'linux-arm64 [in put.html] [out.pdf]' 2
check "node_modules, through the .bin link" "$nm/.bin/brindlecast" 'linux-arm64 [in put.html] [out.pdf]' 2

# Two versions met: npm nests this launcher's own version in its folder and
# leaves the other beside it.
nested=$work/nested/node_modules/@brindlecast
launcher "$nested/launcher"
executable "$nested/launcher/node_modules/@brindlecast/$host" "$host"
executable "$nested/$host" old 0.0.1
check "its own version nested, another beside" "$nested/launcher/bin/brindlecast.bin" "$host [in put.html] [out.pdf]" 2

# The launcher nested under another package, its platform package hoisted to
# the top, where Node's lookup finds it.
hoisted=$work/hoisted/node_modules
launcher "$hoisted/other/node_modules/@brindlecast/launcher"
executable "$hoisted/@brindlecast/$host" "$host"
check "nested, with the platform package hoisted" "$hoisted/other/node_modules/@brindlecast/launcher/bin/brindlecast.bin" \
    "$host [in put.html] [out.pdf]" 2
(cd "$hoisted/other/node_modules/@brindlecast/launcher" &&
    check "started by a relative path" bin/brindlecast.bin "$host [in put.html] [out.pdf]" 2) ||
    failures=$((failures + 1))

store=$work/pnpm/node_modules/.pnpm
launcher "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/launcher"
executable "$store/@brindlecast+$host@$version/node_modules/@brindlecast/$host" "$host"
ln -s "../../../@brindlecast+$host@$version/node_modules/@brindlecast/$host" \
    "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/$host"
check "pnpm's store" "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/launcher/bin/brindlecast.bin" \
    "$host [in put.html] [out.pdf]" 2

unplugged=$work/yarn/.yarn/unplugged
launcher "$unplugged/@brindlecast-launcher-npm-$version-0a1b2c3d4e/node_modules/@brindlecast/launcher"
executable "$unplugged/@brindlecast-$host-npm-$version-5f6a7b8c9d/node_modules/@brindlecast/$host" "$host"
# Another version's package, left behind, is not this launcher's.
executable "$unplugged/@brindlecast-$host-npm-0.0.1-1a2b3c4d5e/node_modules/@brindlecast/$host" "old"
check "Yarn's unplugged packages" \
    "$unplugged/@brindlecast-launcher-npm-$version-0a1b2c3d4e/node_modules/@brindlecast/launcher/bin/brindlecast.bin" \
    "$host [in put.html] [out.pdf]" 2

many=$work/many/node_modules/@brindlecast
launcher "$many/launcher"
for platform in linux-x64 linux-arm64 darwin-x64 darwin-arm64; do executable "$many/$platform" "$platform"; done
# Several systems' executables: one uname more picks this system's.
check "several systems installed" "$many/launcher/bin/brindlecast.bin" "$host [in put.html] [out.pdf]" 3

none=$work/none/node_modules/@brindlecast
launcher "$none/launcher"
status=0
out=$("$none/launcher/bin/brindlecast.bin" page.html out.pdf 2>&1) || status=$?
expected="brindlecast: @brindlecast/$host@$version, which holds the brindlecast executable for this system, is not installed"
if [[ $status == 127 && $out == "$expected" ]]; then
    echo "ok: none installed"
else
    echo "FAIL: none installed: status $status and [$out]"
    failures=$((failures + 1))
fi

((failures == 0))
