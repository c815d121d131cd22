# Every tracked C++ file must already be as clang-format writes it with the checked-in
# .clang-format; the check changes nothing and names each file and line that differs.
cd "$(dirname "$0")/../.."

if ! command -v clang-format >/dev/null; then
  echo "skipped: clang-format is not installed"
  exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: not a git work tree, so there is no list of tracked files"
  exit 77
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.hpp')
if ((${#files[@]} == 0)); then
  echo "no C++ files are tracked"
  exit 1
fi
clang-format --version
clang-format --dry-run --Werror -- "${files[@]}" || exit 1
echo "${#files[@]} files checked: all formatted"
