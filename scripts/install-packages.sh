#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that this machine lacks: directly as
# root, else through sudo when it needs no password. Without either it names the packages and
# the command that would install them, and succeeds, so that the stages that need them are
# reported as skipped. Fails only when an install that was tried fails.
set -u
cd "$(dirname "$0")/.."

missing=()
while read -r package; do
  [ -n "$package" ] || continue
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done <scripts/packages.txt
((${#missing[@]} == 0)) && exit 0

if ! command -v apt-get >/dev/null; then
  echo "not installing: no apt-get here; the stages need: ${missing[*]}"
  exit 0
fi
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  echo "not installing, for want of root or sudo: ${missing[*]}"
  echo "install them with: sudo apt-get install ${missing[*]}"
  exit 0
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq &&
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
