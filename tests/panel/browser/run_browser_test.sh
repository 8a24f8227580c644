#!/usr/bin/env bash
# Runs the panel's browser test, or skips it (exit 77) naming what is
# missing: Node.js, Debian's Chromium, or the test's npm packages.
# run_browser_test.sh TOOL SCREENSHOT
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="$1"
screenshot="$2"

skip() {
  echo "panel browser test skipped: $*"
  exit 77
}
command -v node >/dev/null || skip "node is missing (Debian package nodejs)"
[ -x /usr/bin/chromium ] || skip "/usr/bin/chromium is missing (Debian package chromium)"
[ -f "$here/node_modules/playwright-core/package.json" ] ||
  skip "the npm package playwright-core is missing: run 'npm ci' in $here (Debian package npm)"

exec node "$here/panel_test.mjs" --screenshot "$screenshot" -- "$tool" panel --port 0
