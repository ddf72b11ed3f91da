#!/usr/bin/env bash
# lintian on the package that `cpack -G DEB` makes: every tag it finds is
# shown, and an error fails the test.
# usage: package_lint.sh BUILD_DIR
set -euo pipefail
source "$(dirname "$0")/installation.bash"
build_dir=$1
needs lintian

package=$(build_package "$build_dir")
status=0
lintian --fail-on error "$package" >"$staging/lintian.log" 2>&1 || status=$?
# It warns when run as root, as CI runs it; the rest is its report.
grep -v '^running with root privileges' "$staging/lintian.log" || true
[ "$status" -eq 0 ] || fail "lintian finds errors in $(basename "$package") (status $status)"
echo "$test_name: passed"
