# shellcheck shell=bash disable=SC2154,SC2164
# Sourced by scripts/check-dist, whose variables and checks it uses, and
# whose set -e ends the run at a failed cd.
# Ruby: the gems served from a gem source on loopback (gem generate_index),
# added with Bundler to a fresh project as the README says. Bundler must pick
# this machine's gem, lock the gem of every other platform on request, and
# Brindlecast.executable must give the executable; the gem's command, which
# starts Ruby, must write the document too.
mkdir -p "$work/gems/gems"
cp dist/gem/*.gem "$work/gems/gems/"
gem generate_index --directory "$work/gems" >"$work/gems.log" 2>&1 || { cat "$work/gems.log"; fail "gem generate_index failed"; }
port=$(free_port)
/usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$work/gems" "$port" >"$work/gem-server.log" 2>&1 &
servers+=($!)
wait_for "http://127.0.0.1:$port/specs.4.8.gz" "$work/gem-server.log"

project=$work/ruby
mkdir -p "$project"
cat >"$project/Gemfile" <<RUBY
source "http://127.0.0.1:$port"
gem "brindlecast", group: :test
RUBY
cd "$project"
export BUNDLE_USER_HOME=$work/bundle-home BUNDLE_PATH=$work/bundle BUNDLE_APP_CONFIG=$project/.bundle
echo "== bundle install, from the gem source on loopback"
bundle install >"$work/bundle.log" 2>&1 || { cat "$work/bundle.log"; fail "bundle install failed"; }
grep -E '^ +brindlecast \(' Gemfile.lock
local_gem=$(sed -n 's/^ *brindlecast (\(.*\))$/\1/p' Gemfile.lock)
[[ $local_gem == "$version-$(ruby -e 'print Gem::Platform.local')" ]] || fail "Bundler took brindlecast $local_gem"
path=$(bundle exec ruby -e 'require "brindlecast"; print Brindlecast.executable')
check_executable "$path"
check_alone "$path"
check_calls "$path"
check_calls bundle exec brindlecast
bundle binstubs brindlecast >/dev/null
check_calls bin/brindlecast
echo "one call of bin/brindlecast starts: $(programs_started "$work/execve" bin/brindlecast page.html "$work/out.pdf")"

echo "== bundle lock --add-platform, for the other systems"
gem_platforms=$("$root/scripts/platforms" gem-platforms | xargs)
# shellcheck disable=SC2086
bundle lock --add-platform $gem_platforms >>"$work/bundle.log" 2>&1 || { cat "$work/bundle.log"; fail "bundle lock failed"; }
for platform in $gem_platforms; do
    grep -qxF "    brindlecast ($version-$platform)" Gemfile.lock || fail "the lockfile lacks brindlecast for $platform"
done
echo "locked: $gem_platforms"
bundle install >>"$work/bundle.log" 2>&1 || { cat "$work/bundle.log"; fail "bundle install from the full lockfile failed"; }
check_calls bundle exec brindlecast

echo "== start-up of Ruby's ways against the bare binary"
time_against_bare 300 path "$path" page.html
time_against_bare 30 binstub bin/brindlecast page.html -- bundle-exec "$(command -v bundle)" exec brindlecast page.html
unset BUNDLE_USER_HOME BUNDLE_PATH BUNDLE_APP_CONFIG
cd "$root"
