#!/usr/bin/env bash
# The include order of app/: the framework (app/hall/base) below the
# features (every other folder of app/) below the app's root (the files in
# app/ itself). A file may include its own layer or one below; and no two
# folders of app/ that hold modules (depth 3 and deeper: app/hall/login/view,
# app/newHall/message, the framework's own folders) may include each other,
# directly or round a loop. Loops of the folders above them (app/hall and
# app/newHall, app/hall/login and app/hall/main) are printed as warnings and
# do not fail: those are namespaces of the modules' dotted paths, in which
# one feature's modules sit side by side with another's (the login in
# app.hall.login and app.newHall.message), and the layer check already keeps
# the framework below them. engine/'s loops are printed as warnings and do
# not fail: its scene graph runs the actions and listeners that act on its
# nodes (see docs/architecture.md). Tests and their fixtures
# (testsupport/ folders) are left out of both: only tests include them, so
# a test that uses a higher layer as its harness ties no part of the
# program to it.
#   scripts/check-includes.sh [TREE]   (TREE defaults to the source tree)
# Prints each include against the order and each loop, and exits 1 if any
# in app/.
set -euo pipefail
tree=${1:-"$(dirname "$0")/.."}
cd "$tree"

# "file included" pairs, quoted project includes only.
edges() {
  local top=$1
  [ -d "$top" ] || return 0
  find "$top" -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | sort -z |
    xargs -0 -r grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"'"$top"'/' |
    sed -E 's/^([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1 \2/' || true
}

program() { grep -v -E '^([^ ]*_test\.cpp|[^ ]*/testsupport/[^ ]*) ' || true; }
app_edges=$(edges app | program)
engine_edges=$(edges engine | program)

# Layer of a path: 0 framework, 1 feature, 2 the app's root.
layers=$(printf '%s\n' "$app_edges" | awk '
  function layer(p) {
    if (p ~ /^app\/hall\/base\//) return 0
    if (p ~ /^app\/[^\/]*$/) return 2
    return 1
  }
  BEGIN { name[0] = "the framework"; name[1] = "a feature"; name[2] = "the app'"'"'s root" }
  NF == 2 && layer($2) > layer($1) {
    printf "%s: includes %s (%s includes %s)\n", $1, $2, name[layer($1)], name[layer($2)]
  }')

# Folder loops: at each depth, a file counts as its folder cut to that many
# levels; folders that reach each other form a loop. Few
# folders, so the transitive closure is enough.
loops() {
  awk '
    function folder(p, d,   n, parts, i, s) {
      n = split(p, parts, "/") - 1
      if (n > d + 1) n = d + 1
      s = parts[1]
      for (i = 2; i <= n; i++) s = s "/" parts[i]
      return s
    }
    NF == 2 { from[NR] = $1; to[NR] = $2; m = NR
      n = split($1, x, "/"); if (n > maxd) maxd = n
      n = split($2, x, "/"); if (n > maxd) maxd = n }
    END {
      for (d = 1; d <= maxd - 2; d++) {
        split("", id); split("", nm); split("", r); split("", ex); k = 0
        for (e = 1; e <= m; e++) {
          a = folder(from[e], d); b = folder(to[e], d)
          if (a == b) continue
          if (!(a in id)) { id[a] = ++k; nm[k] = a }
          if (!(b in id)) { id[b] = ++k; nm[k] = b }
          r[id[a], id[b]] = 1
          if (!((id[a], id[b]) in ex)) ex[id[a], id[b]] = from[e] " -> " to[e]
        }
        for (w = 1; w <= k; w++) for (i = 1; i <= k; i++) if ((i, w) in r)
          for (j = 1; j <= k; j++) if ((w, j) in r) r[i, j] = 1
        split("", done)
        for (i = 1; i <= k; i++) {
          if ((i in done) || !((i, i) in r)) continue
          set = nm[i]; done[i] = 1
          for (j = i + 1; j <= k; j++)
            if (((i, j) in r) && ((j, i) in r)) { set = set " " nm[j]; done[j] = 1 }
          key = d SUBSEP set
          if (key in seen) continue
          seen[key] = 1
          printf "loop at depth %d: %s\n", d, set
          for (a = 1; a <= k; a++) for (b = 1; b <= k; b++)
            if (((a, b) in ex) && ((i, a) in r) && ((a, i) in r) && ((i, b) in r) && ((b, i) in r))
              printf "  %s\n", ex[a, b]
        }
      }
    }'
}

all_app_loops=$(printf '%s\n' "$app_edges" | loops)
# Split the loops at module folders (they fail) from the namespaces' above.
pick() {
  printf '%s\n' "$all_app_loops" | awk -v want="$1" '
    /^loop at depth / { d = $4 + 0; keep = (want == "modules") ? (d >= 3) : (d < 3) }
    keep && NF' || true
}
app_loops=$(pick modules)
namespace_loops=$(pick namespaces)
engine_loops=$(printf '%s\n' "$engine_edges" | loops)

status=0
for report in "$layers" "$app_loops"; do
  if [ -n "$report" ]; then
    printf '%s\n' "$report"
    status=1
  fi
done
if [ -n "$namespace_loops" ]; then
  printf '%s\n' "$namespace_loops" | sed -E 's/^loop/warning: loop/'
  echo "warning: app/'s folders above its module folders may loop, since they are namespaces of the" \
    "modules' dotted paths where features sit side by side (docs/architecture.md); they do not fail the check"
fi
if [ -n "$engine_loops" ]; then
  printf '%s\n' "$engine_loops" | sed -E 's/^loop/warning: loop/'
  echo "warning: engine/ may keep its scene graph's loop, since the scene graph runs the actions" \
    "and listeners that act on its nodes (docs/architecture.md); engine loops do not fail the check"
fi
if [ $status -ne 0 ]; then
  echo "include order: $(printf '%s\n' "$layers" | grep -c . || true) includes against the layers;" \
    "$(printf '%s\n' "$app_loops" | grep -c '^loop' || true) folder loops in app/" >&2
fi
exit $status
