#!/usr/bin/env bash
# What the installation tells the desktop and software centres: the menu
# entries, which desktop-file-validate accepts, each naming an installed
# program and icon and each a name of its own, and the AppStream data, which
# appstreamcli accepts without the network, named with the id of the entry it
# launches, with the installed program's version as its release.
# usage: desktop_data_valid.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/installation.bash"
build_dir=$1
needs desktop-file-validate appstreamcli

prefix=/usr
install_into "$build_dir" "$prefix"
root=$staging$prefix

# entry_key FILE KEY: the value of KEY in the entry's main group.
entry_key() {
    sed -n '/^\[Desktop Entry\]/,/^\[/s/^'"$2"'=//p' "$1"
}

entries=("$root"/share/applications/*.desktop)
[ ${#entries[@]} -eq 2 ] || fail "not two menu entries, one a program: ${entries[*]}"
declare -A names programs
for entry in "${entries[@]}"; do
    file=$(basename "$entry")
    desktop-file-validate "$entry" || fail "desktop-file-validate refuses $file"
    exec_line=$(entry_key "$entry" Exec)
    program=${exec_line%% *}
    [ -x "$root/bin/$program" ] || fail "$file runs $program, which is not installed in bin"
    icon=$(entry_key "$entry" Icon)
    [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$file names the icon $icon, which is not installed"
    name=$(entry_key "$entry" Name)
    [ -z "${names[$name]:-}" ] || fail "$file and ${names[$name]} share the name $name"
    names[$name]=$file
    programs[$program]=$file
done
[ -n "${programs[pelorin]:-}" ] && [ -n "${programs[pelorin-photosaving]:-}" ] ||
    fail "the menu entries do not run pelorin and pelorin-photosaving: ${!programs[*]}"

metainfos=("$root"/share/metainfo/*.metainfo.xml)
[ ${#metainfos[@]} -eq 1 ] && [ -f "${metainfos[0]}" ] || fail "not one AppStream file in share/metainfo: ${metainfos[*]}"
metainfo=${metainfos[0]}
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli refuses $(basename "$metainfo")"

id=$(basename "$metainfo" .metainfo.xml)
xml_value() {
    sed -n "s:.*<$1>\(.*\)</$1>.*:\1:p" "$metainfo"
}
[ "$(xml_value id)" = "$id" ] || fail "the AppStream id is not $id, the file's name"
launched=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$launched" = "$id.desktop" ] || fail "the AppStream data launches $launched, not $id.desktop"
[ "${programs[pelorin]}" = "$id.desktop" ] || fail "the entry of pelorin is ${programs[pelorin]}, not $id.desktop"

version=$("$root/bin/pelorin" --version)
grep -qF "<release version=\"${version#pelorin }\"" "$metainfo" ||
    fail "the AppStream data has no release of the installed version, ${version#pelorin }"
echo "$test_name: passed"
