#!/bin/sh
# Fails when the program imports an ANSI text function (a name ending in A) of user32, kernel32,
# gdi32, advapi32 or shell32, and lists them. Usage: no_ansi_imports.sh OBJDUMP PROGRAM
set -eu
objdump=$1 program=$2
table=$("$objdump" -p "$program") || { echo "cannot read the import table of $program"; exit 2; }
found=$(printf '%s\n' "$table" | awk '
  /DLL Name:/ { dll = tolower($3); next }
  NF == 0 { dll = "" }
  dll ~ /^(user32|kernel32|gdi32|advapi32|shell32)\.dll$/ && NF == 3 && $1 ~ /^[0-9a-f]+$/ &&
    $3 ~ /A$/ { print dll ": " $3 }')
if [ -n "$found" ]; then
  echo "$program imports ANSI text functions:"
  echo "$found"
  exit 1
fi
printf '%s\n' "$table" | grep -q 'DLL Name:' || { echo "no import table in $program"; exit 2; }
echo "$program imports no ANSI text function"
