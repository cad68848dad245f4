# shellcheck shell=bash disable=SC2154,SC2164
# Sourced by scripts/check-dist, whose variables and checks it uses, and
# whose set -e ends the run at a failed cd.
# PHP: the Composer package required into a fresh project from an artifact
# repository, with Packagist turned off. \Brindlecast\Brindlecast::executable()
# must give this system's executable, and vendor/bin/brindlecast must write
# the document. Without unzip, Composer unpacks with PHP's zip extension,
# which keeps no executable bits: the first call must mend that.
project=$work/php
mkdir -p "$project"
cat >"$project/composer.json" <<JSON
{
  "repositories": [
    { "type": "artifact", "url": "$root/dist/composer" },
    { "packagist.org": false }
  ]
}
JSON
cd "$project"
export COMPOSER_HOME=$work/composer-home COMPOSER_CACHE_DIR=$work/composer-cache
echo "== composer require --dev brindlecast/brindlecast, from dist/composer"
composer require --no-interaction --dev brindlecast/brindlecast >"$work/composer.log" 2>&1 ||
    { cat "$work/composer.log"; fail "composer require failed"; }
grep -E '(Installing|Extracting|unzip|ZipArchive)' "$work/composer.log" || true
executable=vendor/brindlecast/brindlecast/bin/linux-x64/brindlecast
echo "unpacked as $(stat -c %A "$executable") $executable"
check_calls vendor/bin/brindlecast
echo "one call of vendor/bin/brindlecast starts: $(programs_started "$work/execve" vendor/bin/brindlecast page.html "$work/out.pdf")"
# The path API mends a lost executable bit too.
chmod a-x "$executable"
path=$(php -r 'require "vendor/autoload.php"; echo \Brindlecast\Brindlecast::executable();')
check_executable "$path"
check_alone "$path"
check_calls "$path"
# The choice for other systems, as PHP names them there.
for system in "Windows AMD64:win32-x64/brindlecast.exe" "Windows ARM64:win32-arm64/brindlecast.exe" \
    "Darwin arm64:darwin-arm64/brindlecast" "Linux aarch64:linux-arm64/brindlecast"; do
    IFS=' :' read -r family machine expected <<<"$system"
    # shellcheck disable=SC2016 # PHP's own variables.
    chosen=$(php -r 'require "vendor/autoload.php"; echo \Brindlecast\Brindlecast::executableFor($argv[1], $argv[2]);' "$family" "$machine")
    [[ $chosen == "$project/vendor/brindlecast/brindlecast/bin/$expected" ]] || fail "for $family $machine executableFor gave $chosen"
done
status=0
php -r 'require "vendor/autoload.php"; \Brindlecast\Brindlecast::executableFor("FreeBSD", "amd64");' >"$work/err" 2>&1 || status=$?
grep -q 'brindlecast: no brindlecast executable is made for FreeBSD amd64; there are executables for linux-x64' "$work/err" ||
    fail "for FreeBSD, executableFor gave status $status and: $(<"$work/err")"
echo "executableFor() chooses each system's executable, and throws for FreeBSD: $(grep -o 'brindlecast: no [^;]*' "$work/err")"
echo "the package: $(du -k "$root"/dist/composer/*.zip | cut -f1) KiB"

echo "== start-up of PHP's ways against the bare binary"
time_against_bare 300 path "$path" page.html -- vendor-bin vendor/bin/brindlecast page.html
unset COMPOSER_HOME COMPOSER_CACHE_DIR
cd "$root"
