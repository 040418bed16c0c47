#!/usr/bin/env bash
# The two entry points of the project.
#   ./run.sh demo   build, create and install the default simulated machine, run the main job
#   ./run.sh test   install what the build needs, build everything, run every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          libexpat1-dev libsqlite3-dev libcairo2-dev liblcms2-dev
          libfreeimage-dev libfreeimageplus-dev libjpeg-dev libxxhash-dev)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "== installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    local preset=$1
    echo "== configuring and building ($preset)"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
}

usage() {
    echo "usage: $0 demo|test" >&2
    exit 2
}

# Each entry point is one word: anything after it is a mistake, not ignored.
if [ $# -gt 1 ]; then
    echo "$0: $1 takes no other word, not \"$2\"" >&2
    usage
fi

case "${1:-}" in
test)
    install_packages
    build default
    echo "== running every test"
    ctest --preset default -j "$(nproc)"
    ;;
demo)
    install_packages
    build default
    exec ./build/default/Machine/tool/machine demo
    ;;
*)
    usage
    ;;
esac
