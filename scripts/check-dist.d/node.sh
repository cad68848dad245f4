# shellcheck shell=bash disable=SC2154,SC2164
# Sourced by scripts/check-dist, whose variables and checks it uses, and
# whose set -e ends the run at a failed cd.
# Node: each pinned package manager adds the fixture to an empty project with
# its README line and install scripts off, and again from the lockfile after
# the install is removed. Each time a package script and the manager's exec
# form must write the document, a failed call must pass its line and status
# 1 through, one call must start exactly the programs listed for the
# manager, and the path API, required and imported, must give the
# executable, which runs by path and by name with its folder first on PATH.
#
# npm, Yarn 1 and bun link the command of the platform package that
# brindlecast brings, so a call is the executable alone. pnpm and Yarn 4
# link the commands of direct dependencies only: pnpm's users add the
# platform packages themselves, as optional dependencies of which pnpm
# installs the one for the machine; pnpm's shell shim, which runs dirname,
# sed and uname, starts the executable, unless the project asks pnpm to link
# executables themselves (prefer-symlinked-executables). Yarn 4's users add
# the launcher package, which Yarn runs from a shell wrapper of its own and
# which starts the executable of the platform package beside it. pnpm's and
# Yarn 4's users add brindlecast beside, for the path API; under Plug'n'Play
# an ES module's import needs Yarn's ESM loader, which Yarn makes for a
# project of type module, or with pnpEnableEsmLoader as here.
start_npm_registry

# The platform packages of the table, which the READMEs give pnpm's users.
platforms=$(scripts/platforms npm-names | sed 's|^|@brindlecast/|' | xargs)
names=$(scripts/platforms npm-names | paste -sd,)
for readme in README.md packaging/npm/README.md; do
    grep -qF "pnpm add --save-optional @brindlecast/{$names}" "$readme" ||
        fail "$readme does not give pnpm's users @brindlecast/{$names}"
done
pnpm_add="add --save-optional --ignore-scripts $platforms;add --save-dev --ignore-scripts brindlecast"
pnpm_shim="brindlecast brindlecast dirname sed uname"
# name | the adds, separated by ; | exec form | reinstall | what one call starts
managers=(
    "npm|install --save-dev --ignore-scripts brindlecast|exec -- brindlecast|ci --ignore-scripts|brindlecast"
    "pnpm9|$pnpm_add|exec brindlecast|install --frozen-lockfile --ignore-scripts|$pnpm_shim"
    "pnpm10|$pnpm_add|exec brindlecast|install --frozen-lockfile --ignore-scripts|$pnpm_shim"
    "pnpm9-symlinked|$pnpm_add|exec brindlecast|install --frozen-lockfile --ignore-scripts|brindlecast"
    "pnpm10-symlinked|$pnpm_add|exec brindlecast|install --frozen-lockfile --ignore-scripts|brindlecast"
    "yarn1|add --dev --ignore-scripts brindlecast|brindlecast|install --frozen-lockfile --ignore-scripts|brindlecast"
    "yarn4-pnp|add --dev @brindlecast/launcher brindlecast|brindlecast|install --immutable|brindlecast brindlecast brindlecast.bin"
    "yarn4-node-modules|add --dev @brindlecast/launcher brindlecast|brindlecast|install --immutable|brindlecast brindlecast brindlecast.bin"
    "bun|add --dev --ignore-scripts brindlecast|x brindlecast|install --frozen-lockfile --ignore-scripts|brindlecast"
)

# Runs the pinned package manager with ARGS in the project folder, adding
# its output to the project's log, and fails with MESSAGE and the log when it
# fails.
logged() {
    local message=$1
    shift
    manager "$@" >>log 2>&1 || { cat log; fail "$message"; }
}

