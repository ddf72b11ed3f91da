# What the installation tests share: failing with the test's name, a
# temporary folder that goes when the test ends, the installation or the
# Debian package made into it, and a headless run of an installed program.
# Sourced by the tests of this folder.

test_name=$(basename "$0" .sh)

fail() {
    echo "$test_name: $*" >&2
    exit 1
}

needs() {
    local program
    for program in "$@"; do
        command -v "$program" >/dev/null || fail "needs $program (see scripts/install-deps)"
    done
}

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

# install_into BUILD_DIR PREFIX: `cmake --install` under $staging.
install_into() {
    DESTDIR=$staging cmake --install "$1" --prefix "$2" >"$staging/install.log" ||
        fail "cmake --install failed: $(cat "$staging/install.log")"
}

# build_package BUILD_DIR: `cpack -G DEB` into $staging/package; prints the
# path of the one package made.
build_package() {
    cpack -G DEB --config "$1/CPackConfig.cmake" -B "$staging/package" >"$staging/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$staging/cpack.log")"
    local packages=("$staging"/package/*.deb)
    [ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "cpack made no one package: ${packages[*]}"
    echo "${packages[0]}"
}

# runs_headless PROGRAM: the program runs headless from where it was
# installed and captures a PNG.
runs_headless() {
    local program=$1 name
    name=$(basename "$program")
    (cd "$staging" && "$program" --headless --run-for 0.2 --capture "$staging/$name.png" 2>"$staging/stderr") ||
        fail "the installed $name failed: $(cat "$staging/stderr")"
    [ "$(od -An -c -j1 -N3 "$staging/$name.png" | tr -d ' ')" = "PNG" ] || fail "the installed $name captured no PNG"
}
