#!/usr/bin/env bash
# Checks the include lines of src/: game folders include only folders below them
# (app -> ui, cameras, diagnostics -> boats, scenery -> race -> water -> platform), and only
# src/platform/ includes anything but the C++ standard library. Prints each offending line and
# exits 1 when there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root/src"

# Standard library headers (C++20, and the C headers in their <cxxx> form).
std_headers=" algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
exception execution expected filesystem format forward_list fstream functional future
initializer_list iomanip ios iosfwd iostream istream iterator latch limits list locale map memory
memory_resource mutex new numbers numeric optional ostream queue random ranges ratio regex
scoped_allocator semaphore set shared_mutex source_location span sstream stack stdexcept stop_token
streambuf string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
unordered_map unordered_set utility valarray variant vector version "
std_headers="${std_headers//$'\n'/ }"

# A folder's level: it may include its own folder and folders of a lower level only.
level() {
  case "$1" in
  platform) echo 0 ;;
  water) echo 1 ;;
  race) echo 2 ;;
  boats | scenery) echo 3 ;;
  ui | cameras | diagnostics) echo 4 ;;
  app) echo 5 ;;
  *) echo -1 ;;
  esac
}

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^>"]+)[>"]'
bad=0
report() {
  echo "$1: $2"
  bad=1
}

for folder in $(find . -mindepth 1 -maxdepth 1 -type d -printf '%P\n'); do
  [ "$(level "$folder")" -ge 0 ] || report "src/$folder/" "this folder has no place in the folder order"
done

while IFS= read -r hit; do
  file="${hit%%:*}" rest="${hit#*:}"
  lineno="${rest%%:*}" line="${rest#*:}"
  folder="${file%%/*}"
  [ "$folder" = "$file" ] && folder="" # src/main.cpp sits above every folder
  [[ "$line" =~ $include_re ]] || continue
  kind="${BASH_REMATCH[1]}" target="${BASH_REMATCH[2]}"
  where="src/$file:$lineno: $line"
  if [ "$kind" = "<" ]; then
    if [ "$folder" != "platform" ] && [[ "$std_headers" != *" $target "* ]]; then
      report "$where" "only src/platform/ includes third-party headers"
    fi
    continue
  fi
  to_folder="${target%%/*}"
  if [ "$to_folder" = "$target" ]; then
    [ "$folder" = "platform" ] || report "$where" "include game headers by their path under src/"
    continue
  fi
  [ -z "$folder" ] && continue
  from=$(level "$folder") to=$(level "$to_folder")
  if [ "$to" -lt 0 ]; then
    [ "$folder" = "platform" ] || report "$where" "'$to_folder/' is not a folder of src/"
  elif [ "$to_folder" != "$folder" ] && [ "$to" -ge "$from" ]; then
    report "$where" "$folder/ may not include $to_folder/ (app -> ui, cameras, diagnostics -> boats, scenery -> race -> water -> platform)"
  fi
done < <(grep -rnE --include='*.h' --include='*.cpp' --include='*.inc' '^[[:space:]]*#[[:space:]]*include' . | sed 's|^\./||' | sort)

if [ "$bad" -ne 0 ]; then
  echo "check_includes: the folder order or the third-party rule is broken (see above)"
  exit 1
fi
echo "check_includes: ok"
