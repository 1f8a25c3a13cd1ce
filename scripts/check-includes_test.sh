#!/usr/bin/env bash
# Runs the include-order check on small trees: a clean one passes, and each
# planted include against the order fails it with its line.
set -euo pipefail
check="$(cd "$(dirname "$0")" && pwd)/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# tree NAME, then "file included..." lines on stdin
tree() {
  local dir=$work/$1 line file inc
  mkdir -p "$dir"
  while read -r file line; do
    mkdir -p "$dir/$(dirname "$file")"
    : >>"$dir/$file"
    for inc in $line; do echo "#include \"$inc\"" >>"$dir/$file"; done
  done
  echo "$dir"
}

# expect NAME STATUS [TEXT]: the check on tree NAME exits STATUS and prints TEXT
expect() {
  local name=$1 want=$2 text=${3:-} out got=0
  out=$("$check" "$work/$name" 2>&1) || got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$out"; }; then
    echo "FAIL $name: exit $got (want $want), output:"; echo "$out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

clean='app/hall/base/ui/View.h app/hall/base/util/Bus.h
app/hall/base/util/Bus.h
app/hall/base/ui/View_test.cpp app/hall/base/testsupport/Fixture.h
app/hall/base/testsupport/Fixture.h app/hall/base/ui/View.h
app/hall/login/Login.cpp app/hall/base/ui/View.h
app/newHall/data/Player.h app/hall/base/util/Bus.h
app/assetmgr/Update.cpp app/newHall/data/Player.h app/hall/login/Login.h
app/hall/login/Login.h
app/Entry.cpp app/hall/login/Login.cpp app/assetmgr/Update.cpp
app/testsupport/AppFixture.h app/Entry.cpp
app/hall/login/Login_test.cpp app/testsupport/AppFixture.h
engine/scene/Node.h engine/base/Value.h
engine/base/Value.h'
tree clean <<<"$clean" >/dev/null
expect clean 0

# The layers: one include from a lower layer to a higher one fails.
tree framework-up <<<"$clean
app/hall/base/ui/Gold.cpp app/newHall/data/Player.h" >/dev/null
expect framework-up 1 "app/hall/base/ui/Gold.cpp: includes app/newHall/data/Player.h (the framework includes a feature)"

tree feature-up <<<"$clean
app/assetmgr/Starter.cpp app/Entry.cpp" >/dev/null
expect feature-up 1 "app/assetmgr/Starter.cpp: includes app/Entry.cpp (a feature includes the app's root)"

# A fixture is test code: it may use any layer as its harness.
tree fixture-harness <<<"$clean
app/hall/base/testsupport/Fixture.h app/testsupport/AppFixture.h" >/dev/null
expect fixture-harness 0

# The folders: no layer is broken, but app/hall holds the framework that
# newHall uses, so a feature of app/hall that includes newHall loops at the
# namespaces' depth: a warning. Module folders that reach each other fail.
tree feature-loop <<<"$clean
app/hall/login/Login.h app/newHall/data/Player.h" >/dev/null
expect feature-loop 0 "warning: loop at depth 1: app/hall app/newHall"
expect feature-loop 0 "they do not fail the check"

tree module-loop <<<"$clean
app/hall/login/view/Scene.cpp app/newHall/rootLayer/Screen.h
app/newHall/rootLayer/Screen.cpp app/hall/login/view/Alerts.h
app/hall/login/view/Alerts.h" >/dev/null
expect module-loop 1 "loop at depth 3: app/hall/login/view app/newHall/rootLayer"

tree deep-loop <<<"$clean
app/hall/base/util/Bus.h app/hall/base/ui/View.h" >/dev/null
expect deep-loop 1 "loop at depth 3: app/hall/base/ui app/hall/base/util"

# An engine loop is reported but does not fail the check; with an app
# fault beside it the check still fails.
tree engine-loop <<<"$clean
engine/base/Value.h engine/scene/Node.h" >/dev/null
expect engine-loop 0 "warning: loop at depth 1: engine/base engine/scene"
expect engine-loop 0 "  engine/base/Value.h -> engine/scene/Node.h"
expect engine-loop 0 "warning: engine/ may keep its scene graph's loop, since the scene graph runs the actions"

tree engine-and-app-loop <<<"$clean
engine/base/Value.h engine/scene/Node.h
app/hall/base/util/Bus.h app/hall/base/ui/View.h" >/dev/null
expect engine-and-app-loop 1 "loop at depth 3: app/hall/base/ui app/hall/base/util"

# A test may use any layer as its harness: nothing includes a test.
tree test-harness <<<"$clean
app/hall/base/util/Bus_test.cpp app/hall/base/ui/View.h app/testsupport/AppFixture.h" >/dev/null
expect test-harness 0

# The real tree, copied: inside the framework and at the login road's
# depth no folder loops, and nothing includes against the layers.
real="$(cd "$(dirname "$0")/.." && pwd)"
copy() {
  mkdir -p "$work/$1"
  (cd "$real" && find app engine -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | tar -cf - --null -T -) |
    tar -xf - -C "$work/$1"
}

# lacks NAME TEXT: the check's output on tree NAME has no line with TEXT
lacks() {
  local out
  out=$("$check" "$work/$1" 2>&1) || true
  if grep -qF -- "$2" <<<"$out"; then
    echo "FAIL $1: printed \"$2\":"; grep -F -- "$2" <<<"$out"
    failures=$((failures + 1))
  else
    echo "ok   $1 lacks \"$2\""
  fi
}

copy real
lacks real ": includes "
lacks real "loop at depth 3"

# One include planted in a copy fails the check, which names it: FILE
# INCLUDED, then the line the check prints.
while IFS='|' read -r file included text; do
  name=planted-$(basename "$file" | tr . -)
  copy "$name"
  echo "#include \"$included\"" >>"$work/$name/$file"
  expect "$name" 1 "$text"
done <<'PLANTS'
app/hall/base/ui/ViewBase.h|app/hall/login/view/LoginScene.h|app/hall/base/ui/ViewBase.h: includes app/hall/login/view/LoginScene.h (the framework includes a feature)
app/hall/login/view/LoginScene.cpp|app/AppEntry.h|app/hall/login/view/LoginScene.cpp: includes app/AppEntry.h (a feature includes the app's root)
app/hall/base/AppContext.h|app/hall/base/util/MsgEvent.h|  app/hall/base/AppContext.h -> app/hall/base/util/MsgEvent.h
app/hall/base/util/ConfigUtil.h|app/hall/base/ui/ViewBase.h|  app/hall/base/util/ConfigUtil.h -> app/hall/base/ui/ViewBase.h
app/hall/base/ui/MessageBox.h|app/hall/base/toolkit/ToolKit.h|  app/hall/base/ui/MessageBox.h -> app/hall/base/toolkit/ToolKit.h
PLANTS

[ "$failures" -eq 0 ]
