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
# Makes a key without a passphrase for NAME, as the release key is made: a
# primary key that only certifies and a subkey that signs, and prints the
# primary key's fingerprint.
new_key() {
    local fingerprint
    gpg --batch --quiet --passphrase '' --quick-gen-key "$1 <$1@brindlecast.invalid>" ed25519 cert 1d 2>/dev/null
    fingerprint=$(gpg --list-secret-keys --with-colons "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
    gpg --batch --quiet --passphrase '' --quick-add-key "$fingerprint" ed25519 sign 1d 2>/dev/null
    echo "$fingerprint"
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
        elif ! gpg --batch --status-fd 1 --verify "$file.asc" "$file" 2>/dev/null | grep "^\[GNUPG:\] VALIDSIG .* $key$" >/dev/null; then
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

# The commands of docs/verifying.md, run as they stand, as a user runs them:
# in a folder that holds SHA256SUMS, its signature and what they downloaded,
# under the name it came with, with the release key fetched into their own
# keyring, which has no trust in it.
scripts/install-packages zip unzip openssl jq golang-go skopeo
command -v dotnet >/dev/null || { echo "FAIL: the check of a NuGet package needs the .NET SDK, dotnet" && exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/release/CMakeCache.txt)
user=$work/user
mkdir -m 0700 "$user"
gpg --batch --export "$key" | GNUPGHOME=$user gpg --batch --quiet --import 2>/dev/null
fingerprint=$(sed -E 's/(.{4})/\1 /g; s/ $//; s/^((.{4} ){4}.{4}) /\1  /' <<<"$key")
# Prints the Nth block of shell (the first by default) under the heading
# HEADING of docs/verifying.md.
block() {
    awk -v heading="## $1" -v n="${2:-1}" '
        /^## / { inside = $0 == heading; count = 0 }
        inside && /^```sh$/ && ++count == n { printing = 1; next }
        printing && /^```$/ { exit }
        printing' docs/verifying.md
}
signature=$(block "The signature")
sums=$(block "A file from the release page or from a registry")
for name in signature sums; do
    [[ ${!name} ]] || { echo "FAIL: docs/verifying.md has no block of shell for the $name" && exit 1; }
done
# Makes the folder FOLDER with SHA256SUMS, its signature and each FILE of
# the signed release alone, under its name without its folders.
# Usage: downloaded FOLDER [FILE...]
downloaded() {
    local folder=$1 file
    shift
    rm -rf "$folder" && mkdir -p "$folder"
    cp "$work/signed/SHA256SUMS" "$work/signed/SHA256SUMS.asc" "$folder/"
    for file; do cp "$work/signed/$file" "$folder/"; done
}
# Runs the commands COMMANDS in FOLDER as the user, as one script that stops
# at the first that fails, and prints what they said and then their status.
# Usage: as_user FOLDER COMMANDS
as_user() {
    local status=0
    (cd "$1" && GNUPGHOME=$user bash -e -o pipefail -c "$2") 2>&1 || status=$?
    echo "status $status"
}
# Passes when the commands printed each line of standard input and ended
# with STATUS (0, or "failed" for any other), and else prints why and counts
# a failure, which a call in a pipeline, in a subshell, would lose.
# Usage: said NAME STATUS OUTPUT <LINES
said() {
    local name=$1 status=$2 output=$3 line last ended
    ended=${output##*status }
    if [[ $status == 0 && $ended != 0 || $status != 0 && $ended == 0 ]]; then
        echo "FAIL: $name: ended with status $ended; it said [${output%$'\n'status *}]"
        failures=$((failures + 1))
        return
    fi
    while IFS= read -r line; do
        if ! grep -qxF -- "$line" <<<"$output"; then
            echo "FAIL: $name: said [${output%$'\n'status *}], not [$line]"
            failures=$((failures + 1))
            return
        fi
        last=$line
    done
    echo "ok: $name: $last"
}

# SHA256SUMS's names of the files a user downloads, without their folders,
# as docs/verifying.md's sed keeps them, must name one file each.
shared=$(cd dist && eval "${sums%% | *}" | cut -c67- | sort | uniq -d)
if [[ $shared ]]; then
    echo "FAIL: files of SHA256SUMS share the names ${shared//$'\n'/ } once their folders are dropped"
    failures=$((failures + 1))
fi

archive=brindlecast-$version-$(scripts/platforms fields archive | head -n 1)
wheel=$(cd dist && find wheel -name '*.whl' | sort | head -n 1)
nupkg=nuget/Brindlecast.$version.nupkg
good=("gpg: Good signature from \"release-test <release-test@brindlecast.invalid>\" [unknown]"
    "Primary key fingerprint: $fingerprint")
# Each case: what the user has|the files of the release they downloaded|
# what then is done to the folder, run in it|a line the commands must print|
# their status, 0 or failed.
cases=(
    "an archive from the release page|$archive||$archive: OK|0"
    "an archive and the executable unpacked beside it|$archive|tar -xzf $archive --strip-components=2 --wildcards '*/bin/brindlecast'|$archive: OK|0"
    "a wheel from PyPI|$wheel||${wheel##*/}: OK|0"
    "the NuGet package from the release|$nupkg||${nupkg##*/}: OK|0"
    "an archive changed after it was summed|$archive|change $archive|$archive: FAILED|failed"
    "no file of the release|||sha256sum: 'standard input': no file was verified|failed"
    "SHA256SUMS changed after it was signed|$archive|sed -i '1s/^./x/' SHA256SUMS|gpg: BAD signature from \"release-test <release-test@brindlecast.invalid>\" [unknown]|failed"
    "SHA256SUMS signed by another key|$archive|gpg --batch --yes --local-user $other --armor --detach-sign --output SHA256SUMS.asc SHA256SUMS|gpg: Can't check signature: No public key|failed"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name files breakage expected status <<<"$case"
    folder=$work/downloads/${name// /-}
    # shellcheck disable=SC2086 # the files are words
    downloaded "$folder" $files
    (cd "$folder" && eval "$breakage") >/dev/null 2>&1 || { echo "FAIL: $name: could not break the folder" && exit 1; }
    output=$(as_user "$folder" "$signature"$'\n'"$sums")
    if [[ $status == 0 ]]; then
        said "$name" "$status" "$output" < <(printf '%s\n' "${good[@]}" "$expected")
    else
        said "$name" "$status" "$output" <<<"$expected"
    fi
done

# nuget.org serves each package with its repository signature added. Here a
# throwaway certificate signs in its place, with dotnet nuget sign, which
# adds the signature as nuget.org does, as the zip's last entry
# .signature.p7s; the dotnet nuget verify of the page trusts it through a
# nuget.config above the user's folders, which NuGet reads as it would the
# user's own. A repository signature proper, and nuget.org's certificate
# chain, cannot be made here.
verify=$(block "NuGet")
# The two ways to check what is under the signature, the second and third
# blocks.
routes=("$(block "NuGet" 2)" "$(block "NuGet" 3)")
executables=$(block "The executables in a package")
container=$(block "The container image")
for name in verify 'routes[0]' 'routes[1]' executables container; do
    [[ ${!name} ]] || { echo "FAIL: docs/verifying.md has no block of shell for the $name" && exit 1; }
done
export HOME=$work/home DOTNET_CLI_HOME=$work/home DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 \
    DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 NUGET_PACKAGES=$work/home/.nuget/packages
mkdir -p "$HOME" "$work/nuget.org"
if ! openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/nuget.key" -out "$work/nuget.pem" -days 2 \
    -subj "/CN=brindlecast release test" -addext extendedKeyUsage=codeSigning 2>/dev/null ||
    ! openssl pkcs12 -export -inkey "$work/nuget.key" -in "$work/nuget.pem" -out "$work/nuget.pfx" -passout pass:; then
    echo "FAIL: openssl made no certificate" && exit 1
fi
cat >"$work/downloads/nuget.config" <<EOF
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <trustedSigners>
    <author name="nuget.org, as this test stands in for it">
      <certificate fingerprint="$(openssl x509 -in "$work/nuget.pem" -noout -fingerprint -sha256 | sed 's/.*=//; s/://g')"
        hashAlgorithm="SHA256" allowUntrustedRoot="true" />
    </author>
  </trustedSigners>
</configuration>
EOF
# Signs the package PACKAGE as nuget.org would serve it, into FOLDER.
# Usage: as_nuget_org PACKAGE FOLDER
as_nuget_org() {
    dotnet nuget sign "$1" --certificate-path "$work/nuget.pfx" --allow-untrusted-root --output "$2" >/dev/null 2>&1 ||
        { echo "FAIL: dotnet nuget sign failed on $1" && exit 1; }
}
as_nuget_org "$work/signed/$nupkg" "$work/nuget.org"
served=$work/nuget.org/${nupkg##*/}
unzip -Z1 "$served" | grep -x '\.signature\.p7s' >/dev/null || { echo "FAIL: the signed package has no .signature.p7s" && exit 1; }
# A package that nuget.org signed although it is not the release's.
mkdir "$work/other.org" "$work/other"
cp "$work/signed/$nupkg" "$work/other/"
(cd "$work/other" && echo added >added.txt && zip -q "${nupkg##*/}" added.txt)
as_nuget_org "$work/other/${nupkg##*/}" "$work/other.org"
# Each case: what the user has|the package, copied as nuget.org names it|
# what then is done to the folder, run in it|a line that the commands must
# print, with the signature taken out|and with the hash in the signature|
# their status.
sum=$(grep -F "  $nupkg" dist/SHA256SUMS)
# Two bytes changed within the package's first entry, and what NuGet says of
# it.
inside="dd of=${nupkg##*/} bs=1 seek=100 conv=notrunc <<<x"
integrity="error: NU3008: The package integrity check failed. The package has changed since it was signed. Try clearing the local http-cache and run nuget operation again."
cases=(
    "a package from nuget.org|$served||${nupkg##*/}: OK|$sum|0"
    "a package from nuget.org, changed since|$served|$inside|$integrity|$integrity|failed"
    "a package that nuget.org signed, not the release's|$work/other.org/${nupkg##*/}||${nupkg##*/}: FAILED|status 1|failed"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name package breakage without_signature with_signature status <<<"$case"
    for route in 0 1; do
        folder=$work/downloads/${name// /-}-$route
        downloaded "$folder"
        cp "$package" "$folder/"
        (cd "$folder" && eval "$breakage") >/dev/null 2>&1 || { echo "FAIL: $name: could not break the folder" && exit 1; }
        output=$(as_user "$folder" "$signature"$'\n'"$verify"$'\n'"${routes[route]}")
        expected=$without_signature way="the signature taken out"
        ((route == 0)) || expected=$with_signature way="the hash in the signature"
        if [[ $status == 0 ]]; then
            said "$name, $way" "$status" "$output" \
                < <(printf '%s\n' "${good[@]}" "Successfully verified package 'Brindlecast.$version'." "$expected")
        else
            said "$name, $way" "$status" "$output" <<<"$expected"
        fi
    done
done

# The executables of packages in the places where their package managers
# put them: NuGet's folder of packages, unpacked from nuget.org's package as
# NuGet unpacks it; the Go module cache, filled by go mod download from the
# release's module proxy; and Composer's vendor/, unpacked from the
# release's zip.
downloaded "$work/project"
cp "$work/signed/brindlecast-$version.cdx.json" "$work/project/"
mkdir -p "$NUGET_PACKAGES/brindlecast/$version" "$work/project/vendor/brindlecast/brindlecast"
unzip -q "$served" -d "$NUGET_PACKAGES/brindlecast/$version"
unzip -q "$work/signed/composer/brindlecast-brindlecast-$version.zip" -d "$work/project/vendor/brindlecast/brindlecast"
export GOPROXY=file://$work/signed/go GOFLAGS=-mod=mod GOSUMDB=off GOTOOLCHAIN=local GOPATH=$work/gopath \
    GOMODCACHE=$work/gopath/pkg/mod GOCACHE=$work/gocache
go mod download "github.com/brindlecast/brindlecast-go@v$version" ||
    { echo "FAIL: go mod download of the release's module failed" && exit 1; }
platforms=$(scripts/platforms fields preset | wc -l)
output=$(as_user "$work/project" "$signature"$'\n'"$sums"$'\n'"$executables")
oks=$(grep -cE '^(runtimes|bin|github\.com)/.*: OK$' <<<"$output")
if [[ ${output##*status } == 0 ]] && ((oks == 3 * platforms)); then
    echo "ok: the executables of NuGet's, Go's and Composer's packages: $oks OK, $platforms of each"
else
    echo "FAIL: the executables of NuGet's, Go's and Composer's packages: $oks OK of $((3 * platforms)); it said [$output]"
    failures=$((failures + 1))
fi
rid=$(scripts/platforms fields nuget | head -n 1)
cp -R "$NUGET_PACKAGES" "$work/packages" && change "$NUGET_PACKAGES/brindlecast/$version/runtimes/$rid/native/brindlecast"
said "an executable changed in NuGet's folder" failed "$(as_user "$work/project" "$executables")" \
    <<<"runtimes/$rid/native/brindlecast: FAILED"
rm -rf "$NUGET_PACKAGES" && mv "$work/packages" "$NUGET_PACKAGES"
said "a package that is no file of the release" failed \
    "$(as_user "$work/project" "${executables%%$'\n'check_executables *}"$'\n'"check_executables nuget/Other.nupkg $NUGET_PACKAGES")" \
    <<<"sha256sum: 'standard input': no properly formatted checksum lines found"

# The container image, read from the release's image layout in place of the
# registry, which cannot be reached here.
index=$(jq -r '.manifests[0].digest[7:]' "$work/signed/oci/index.json")
from_layout=${container//docker:\/\/ghcr.io\/brindlecast\/brindlecast:$version/oci:$work/signed/oci:$version}
[[ $from_layout != "$container" ]] ||
    { echo "FAIL: docs/verifying.md's image is not ghcr.io/brindlecast/brindlecast:$version" && exit 1; }
said "the container image" 0 "$(as_user "$work/project" "$from_layout")" <<<"$index  oci/blobs/sha256/$index"
# Another index under the tag: the release's, with one more line.
cp -R "$work/signed/oci" "$work/other-oci"
other_index=$( (cat "$work/other-oci/blobs/sha256/$index" && echo) | sha256sum | cut -c1-64)
(cat "$work/other-oci/blobs/sha256/$index" && echo) >"$work/other-oci/blobs/sha256/$other_index"
sed -i "s/$index/$other_index/" "$work/other-oci/index.json"
said "a container image whose index is not the release's" failed \
    "$(as_user "$work/project" "${from_layout//$work\/signed\/oci/$work/other-oci}")" <<<"status 1"
echo "release_test: $((SECONDS - start)) s"
((failures == 0))
