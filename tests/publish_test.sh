#!/bin/bash
# The release workflow's own steps, run here on a copy of dist/ as far as
# they go without the registries: scripts/sign-release signs with a
# throwaway subkey, given as the workflow's secrets give it, whose primary
# key a KEYS file publishes, and then scripts/publish --dry-run checks what
# each channel would send and prints the commands that would send it. A key
# that KEYS does not publish, a wrong passphrase, no KEYS, a file changed
# after dist/, and a tag of another version must each fail.
#
# Usage: tests/publish_test.sh
set -uo pipefail
cd "$(dirname "$0")/.." || exit
[[ -f dist/SHA256SUMS ]] || { echo "publish_test: no dist/: run scripts/dist" >&2 && exit 1; }
work=$(mktemp -d)
export GNUPGHOME=$work/gnupg
trap 'gpgconf --kill all; rm -rf "$work"' EXIT
mkdir -m 0700 "$GNUPGHOME"
failures=0
fail() { echo "FAILED: $*" && failures=$((failures + 1)); }

# A key as the maintainers' is made: a primary key that only certifies, with
# a passphrase, and a subkey that signs. Prints the primary's fingerprint.
new_key() {   # NAME
    local fingerprint
    gpg --batch --quiet --passphrase "$1 words" --quick-gen-key "$1 <$1@brindlecast.invalid>" ed25519 cert 1d 2>/dev/null
    fingerprint=$(gpg --list-secret-keys --with-colons "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
    gpg --batch --quiet --pinentry-mode loopback --passphrase "$1 words" --quick-add-key "$fingerprint" ed25519 sign 1d 2>/dev/null
    echo "$fingerprint"
}
key=$(new_key maintainers)
other=$(new_key other)
# KEYS as RELEASING.md has the maintainers write it, and the secret: the
# signing subkey alone.
gpg --fingerprint "$key" >"$work/KEYS" && gpg --armor --export "$key" >>"$work/KEYS"
gpg --armor --export "$other" >"$work/OTHER-KEYS"
secret=$(gpg --batch --pinentry-mode loopback --passphrase "maintainers words" --armor --export-secret-subkeys "$key")
copy() {   # FOLDER: a copy of dist/
    rm -rf "$1" && cp -R dist "$1"
}
# Runs scripts/sign-release, which must pass or fail as EXPECTED says.
sign() {   # EXPECTED WHY DIST KEYS PASSPHRASE
    local status=0
    RELEASE_SIGNING_KEY=$secret RELEASE_SIGNING_PASSPHRASE=$5 GNUPGHOME=/nonexistent \
        scripts/sign-release "$3" "$4" >"$work/log" 2>&1 || status=$?
    sed 's/^/    /' "$work/log"
    if [[ $1 == pass ]] && ((status != 0)); then fail "sign-release $2: status $status"; fi
    if [[ $1 == fail ]] && ((status == 0)); then fail "sign-release passed $2"; fi
    [[ $1 == pass ]] || echo "sign-release fails $2"
}

copy "$work/dist"
sign pass "with the maintainers' subkey" "$work/dist" "$work/KEYS" "maintainers words"
[[ -f $work/dist/SHA256SUMS.asc ]] || fail "sign-release wrote no SHA256SUMS.asc"
gpg --batch --quiet --verify "$work/dist/SHA256SUMS.asc" "$work/dist/SHA256SUMS" 2>/dev/null || fail "SHA256SUMS.asc does not verify"
copy "$work/unsigned"
sign fail "with a key that KEYS does not publish" "$work/unsigned" "$work/OTHER-KEYS" "maintainers words"
sign fail "with a wrong passphrase" "$work/unsigned" "$work/KEYS" "wrong words"
sign fail "with no KEYS" "$work/unsigned" "$work/NO-KEYS" "maintainers words"

# Each channel's route, sending nothing.
for channel in github npm gem cargo nuget maven oci go composer action; do
    echo "-- scripts/publish --dry-run $channel"
    scripts/publish --dry-run "$channel" "$work/dist" 2>&1 | sed 's/^/    /'
    ((PIPESTATUS[0] == 0)) || fail "publish --dry-run $channel"
done
# A secret is never printed, as it stands or encoded.
NUGET_API_KEY='publish test secret' MAVEN_CENTRAL_TOKEN='publish:test' scripts/publish --dry-run nuget "$work/dist" >"$work/log" 2>&1
MAVEN_CENTRAL_TOKEN='publish:test' scripts/publish --dry-run maven "$work/dist" >>"$work/log" 2>&1
if grep -e 'publish.\{0,2\}test' -e "$(printf publish:test | base64 -w0)" "$work/log"; then
    fail "publish printed a secret"
fi
grep -q -- '--api-key \*\*\*' "$work/log" || fail "publish did not print the NuGet key as ***: $(cat "$work/log")"
echo "publish prints no secret"
GITHUB_REPOSITORY=someone/fork scripts/publish --dry-run npm "$work/dist" >"$work/log" 2>&1 && fail "publish passed npm packages that name another repository than the workflow's"
grep -q "names the repository 'https://github.com/brindlecast/brindlecast.git', not https://github.com/someone/fork" "$work/log" ||
    fail "publish from another repository said: $(cat "$work/log")"
echo "publish fails before sending anything for npm packages that name another repository than the workflow's"
GITHUB_REF_NAME=v0.0.0 scripts/publish --dry-run npm "$work/dist" >/dev/null 2>&1 && fail "publish passed a tag of another version"
echo "publish fails for a tag of another version"
printf 'changed' >>"$(find "$work/dist/npm" -name '*.tgz' | head -1)"
scripts/publish --dry-run npm "$work/dist" >/dev/null 2>&1 && fail "publish passed a file changed after dist/"
echo "publish fails for a file changed after dist/"
((failures == 0)) || exit 1
echo "publish_test: sign-release and each channel's route as far as they go here"
