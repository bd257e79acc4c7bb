# Sourced by the scripts: the build folder and CMake flags of a kind of build.
#   tvx_kind [--sanitize | --release]   sets dir (under the tree) and flags
tvx_kind() {
  case "${1:-}" in
    "") dir=build; flags=(-DSANITIZE=OFF) ;;
    --sanitize) dir=build-asan; flags=(-DSANITIZE=ON -DTVX_BENCH=OFF) ;;
    --release) dir=build-release; flags=(-DSANITIZE=OFF -DCMAKE_BUILD_TYPE=Release) ;;
    *)
      echo "unknown option '$1' (none, --sanitize or --release)" >&2
      return 2
      ;;
  esac
}
