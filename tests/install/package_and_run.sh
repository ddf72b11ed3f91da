#!/usr/bin/env bash
# `cpack -G DEB` from the build folder: one package, pelorin_VERSION_ARCH.deb,
# whose control fields name it, its section, maintainer and description, and
# depend on the programs' libraries, the window module's, those opened at
# run time and the interface's face, in clauses that what is installed here
# satisfies; it holds the installation under /usr with its copyright;
# unpacked into a temporary folder, both programs run headless from there.
# usage: package_and_run.sh BUILD_DIR VERSION
set -euo pipefail
source "$(dirname "$0")/installation.bash"
build_dir=$1
version=$2
needs dpkg-deb dpkg-shlibdeps

package=$(build_package "$build_dir")
expected=pelorin_${version}_$(dpkg --print-architecture).deb
[ "$(basename "$package")" = "$expected" ] || fail "the package is $(basename "$package"), not $expected"

field() {
    dpkg-deb --field "$package" "$1"
}
for pair in Package=pelorin "Version=$version" Section=graphics "Architecture=$(dpkg --print-architecture)"; do
    [ "$(field "${pair%%=*}")" = "${pair#*=}" ] || fail "${pair%%=*} is '$(field "${pair%%=*}")', not '${pair#*=}'"
done
field Maintainer | grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' || fail "no maintainer with an address: '$(field Maintainer)'"
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 2 ] || fail "no long description: '$description'"

# libseccomp2 is the decoder process's (its system call filter).
# libsdl2 is the window module's alone: the programs open the module at run
# time, as they open Mesa's driver (through EGL) and libheif, whose HEVC
# and AV1 decoders are plugins of their own from libheif 1.16 on. The text
# asks fontconfig for Helvetica, whose metrics the interface was designed with.
depends=$(field Depends)
clauses=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//')
depended=$(sed 's/ .*//' <<<"$clauses")
for library in libc6 libstdc++6 libegl1 libgles1 libcairo2 libsdl2-2.0-0 libgl1-mesa-dri libheif1 libseccomp2; do
    grep -qxF "$library" <<<"$depended" || fail "Depends names no $library: $depends"
done
grep -qE '(^|\| *)libheif-plugin-libde265( |$)' <<<"$clauses" ||
    fail "Depends names no HEVC decoder plugin for the libheif that has them: $depends"
grep -qxF 'fonts-urw-base35 | fonts-texgyre' <<<"$clauses" ||
    fail "Depends names no face of Helvetica's metrics, which the interface's text is set in: $depends"
grep -qE '(^|\| *)libheif-plugin-dav1d( |$)' <<<"$clauses" ||
    fail "Depends names no AV1 decoder plugin for the libheif that has them: $depends"
# libjxl, opened at run time by the file name of the library built against,
# is recommended by the name of the package that holds that file.
recommends=$(field Recommends)
grep -qE '^libjxl[0-9.]+$' <<<"$recommends" || fail "Recommends names no libjxl: '$recommends'"

# installed_satisfies ALTERNATIVE: the package is installed here (for any
# architecture), at a version that the relation, if any, allows.
installed_satisfies() {
    local name relation version status installed
    read -r name relation version <<<"$(tr -d '()' <<<"$1")"
    while read -r status installed; do
        [ "$status" = ii ] || continue
        [ -z "$relation" ] || dpkg --compare-versions "$installed" "$relation" "$version" || continue
        return 0
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Version}\n' "$name" 2>/dev/null)
    return 1
}
# What the programs were built and tested with holds every clause: a clause
# that names a package this release lacks, or a version it has not, would
# keep apt from installing the package here.
while read -r clause; do
    satisfied=
    IFS='|' read -ra alternatives <<<"$clause"
    for alternative in "${alternatives[@]}"; do
        installed_satisfies "$(xargs <<<"$alternative")" && satisfied=yes && break
    done
    [ -n "$satisfied" ] || fail "nothing installed here satisfies '$clause' of Depends"
done <<<"$clauses"
installed_satisfies "$recommends" || fail "the recommended $recommends is not installed here"

contents=$(dpkg-deb --contents "$package" | awk '{ print $6 }')
outside=$(grep -v '^\./usr/' <<<"$contents" | grep -vx './' || true)
[ -z "$outside" ] || fail "the package puts files outside /usr: $outside"
for file in bin/pelorin bin/pelorin-photosaving lib/pelorin/pelorin lib/pelorin/pelorin-photosaving lib/pelorin/pelorin-decoder \
    lib/pelorin/pelorin-window.so lib/pelorin/MainWindow.json share/doc/pelorin/copyright \
    share/man/man1/pelorin.1.gz share/icons/hicolor/scalable/apps/pelorin.svg; do
    grep -qx "\./usr/$file" <<<"$contents" || fail "the package has no /usr/$file"
done
for folder in applications metainfo; do
    grep -q "^\./usr/share/$folder/." <<<"$contents" || fail "the package has nothing in /usr/share/$folder"
done

root=$staging/root
dpkg-deb --extract "$package" "$root"
runs_headless "$root/usr/bin/pelorin"
runs_headless "$root/usr/bin/pelorin-photosaving"
echo "$test_name: passed"
