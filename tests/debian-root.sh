# shellcheck shell=bash
# Fresh minimal Debian roots for the heavy suites (tests/package/run,
# tests/debian13/run, tests/forky/run), sourced by them. A root is made once per suite with
# debootstrap from the package source this machine's apt uses, kept as a
# tarball in the cache, and extracted anew for every run. Everything mounted
# for a root happens in a mount namespace of the script's own, so nothing of
# it reaches the host, and every mount ends with the script.
#
# The cache is VIVLINGS_TEST_CACHE (default /var/cache/vivlings-tests); empty
# it to start from nothing. A script that sources this file runs as root.

debian_root_cache=${VIVLINGS_TEST_CACHE:-/var/cache/vivlings-tests}
debian_root_proxy=$(apt-config shell value Acquire::http::Proxy | sed -n "s/^value='\(.*\)'$/\1/p")

# The release of this machine, by its code name (bookworm, trixie).
host_suite() {
    (. /etc/os-release && echo "${VERSION_CODENAME:?/etc/os-release names no release}")
}

# Prints the URI of the first enabled "deb" source in apt's configuration that
# serves SUITE: the deb822 .sources files first, then the one-line lists.
apt_source_of() {
    local suite=$1 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            BEGIN { RS = ""; FS = "\n" }
            {
                types = ""; uris = ""; suites = ""; enabled = "yes"
                for (i = 1; i <= NF; i++) {
                    if ($i ~ /^[ \t]*#/ || index($i, ":") == 0) continue
                    key = tolower(substr($i, 1, index($i, ":") - 1))
                    value = substr($i, index($i, ":") + 1)
                    if (key == "types") types = value
                    else if (key == "uris") uris = value
                    else if (key == "suites") suites = value
                    else if (key == "enabled") enabled = tolower(value)
                }
                if (enabled ~ /no/) next
                if ((" " types " ") !~ /[ \t]deb[ \t]/) next
                if ((" " suites " ") !~ ("[ \t]" suite "[ \t]")) next
                split(uris, uri, " ")
                print uri[1]
                exit
            }' "$file"
    done
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v suite="$suite" '
            $1 == "deb" {
                i = 2
                if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                if ($(i + 1) == suite) { print $i; exit }
            }' "$file"
    done
}

# The Debian source to make a SUITE root from: the one apt uses for it, or,
# when apt here names no such suite (Debian 13 on a Debian 12 machine), the one
# that serves this machine's own release, which carries every release.
debian_mirror() {
    local mirror
    mirror=$(apt_source_of "$1" | head -n 1)
    [ -n "$mirror" ] || mirror=$(apt_source_of "$(host_suite)" | head -n 1)
    if [ -z "$mirror" ]; then
        echo "apt has no \"deb\" source for $1 nor for $(host_suite)" >&2
        return 1
    fi
    echo "$mirror"
}

# Prints the path of the cached minimal root of SUITE, made first when missing.
debian_base_root() {
    local suite=$1
    local tarball=$debian_root_cache/$suite-minbase.tar
    if [ ! -f "$tarball" ]; then
        local mirror work
        mirror=$(debian_mirror "$suite") || return 1
        mkdir -p "$debian_root_cache"
        work=$(mktemp -d "$debian_root_cache/base.XXXXXX")
        # A debootstrap older than the release has no script for it; a
        # release to come is made the way Debian's unstable one is.
        local script=/usr/share/debootstrap/scripts/$suite
        [ -e "$script" ] || script=/usr/share/debootstrap/scripts/sid
        echo "making a minimal $suite root from $mirror" >&2
        http_proxy=$debian_root_proxy debootstrap --variant=minbase "$suite" "$work/root" "$mirror" \
            "$script" >&2
        tar -C "$work/root" -cf "$work/base.tar" .
        mv "$work/base.tar" "$tarball"
        rm -rf "$work"
    fi
    echo "$tarball"
}

# Runs the calling script again in a mount namespace of its own, unless it
# runs in one already; the script goes on in the namespace, and when that
# ends, removes what its roots left (no mount of theirs is left to follow).
in_private_mounts() {
    [ -z "${VIVLINGS_PRIVATE_MOUNTS:-}" ] || return 0
    VIVLINGS_PRIVATE_MOUNTS=1 unshare --mount --propagation private -- "$@"
}

# Removes a root from outside its namespace, where nothing is mounted below it;
# should a mount be seen there all the same, the root is left alone.
remove_debian_root() {
    local root=$1
    [ -e "$root" ] || return 0
    if awk -v root="$root" 'index($2, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts; then
        echo "something is mounted below $root; not removing it" >&2
        return 1
    fi
    rm -rf "$root"
}

# Extracts a fresh copy of the cached SUITE root at ROOT (which must not
# exist) and mounts what apt and the programs in it need. ARCHIVES, a folder of
# the host, keeps the packages apt downloads there, between runs.
enter_debian_root() {
    local suite=$1 root=$2 archives=$3 tarball
    tarball=$(debian_base_root "$suite") || return 1
    mkdir -p "$root" "$archives"
    tar -C "$root" -xf "$tarball"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # The package source may be a dated copy of Debian's archive. The Release
    # file of testing (and unstable) carries a Valid-Until a week after it was
    # made, after which apt refuses the whole source; a stable release's has
    # none, so this changes nothing there. The signatures are checked all
    # the same.
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99dated-package-source"
    mount -t proc proc "$root/proc"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount --bind "$archives" "$root/var/cache/apt/archives"
}

# Runs a command in ROOT as root, with a clean environment.
in_debian_root() {
    local root=$1
    shift
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# apt's options in a root: the proxy this machine's apt uses, if any.
# shellcheck disable=SC2034 # read by the scripts that source this file
debian_root_apt_options=(-q -o Acquire::http::Proxy="${debian_root_proxy:-DIRECT}")

# The proof of the project on a fresh SUITE root, shared by the scripts named
# after a release (tests/debian13/run, tests/forky/run): copies the source
# into the root, installs there what building and every test need
# (tools/ensure-packages), makes the release build and runs every test in it
# but the resident-memory checks (those and the sanitized builds run on Debian
# 12, in ./test), builds the Debian package in /src/build and checks it with
# lintian, desktop-file-validate and appstreamcli as SUITE has them, and keeps
# it in BUILD_DIR/NAME. With debian_root_desktop_cases set (to the options of
# tests/desktops/cases), GNOME's and KDE's desktops are installed after the
# tests and their cases run on the release build. Every stage prints its
# time. When a test failed, the package is built and checked all the same, so
# that one run tells both. Call
# it as root, from the top of the source, with the script's own arguments
# after the first three; it runs the script again in a mount namespace of its
# own and ends it with the proof's result.
tests_in_root() {
    # The benchmarks are built on Debian 12 and by tests/builds/run; none of
    # them runs here.
    stage "3. the release build, without the benchmarks"
    in_src cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVIVLINGS_WERROR=ON \
        -DVIVLINGS_BENCHMARKS=OFF
    in_src cmake --build build -j "$(nproc)"
    # The resident-memory checks (500 resets under each window manager, the
    # longest tests by far) run on Debian 12, in ./test: a leak of the
    # program's shows there. So does the monkey's own check, as the monkey
    # plays on Debian 12 in CI: Debian 13's qt6ct at times writes lines of
    # its own to the program's output (its palette calls, a font description
    # it cannot read), which the monkey fails as the program's.
    stage "4. every test but the resident-memory checks and the monkey's"
    in_src tools/run-tests build -E 'ResidentMemory|^monkey\.'
}

prove_on_debian() {
    local suite=$1 name=$2 build
    build=$(realpath -m "${3:-build}")
    shift 2
    local root=$build/$name-root
    local archives=$debian_root_cache/apt-archives-$suite

    if [ -z "${VIVLINGS_PRIVATE_MOUNTS:-}" ]; then
        tools/ensure-packages --run debootstrap
        remove_debian_root "$root"
        local status=0
        in_private_mounts "$0" "$@" || status=$?
        remove_debian_root "$root"
        exit $status
    fi

    started=$SECONDS
    stage_name=
    stage "1. a fresh $suite root"
    enter_debian_root "$suite" "$root" "$archives"
    copy_source_into_root "$root"

    stage "2. the packages for building and testing, with tools/ensure-packages"
    in_debian_root "$root" apt-get "${debian_root_apt_options[@]}" update
    in_debian_root "$root" apt-get "${debian_root_apt_options[@]}" install -y --no-install-recommends \
        lintian desktop-file-utils appstream
    in_src tools/ensure-packages
    tell_root_versions

    local tests_passed=true
    tests_in_root || tests_passed=false
    if [ -n "${debian_root_desktop_cases:-}" ]; then
        stage "5. GNOME's and KDE's desktops, with tests/desktops/cases"
        # shellcheck disable=SC2086 # the options, one word each
        in_src tests/desktops/cases build $debian_root_desktop_cases || tests_passed=false
    fi
    # The tests that passed only when run again alone (tools/run-tests keeps
    # them in /reruns of the root), named again at the end and handed on to a
    # caller that keeps a record (.ci/run).
    local reruns=$build/$name-reruns
    : >"$reruns"
    [ ! -f "$root/reruns" ] || sed "s|^|$suite: |" "$root/reruns" >"$reruns"
    [ -z "${VIVLINGS_RERUN_RECORD:-}" ] || cat "$reruns" >>"$VIVLINGS_RERUN_RECORD"

    stage "the Debian package and its checks"
    in_src cmake --build build --target package
    # shellcheck disable=SC2016 # expanded in the root
    in_src sh -c '
        set -e
        deb=$(ls build/vivlings_*.deb)
        lintian --version
        lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb"
        mkdir -p build/contents
        dpkg-deb -x "$deb" build/contents
        desktop-file-validate build/contents/usr/share/applications/*.desktop
        appstreamcli validate --no-net build/contents/usr/share/metainfo/*.metainfo.xml'
    mkdir -p "$build/$name"
    cp "$root"/src/build/vivlings_*.deb "$build/$name/"

    stage ""
    if ! $tests_passed; then
        echo "$0: tests failed on $suite (above); the package was built: $(ls "$build/$name")" >&2
        exit 1
    fi
    echo "== proven on $suite: $(ls "$build/$name")"
    tools/tell-reruns "$0" "$reruns"
}

# Ends the stage before with its time, and starts the next one.
stage() {
    [ -z "$stage_name" ] ||
        echo "== $stage_name: $((SECONDS - stage_started)) s ($((SECONDS - started)) s in all)"
    stage_name=$1
    stage_started=$SECONDS
    [ -z "$stage_name" ] || echo "== $stage_name"
}

# Copies the source as it is here, without builds and the repository's
# history, into ROOT/src, for in_src to run in; the packages' dates come from
# the last commit all the same. Call it from the top of the source.
copy_source_into_root() {
    local root=$1
    source_date=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || true)}
    proof_root=$root
    mkdir -p "$root/src"
    tar -c --exclude='./build*' --exclude=./.git --exclude="./$(realpath -m --relative-to=. "$root")" \
        -f - . | tar -x -C "$root/src" -f -
}

# Prints the release of the root copy_source_into_root filled, and the
# versions of its Qt, GCC and CMake.
tell_root_versions() {
    # shellcheck disable=SC2016 # expanded in the root
    in_src sh -c '. /etc/os-release && echo "== $PRETTY_NAME: Qt $(dpkg-query -W -f "\${Version}" qt6-base-dev)," \
        "$(gcc --version | head -n 1), $(cmake --version | head -n 1)"'
}

# Runs a command in the proof's root, in its copy of the source.
in_src() {
    in_debian_root "$proof_root" sh -c 'cd /src && exec "$@"' sh \
        env ${source_date:+SOURCE_DATE_EPOCH=$source_date} VIVLINGS_RERUN_RECORD=/reruns "$@"
}
