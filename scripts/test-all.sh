#!/usr/bin/env bash
# Builds and runs every test: each stage under test-stages/ in turn. First it installs the
# Debian packages of packages.txt that the machine lacks, as root or through sudo, and says
# which; without the rights it names them and goes on. A stage whose tools are still missing
# says so and is counted as skipped; any failing stage fails the run. In CI (CI=true), where
# everything can be installed, a skipped stage fails the run too.
set -u
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh || exit 1

failed=()
skipped=()
passed=0
for stage in scripts/test-stages/*.sh; do
  name=$(basename "$stage" .sh)
  echo "=== stage $name"
  bash "$stage"
  case $? in
    0) passed=$((passed + 1)) ;;
    77) skipped+=("$name") ;;
    *) failed+=("$name") ;;
  esac
done

echo "=== stages: $passed passed, ${#failed[@]} failed, ${#skipped[@]} skipped"
((${#skipped[@]})) && echo "skipped stages: ${skipped[*]}"
if ((${#skipped[@]})) && [ "${CI:-}" = true ]; then
  echo "CI must skip nothing"
  exit 1
fi
if ((${#failed[@]})); then
  echo "failed stages: ${failed[*]}"
  exit 1
fi
exit 0
