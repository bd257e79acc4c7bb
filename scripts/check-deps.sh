#!/usr/bin/env bash
# Checks that every system file a build used comes from a Debian package that
# scripts/setup.sh installs, directly or through Depends/Pre-Depends.
#   scripts/check-deps.sh [build folder...]     (default: build)
# Looks at the headers in the compiler's dependency files, the CMake files a
# fresh configure reads, the tools the build runs and the shared libraries the
# programs and tests load. Names each file outside that set and its package.
# TVX_SETUP_SH names another copy of setup.sh to check against.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$top/build"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The packages setup.sh names (its PACKAGES array, sourced without running it).
setup=${TVX_SETUP_SH:-$top/scripts/setup.sh}
mapfile -t named < <(bash -c 'eval "$(sed -n "/^PACKAGES=(/,/^)/p" "$1")"; printf "%s\n" "${PACKAGES[@]}"' _ "$setup")
[ ${#named[@]} -gt 0 ] || { echo "check-deps: no PACKAGES in scripts/setup.sh" >&2; exit 1; }

# Their closure over Depends and Pre-Depends; a virtual package counts with its providers.
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks \
  --no-replaces --no-enhances "${named[@]}" |
  awk '/^[^ ]/ || /^    [^ ]/ {gsub(/[ <>]/, ""); sub(/:.*/, ""); print}' | sort -u > "$work/closure"

files="$work/files"   # lines: path<TAB>where it was seen
: > "$files"
inside() { case "$1" in "$top"/* | "$work"/* | /tmp/* | /proc/*) return 0 ;; esac; return 1; }
add() { inside "$1" || printf '%s\t%s\n' "$1" "$2" >> "$files"; }

# CMake files read by a fresh configure of the tree.
cmake -S "$top" -B "$work/configure" -G Ninja --trace-format=json-v1 \
  --trace-redirect="$work/trace.json" > "$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  echo "check-deps: configure failed" >&2
  exit 1
}
grep -o '"file":"[^"]*"' "$work/trace.json" | sed 's/^"file":"//; s/"$//' | sort -u |
  while read -r f; do add "$f" "read by configure"; done

for dir in "$@"; do
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/build.ninja" ]; then
    # Headers from the compiler's dependency files.
    ninja -C "$dir" -t deps | awk '/^    \//{print $1}' | sort -u |
      while read -r f; do add "$f" "included in $(basename "$dir")"; done
    # Programs the build runs (first word of each command).
    ninja -C "$dir" -t commands | tr '&;' '\n\n' | awk '{print $1}' | grep '^/' | sort -u |
      while read -r f; do if [ -x "$f" ]; then add "$f" "run by the build in $(basename "$dir")"; fi; done
  fi
  # Shared libraries of every program and library built.
  elves=$dir/bin
  [ -d "$elves" ] || elves=$dir
  while read -r elf; do
    ldd "$elf" 2>/dev/null | while read -r line; do
      case "$line" in
        *"=> not found"*) printf '%s\t%s\n' "MISSING:${line%% *}" "needed by ${elf#"$top"/}" >> "$files" ;;
        *"=> /"*) f=${line#*=> }; add "${f%% (*}" "loaded by ${elf#"$top"/}" ;;
        /*) add "${line%% (*}" "loaded by ${elf#"$top"/}" ;;
      esac
    done
  done < <(find "$elves" -maxdepth 1 -type f \( -perm -u+x -o -name '*.so*' \) 2>/dev/null |
    while read -r f; do [ "$(od -An -N4 -c "$f" | tr -d ' ')" = '177ELF' ] && echo "$f"; done)
done

# Each file under its own name, the name links resolve to, and the other side
# of the merged /usr (dpkg knows a file under the name its package ships).
sort -u -t$'\t' -k1,1 "$files" > "$work/seen"
cut -f1 "$work/seen" | grep -v '^MISSING:' | while read -r f; do
  for g in "$f" "$(readlink -f "$f")"; do
    echo "$f	$g"
    case "$g" in /usr/lib/* | /usr/bin/* | /usr/sbin/*) echo "$f	${g#/usr}" ;;
      /lib/* | /lib64/* | /bin/* | /sbin/*) echo "$f	/usr$g" ;; esac
  done
done | sort -u > "$work/names"
{ cut -f2 "$work/names" | sort -u | xargs -r dpkg-query -S 2>/dev/null || true; } |
  grep -v '^diversion ' |
  awk -F': ' '{n = split($1, p, ", "); for (i = 1; i <= n; i++) {sub(/:.*/, "", p[i]); print $2 "\t" p[i]}}' |
  sort -u > "$work/owners"

# A file is fine when any of its names belongs to a package of the closure.
awk -F'\t' -v closure="$work/closure" -v owners="$work/owners" -v names="$work/names" '
  BEGIN {
    while ((getline p < closure) > 0) ok[p] = 1
    while ((getline l < owners) > 0) { split(l, a, "\t"); own[a[1]] = own[a[1]] (own[a[1]] ? " " : "") a[2] }
    while ((getline l < names) > 0) { split(l, a, "\t"); alias[a[1]] = alias[a[1]] " " a[2] }
  }
  {
    f = $1; why = $2
    if (f ~ /^MISSING:/) { printf "%s: %s is not found on this machine\n", why, substr(f, 9); bad++; next }
    n = split(alias[f], al, " "); pk = ""; good = 0
    for (i = 1; i <= n; i++) {
      m = split(own[al[i]], ps, " ")
      for (j = 1; j <= m; j++) { if (ps[j] in ok) good = 1; if (index(" " pk " ", " " ps[j] " ") == 0) pk = pk (pk ? " " : "") ps[j] }
    }
    if (good) next
    bad++
    if (pk == "") printf "%s (%s) belongs to no Debian package\n", f, why
    else { printf "%s (%s) comes from %s, which scripts/setup.sh does not install: add %s\n", f, why, pk, pk; add[pk] = 1 }
  }
  END {
    if (bad) {
      s = ""; for (p in add) s = s " " p
      if (s != "") printf "check-deps: add to PACKAGES in scripts/setup.sh:%s\n", s
      exit 1
    }
  }' "$work/seen" >&2 || exit 1
echo "check-deps: every system file the build used comes from the packages scripts/setup.sh installs"
