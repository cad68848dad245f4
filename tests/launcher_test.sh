#!/bin/bash
# The launcher that Yarn 4 runs must find the platform package's executable
# of its own version in every layout a package manager makes, looking from
# its real folder however it was started (through a link, by name on PATH),
# whatever the spacing of the platform package's package.json; pass the
# arguments, the caller's folder and the exit status through untouched;
# fork only to ask uname, when several systems' executables are installed
# or one that Node installs on machines that cannot run it too, or readlink,
# when started through a link that is not node_modules/.bin's; and say so
# when none is installed or none is made for the machine.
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
# with a stand-in executable that prints LABEL, its arguments and the folder
# it runs in, and exits with status 3. Its package.json is spaced as ours is,
# or, with the SHAPE one-line, on one line with no whitespace at all and no
# newline at its end, or, with the SHAPE loose, with whitespace of every
# kind JSON allows around each colon, Windows line ends, and another key
# before the version.
executable() {
    local dir=$1 label=$2 release=${3:-$version} shape=${4:-ours}
    mkdir -p "$dir/bin"
    case $shape in
    ours) printf '{\n  "name": "@brindlecast/%s",\n  "version": "%s",\n  "bin": { "brindlecast": "bin/brindlecast" }\n}\n' \
        "$label" "$release" ;;
    one-line) printf '{"name":"@brindlecast/%s","version":"%s","bin":{"brindlecast":"bin/brindlecast"}}' \
        "$label" "$release" ;;
    loose) printf '{ "name"\t:"@brindlecast/%s",\r\n\t"bin" : {"brindlecast" : "bin/brindlecast"} , "version" \r\n :\r\n\t "%s"\r\n}\r\n' \
        "$label" "$release" ;;
    esac >"$dir/package.json"
    printf '#!/bin/sh\nprintf %%s %s\nprintf " [%%s]" "$@"\necho\npwd -P\nexit 3\n' "$label" >"$dir/bin/brindlecast"
    chmod +x "$dir/bin/brindlecast"
}

