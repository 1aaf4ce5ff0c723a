# Shared by the build scripts: the source root, ccache set up to hit across clones, and
# one configure-and-build step.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
# One compiler cache per user, kept between runs (a CI job keeps it by caching this folder); large
# enough for the sanitized, fuzz, release and benchmark builds of a few branches at once.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-20G}"
export LC_ALL=C.UTF-8
# The ONNX Runtime library that scripts/setup fetches for the tests (CMake computes the same
# folder for PELMORANT_ONNXRUNTIME_DIR).
export PELMORANT_ONNXRUNTIME_DIR="${PELMORANT_ONNXRUNTIME_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/pelmorant/onnxruntime}"
onnxruntime_dir="$PELMORANT_ONNXRUNTIME_DIR"
jobs="${PELMORANT_JOBS:-$(nproc)}"

# configure_and_build BUILD_DIR [CMAKE_ARGS...]
configure_and_build() {
  local dir="$1"; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
