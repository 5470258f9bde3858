#!/bin/sh
# Builds oneTBB with ThreadSanitizer into DIR/install, from Debian's source package of the libtbb
# that is installed, for the ThreadSanitizer build (-DTBB_DIR=DIR/install/lib/cmake/TBB).
# The packaged libtbb is not instrumented, and its scheduler hands every task to another thread
# inside the library: ThreadSanitizer sees that hand-over only when libtbb is built with it.
# tbbmalloc is left out, so libtbb allocates with the malloc that ThreadSanitizer tracks.
# The system's apt configuration is left as it is: the source package comes through apt's own
# lists in DIR/apt, read from the machine's package sources.
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
version=$(dpkg-query -W -f='${source:Version}' libtbb-dev)
if [ -f "$dir/install/version" ] && [ "$(cat "$dir/install/version")" = "$version" ]; then
  echo "oneTBB $version with ThreadSanitizer is in $dir/install."
  exit 0
fi

apt_dir="$dir/apt"
rm -rf "$apt_dir" "$dir/source" "$dir/build" "$dir/install"
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
touch "$apt_dir/sources.list"
for f in /etc/apt/sources.list.d/*.sources; do
  if [ -f "$f" ]; then sed 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/${f##*/}"; fi
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  if [ -f "$f" ]; then sed -n 's/^deb[[:space:]]/deb-src /p' "$f" >> "$apt_dir/sources.list"; fi
done
apt() {
  apt-get -q -o Dir::Etc::SourceList="$apt_dir/sources.list" \
    -o Dir::Etc::SourceParts="$apt_dir/sources.list.d" -o Dir::State::Lists="$apt_dir/lists" \
    -o Dir::Cache="$apt_dir/cache" -o APT::Sandbox::User="$(id -un)" "$@"
}
# A source without source packages does not stop the run; a missing onetbb does, below.
apt update >/dev/null || echo "Some package sources could not be read." >&2
# The installed version, or the archive's own once a newer one has replaced it there; the build
# compiles against the headers of the oneTBB it builds, so the two always match.
(cd "$apt_dir" && { apt source --download-only "onetbb=$version" >/dev/null ||
                    apt source --download-only onetbb >/dev/null; })
# apt checked the files against the archive's signed index; dpkg-source's own check of the
# uploader's signature would need the Debian keyring, so it only warns.
dpkg-source -x "$apt_dir"/onetbb_*.dsc "$dir/source" >/dev/null

# ThreadSanitizer does not model the library's standalone fences (-Wtsan): that can only cost it
# happens-before edges, so it may report more than there is but never hides a race.
cmake -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_INSTALL_PREFIX="$dir/install" -DCMAKE_CXX_FLAGS=-Wno-tsan -DTBB_SANITIZE=thread \
  -DTBB_TEST=OFF -DTBB_STRICT=OFF -DTBBMALLOC_BUILD=OFF -DTBB_DISABLE_HWLOC_AUTOMATIC_SEARCH=ON \
  >/dev/null
cmake --build "$dir/build" -j"$(nproc)" >/dev/null
cmake --install "$dir/build" >/dev/null
echo "$version" > "$dir/install/version"
echo "Built oneTBB $version with ThreadSanitizer in $dir/install."