# Runs COMMAND with two arguments, one holding a space, and checks that it
# ran the executable that prints EXPECTED, with both arguments, in the
# caller's folder, that the status came through, and how many programs the
# call started and how many times it forked.
check() {
    local name=$1 command=$2 expected=$3 programs=$4 forks=$5 status=0 out started forked
    out=$(strace -f -qq -e trace=%process -e signal=none -o "$work/trace" "$command" 'in put.html' out.pdf 2>"$work/err") ||
        status=$?
    started=$(grep -c 'execve(.* = 0$' "$work/trace")
    # Each process but the first is a fork.
    forked=$(($(cut -d' ' -f1 "$work/trace" | sort -u | wc -l) - 1))
    if [[ $out == "$expected [in put.html] [out.pdf]"$'\n'"$(pwd -P)" && $status == 3 && ! -s $work/err &&
        $started == "$programs" && $forked == "$forks" ]]; then
        echo "ok: $name: ran $expected with both arguments in the caller's folder, status 3 passed through;" \
            "programs started: $started, forks: $forked"
    else
        echo "FAIL: $name: printed [$out] and [$(<"$work/err")], status $status," \
            "programs started: $started (not $programs), forks: $forked (not $forks)"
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
check "node_modules, the only one installed" "$nm/@brindlecast/launcher/bin/brindlecast.bin" linux-arm64 2 0
check "node_modules, through the .bin link" "$nm/.bin/brindlecast" linux-arm64 2 0

# Two versions met: npm nests this launcher's own version in its folder and
# leaves the other beside it. The .bin link's folder reaches only the other
# one, so the launcher must look from its own, real folder.
project=$work/nested
nested=$project/node_modules/@brindlecast
launcher "$nested/launcher"
executable "$nested/launcher/node_modules/@brindlecast/$host" "$host"
executable "$nested/$host" old 0.0.1
mkdir -p "$project/node_modules/.bin"
ln -s ../@brindlecast/launcher/bin/brindlecast.bin "$project/node_modules/.bin/brindlecast"
check "its own version nested, another beside" "$nested/launcher/bin/brindlecast.bin" "$host" 2 0
check "nested, through the .bin link" "$project/node_modules/.bin/brindlecast" "$host" 2 0
PATH=$project/node_modules/.bin:$PATH check "nested, by name with node_modules/.bin first on PATH" brindlecast "$host" 2 0
(cd "$project" && PATH=node_modules/.bin:$PATH check "nested, by name with the relative node_modules/.bin on PATH" \
    brindlecast "$host" 2 0) || failures=$((failures + 1))
# A link of another shape, here a relative one to the .bin link, costs one
# readlink.
mkdir "$work/bin"
ln -s ../nested/node_modules/.bin/brindlecast "$work/bin/brindlecast"
check "nested, through a link to the .bin link" "$work/bin/brindlecast" "$host" 3 1

# The launcher nested under another package, its platform package hoisted to
# the top, where Node's lookup finds it.
hoisted=$work/hoisted/node_modules
launcher "$hoisted/other/node_modules/@brindlecast/launcher"
executable "$hoisted/@brindlecast/$host" "$host"
check "nested, with the platform package hoisted" "$hoisted/other/node_modules/@brindlecast/launcher/bin/brindlecast.bin" \
    "$host" 2 0
(cd "$hoisted/other/node_modules/@brindlecast/launcher" &&
    check "started by a relative path" bin/brindlecast.bin "$host" 2 0) ||
    failures=$((failures + 1))

# Any spacing JSON allows: the launcher's own version nested, on one line or
# loosely spaced, and another version beside in the same shape.
for shape in one-line loose; do
    nested=$work/$shape/node_modules/@brindlecast
    launcher "$nested/launcher"
    executable "$nested/launcher/node_modules/@brindlecast/$host" "$host" "$version" "$shape"
    executable "$nested/$host" old 0.0.1 "$shape"
    check "package.json $shape, its own version nested" "$nested/launcher/bin/brindlecast.bin" "$host" 2 0
done
# Versions that hold this one are not this one: nearer to the launcher than
# its own version, they are passed over.
near=$work/near/node_modules
launcher "$near/a/node_modules/b/node_modules/@brindlecast/launcher"
executable "$near/a/node_modules/b/node_modules/@brindlecast/$host" pre-release "$version-rc.1" one-line
executable "$near/a/node_modules/@brindlecast/$host" longer "1$version" one-line
executable "$near/@brindlecast/$host" "$host" "$version" one-line
check "versions $version-rc.1 and 1$version nearer, $version at the top" \
    "$near/a/node_modules/b/node_modules/@brindlecast/launcher/bin/brindlecast.bin" "$host" 2 0

# pnpm's store, started through the project's link to the launcher's folder,
# with another version at the top of the project.
store=$work/pnpm/node_modules/.pnpm
launcher "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/launcher"
executable "$store/@brindlecast+$host@$version/node_modules/@brindlecast/$host" "$host"
ln -s "../../../@brindlecast+$host@$version/node_modules/@brindlecast/$host" \
    "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/$host"
executable "$work/pnpm/node_modules/@brindlecast/$host" old 0.0.1
ln -s "../.pnpm/@brindlecast+launcher@$version/node_modules/@brindlecast/launcher" "$work/pnpm/node_modules/@brindlecast/launcher"
check "pnpm's store" "$store/@brindlecast+launcher@$version/node_modules/@brindlecast/launcher/bin/brindlecast.bin" "$host" 2 0
check "pnpm's store, through the link to the launcher's folder" \
    "$work/pnpm/node_modules/@brindlecast/launcher/bin/brindlecast.bin" "$host" 2 0

unplugged=$work/yarn/.yarn/unplugged
launcher "$unplugged/@brindlecast-launcher-npm-$version-0a1b2c3d4e/node_modules/@brindlecast/launcher"
executable "$unplugged/@brindlecast-$host-npm-$version-5f6a7b8c9d/node_modules/@brindlecast/$host" "$host"
# Another version's package, left behind, is not this launcher's.
executable "$unplugged/@brindlecast-$host-npm-0.0.1-1a2b3c4d5e/node_modules/@brindlecast/$host" "old"
check "Yarn's unplugged packages" \
    "$unplugged/@brindlecast-launcher-npm-$version-0a1b2c3d4e/node_modules/@brindlecast/launcher/bin/brindlecast.bin" \
    "$host" 2 0

many=$work/many/node_modules/@brindlecast
launcher "$many/launcher"
# Every system that has a uname, as the launcher's cases are.
installed=
while IFS='|' read -r platform uname; do
    [[ $uname ]] || continue
    executable "$many/$platform" "$platform"
    installed+=${installed:+, }$platform
done < <("$platforms" fields npm uname)
# Several systems' executables: one uname more picks this system's.
check "several systems installed ($installed)" "$many/launcher/bin/brindlecast.bin" "$host" 3 1

none=$work/none/node_modules/@brindlecast
launcher "$none/launcher"
status=0
out=$("$none/launcher/bin/brindlecast.bin" page.html out.pdf 2>&1) || status=$?
expected="brindlecast: @brindlecast/$host@$version, which holds the brindlecast executable for this system, is not installed"
if [[ $status == 127 && $out == "$expected" ]]; then
    echo "ok: none installed: status 127 and: $out"
else
    echo "FAIL: none installed: status $status and [$out]"
    failures=$((failures + 1))
fi

# Node gives the packages of ppc64le and 32-bit Arm to machines that cannot
# run their executables too: it calls big-endian ppc64 ppc64, and ARMv5 arm.
# With one of those installed alone, the launcher asks uname, here a stand-in
# first on PATH that names the machine, and starts the executable only where
# uname names a machine of the table: a 32-bit Arm system on a 64-bit
# kernel is one.
mkdir "$work/uname"
# shellcheck disable=SC2016 # The stand-in reads MACHINE when it runs.
printf '#!/bin/sh\necho "$MACHINE"\n' >"$work/uname/uname"
chmod +x "$work/uname/uname"
for case in "linux-ppc64|Linux ppc64le|runs" "linux-ppc64|Linux ppc64|refuses" "linux-arm|Linux armv7l|runs" \
    "linux-arm|Linux aarch64|runs" "linux-arm|Linux armv5tel|refuses" "linux-arm|Linux armv4tl|refuses"; do
    IFS='|' read -r platform machine outcome <<<"$case"
    alone=$work/alone-$platform/node_modules/@brindlecast
    [[ -d $alone ]] || { launcher "$alone/launcher" && executable "$alone/$platform" "$platform"; }
    if [[ $outcome == runs ]]; then
        MACHINE=$machine PATH=$work/uname:$PATH check "$platform alone, where uname says $machine" \
            "$alone/launcher/bin/brindlecast.bin" "$platform" 3 1
        continue
    fi
    status=0
    out=$(MACHINE=$machine PATH=$work/uname:$PATH "$alone/launcher/bin/brindlecast.bin" page.html out.pdf 2>&1) || status=$?
    if [[ $status == 127 && $out == "brindlecast: no brindlecast executable is made for $machine" ]]; then
        echo "ok: $platform alone, where uname says $machine: status 127 and: $out"
    else
        echo "FAIL: $platform alone, where uname says $machine: status $status and [$out]"
        failures=$((failures + 1))
    fi
done

((failures == 0))
