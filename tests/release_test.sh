#!/bin/bash
# A release verifies as the README tells users and RELEASING.md maintainers
# to verify it: dist/SHA256SUMS lists every file of dist/ with its SHA-256,
# and scripts/sign, run on a copy with a throwaway key, signs SHA256SUMS and
# each jar and pom of the Maven repository, as Maven Central asks, so that
# gpg finds each signature good and made by that key. Then each way a
# release can go wrong must fail that verification, with its own message.
#
# Usage: tests/release_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit
[[ -f dist/SHA256SUMS ]] || { echo "release_test: no dist/: run scripts/dist" >&2 && exit 1; }
start=$SECONDS
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
trap 'gpgconf --kill all; rm -rf "$work"' EXIT
mkdir -m 0700 "$GNUPGHOME"
# Makes a key without a passphrase for NAME and prints its fingerprint.
new_key() {
    gpg --batch --quiet --passphrase '' --quick-gen-key "$1 <$1@brindlecast.invalid>" ed25519 sign 1d 2>/dev/null
    gpg --list-secret-keys --with-colons "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
key=$(new_key release-test)

# Prints, for the release in DIR, every fault that its users would find,
# and fails if there is one.
verify() {
    local dir=$1 listed present file faults=0
    listed=$(cut -c67- "$dir/SHA256SUMS" | sort)
    present=$(cd "$dir" && find . -type f ! -name SHA256SUMS ! -name '*.asc' -printf '%P\n' | sort)
    if [[ $listed != "$present" ]]; then
        echo "SHA256SUMS lists not: $(comm -13 <(echo "$listed") <(echo "$present") | xargs)"
        faults=$((faults + 1))
    fi
    (cd "$dir" && sha256sum --quiet --strict -c SHA256SUMS 2>&1) || faults=$((faults + 1))
    while IFS= read -r file; do
        if [[ ! -f $file.asc ]]; then
            echo "${file#"$dir"/}: no signature"
            faults=$((faults + 1))
        elif ! gpg --batch --status-fd 1 --verify "$file.asc" "$file" 2>/dev/null | grep -q "^\[GNUPG:\] VALIDSIG $key "; then
            echo "${file#"$dir"/}: no good signature by $key"
            faults=$((faults + 1))
        fi
    done < <(echo "$dir/SHA256SUMS" && find "$dir/maven" -name '*.jar' -o -name '*.pom' | sort)
    ((faults == 0))
}

scripts/sign "$work/signed" 2>/dev/null && { echo "FAIL: sign signed a folder that is not there" && exit 1; }
cp -R dist "$work/signed"
scripts/sign "$work/signed" || exit
signatures=$(find "$work/signed" -name '*.asc' | wc -l)
maven=$(find "$work/signed/maven" -name '*.jar' -o -name '*.pom' | wc -l)
failures=0
if said=$(verify "$work/signed") && ((signatures == maven + 1)); then
    echo "ok: $(wc -l <dist/SHA256SUMS) files summed, $signatures signatures good, by the key $key"
else
    echo "FAIL: the signed release: $signatures signatures for $maven Maven files and SHA256SUMS; $said"
    failures=$((failures + 1))
fi

# Each case breaks a copy of the signed release made of links to its files,
# so a breakage writes a new file in place of the one it changes.
# Rewrites FILE with one more byte.
change() {
    { cat "$1" && printf x; } >"$1.new" && mv "$1.new" "$1"
}
jar=$(cd "$work/signed" && find maven -name 'brindlecast-*[0-9].jar')
other=$(new_key someone-else)
# Each case: what goes wrong|what the check must say|how, run in the copy.
cases=(
    "a file left out of SHA256SUMS|SHA256SUMS lists not: $jar|sed -i '\\|  $jar\$|d' SHA256SUMS"
    "a file changed after it was summed|$jar: FAILED|change $jar"
    "a file added with its sum|SHA256SUMS: no good signature by $key|echo added >added && sha256sum added | sed -i '\$r /dev/stdin' SHA256SUMS"
    "a tampered signature|SHA256SUMS: no good signature by $key|sed -E -i '3s/^(.{20})A/\\1B/;t;3s/^(.{20})./\\1A/' SHA256SUMS.asc"
    "a Maven file without its signature|${jar%.jar}.pom: no signature|rm ${jar%.jar}.pom.asc"
    "a signature by another key|$jar: no good signature by $key|rm $jar.asc && gpg --batch --local-user $other --armor --detach-sign --output $jar.asc $jar"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name expected breakage <<<"$case"
    copy=$work/case
    rm -rf "$copy" && cp -Rl "$work/signed" "$copy"
    (cd "$copy" && eval "$breakage") >/dev/null 2>&1 || { echo "FAIL: $name: could not break the copy" && exit 1; }
    if said=$(verify "$copy"); then
        echo "FAIL: $name: verified"
        failures=$((failures + 1))
    elif grep -qxF "$expected" <<<"$said"; then
        echo "ok: $name: $expected"
    else
        echo "FAIL: $name: said [$said], not [$expected]"
        failures=$((failures + 1))
    fi
done
echo "release_test: $((SECONDS - start)) s"
((failures == 0))