# The checks of one install, in the project folder: the package script and
# the exec form write the document, a failed call passes its line and status
# through, one call starts exactly the programs EXPECTED, of which one is the
# executable and none is Node.js, and the path API gives the executable.
check_project() {
    local name=$1 exec=$2 expected=$3 started program executables=0
    rm -f out.pdf exec.pdf fail.err fail.status execve.log api.path api.error api.pdf api-esm.path name.pdf
    logged "$name: the package script failed" "$name" run test
    cmp out.pdf "$root/tests/data/placeholder.pdf"
    # shellcheck disable=SC2086
    logged "$name: the exec form failed" "$name" $exec page.html exec.pdf
    cmp exec.pdf "$root/tests/data/placeholder.pdf"
    logged "$name: the failing call's script failed" "$name" run fail
    [[ $(<fail.status) == 1 && $(<fail.err) == 'open nodir/out.pdf: no such file or directory' ]] ||
        fail "$name: a failed call gave status $(<fail.status) and: $(<fail.err)"
    logged "$name: the counted call failed" "$name" run count
    started=$(programs_started execve.log)
    [[ $started == "$expected" ]] || fail "$name: one call starts [$started], not [$expected]"
    for program in $(started_paths execve.log); do
        if cmp -s "$program" "$binary"; then executables=$((executables + 1)); fi
    done
    ((executables == 1)) || fail "$name: one call starts the executable $executables times"
    echo "script, exec form and failed call pass; one call starts: $started"
    logged "$name: the path API failed" "$name" run api
    check_executable "$(<api.path)"
    check_alone "$(<api.path)"
    [[ $(<api-esm.path) == "$(<api.path)" ]] || fail "$name: import gave $(<api-esm.path), require $(<api.path)"
    cmp api.pdf "$root/tests/data/placeholder.pdf"
    cmp name.pdf "$root/tests/data/placeholder.pdf"
    echo "required and imported alike; the path and the name with its folder first on PATH write the document"
}

for row in "${managers[@]}"; do
    IFS='|' read -r name adds exec reinstall expected <<<"$row"
    project=$work/$name
    mkdir -p "$project"
    cp tests/dist/api/* "$project/"
    cat >"$project/package.json" <<'JSON'
{
  "name": "project",
  "version": "1.0.0",
  "private": true,
  "scripts": {
    "test": "brindlecast page.html out.pdf",
    "fail": "sh -c 'brindlecast page.html nodir/out.pdf 2>fail.err; echo $? >fail.status'",
    "count": "strace -f -qq -e trace=execve -e signal=none -o execve.log brindlecast page.html count.pdf",
    "api": "node api.cjs && node api.mjs",
    "time": "sh -c '\"$SPAWN_TIMER\" 300 . -- bare \"$BARE\" page.html -- brindlecast \"$(command -v brindlecast)\" page.html'"
  }
}
JSON
    case $name in
    yarn4*)
        touch "$project/yarn.lock"
        cat >"$project/.yarnrc.yml" <<YAML
npmRegistryServer: "$registry"
unsafeHttpWhitelist: ["127.0.0.1"]
npmMinimalAgeGate: 0
enableScripts: false
enableTelemetry: false
enableGlobalCache: false
globalFolder: "$work/cache/yarn4"
nodeLinker: ${name#yarn4-}
pnpEnableEsmLoader: true
YAML
        ;;
    *-symlinked) echo 'prefer-symlinked-executables=true' >"$project/.npmrc" ;;
    esac
    cd "$project"
    IFS=';' read -ra steps <<<"$adds"
    for add in "${steps[@]}"; do
        echo "== $name: $add"
        # shellcheck disable=SC2086
        logged "$name could not add the fixture" "$name" $add
    done
    for command in node_modules/.bin/brindlecast .yarn/unplugged/*/node_modules/@brindlecast/launcher/bin/brindlecast.bin; do
        [[ -e $command ]] && echo "$command: $(file -b "$command")"
    done
    # A shim shows the line that starts the executable.
    if [[ -f node_modules/.bin/brindlecast && ! -L node_modules/.bin/brindlecast ]]; then
        grep -F '/bin/brindlecast"' node_modules/.bin/brindlecast || echo "(no line of the shim names the executable)"
    fi
    check_project "$name" "$exec" "$expected"
    if [[ $name == npm ]]; then
        node "$pinned/typescript/bin/tsc" --noEmit --strict --module node16 --moduleResolution node16 \
            types.mts types.cts || fail "the path API's type declarations fail TypeScript"
        echo "TypeScript $(node "$pinned/typescript/bin/tsc" --version | cut -d' ' -f2) checks the declarations as an ES module and as CommonJS"
    fi
    echo "== $name: $reinstall, after removing the install"
    rm -rf node_modules .pnp.cjs .pnp.loader.mjs .yarn
    # shellcheck disable=SC2086
    logged "$name could not reinstall from the lockfile" "$name" $reinstall
    check_project "$name" "$exec" "$expected"
    SPAWN_TIMER=$spawn_timer BARE=$binary manager "$name" run time >time.log 2>>log ||
        { cat log; fail "$name: the timed run failed"; }
    grep -E $'^(bare|brindlecast)\t' time.log | sed "s/^brindlecast/$name/"
    cd "$root"
done
