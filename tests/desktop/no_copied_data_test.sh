#!/usr/bin/env bash
# The program holds no copy of a library's variable (a copy relocation): the desktop face's
# libraries look up their symbols among themselves first, so they would read the library's own
# variable while the program and the libraries it starts with read the copy; the two part as
# soon as one is written (the C library's count of threads, for one).
# Usage: no_copied_data_test.sh path/to/nuvak
set -uo pipefail
nuvak=${1:?usage: $0 path/to/nuvak}
command -v readelf >/dev/null || { echo "SKIPPED: readelf is missing"; exit 77; }
copies=$(readelf --relocs --wide "$nuvak" | awk '$3 ~ /_COPY$/ {print $5}')
if [[ -n $copies ]]; then
  echo "FAILED: the program holds copies of these variables of its libraries:" >&2
  echo "$copies" >&2
  exit 1
fi
echo "no copies of the libraries' variables in the program"
