#!/usr/bin/env bash
# The release as a Windows user meets it: scripts/release.sh's zip and installer, under Wine in a
# fresh prefix of its own (build/wineprefix-release, removed after a run that passed) on a private
# Xvfb. The zip's files, the program's version resource and first window; then silent installs,
# their files, shortcuts and uninstall entry, the installed program saving its settings beside
# itself, an upgrade over an older version and an install with the screen-saver option keeping
# vantor.*, and the silent uninstaller.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib.sh"

# The size of murkveil.exe that README.md gives, as release.sh writes it ("541 KB (554,496 bytes").
readme_size() { sed -n 's/^`murkveil.exe` is \([0-9]* KB ([0-9,]* bytes\) in .*/\1/p' "$ROOT/README.md"; }

prefix="$ROOT/build/wineprefix-release"
work="$ROOT/build/release-test"
version=$(sed -n 's/^project(Murkveil VERSION \([0-9.]*\).*/\1/p' "$ROOT/CMakeLists.txt")
[ -n "$version" ] || die "no version in CMakeLists.txt's project()"

if [ -z "${MURKVEIL_RELEASE_TEST_INSIDE:-}" ]; then
  # Read before release.sh brings it in line: the committed README must already say it.
  export MURKVEIL_README_VERSION=$(sed -n 's/^Version: //p' "$ROOT/README.md")
  export MURKVEIL_README_SIZE=$(readme_size)
  "$ROOT/scripts/release.sh"
  MURKVEIL_SKIP_NATIVE=1 "$ROOT/scripts/build.sh" release_probe >/dev/null
  if [ -d "$prefix" ]; then WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; fi
  rm -rf "$prefix" "$work"
  say "release test: a fresh Wine prefix in $prefix"
  rc=0
  MURKVEIL_WINEPREFIX="$prefix" MURKVEIL_RELEASE_TEST_INSIDE=1 "$ROOT/scripts/with-wine.sh" "$0" \
    || rc=$?
  if [ "$rc" = 0 ]; then rm -rf "$prefix" "$work"; else say "left for a look: $prefix, $work"; fi
  exit "$rc"
fi

# Shortcuts would otherwise become menu entries in the home folder of whoever runs the test.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); say "FAILED: $*"; }
# same WHAT EXPECTED ACTUAL
same() {
  if [ "$2" = "$3" ]; then pass; else fail "$1: expected '$2', got '$3'"; fi
}
# holds WHAT COMMAND...
holds() {
  if "${@:2}" >/dev/null 2>&1; then pass; else fail "$1"; fi
}

# Its complaints go to the log; its findings are judged here.
probe() { wine "$BUILD_WIN/release_probe.exe" "$@" | tr -d '\r' || true; }
# The value of a "name=value" line of the probe's output.
field() { sed -n "s/^$2=//p" <<<"$1"; }
winpath() { winepath -w "$1" 2>/dev/null; }
unixpath() { winepath -u "$1" 2>/dev/null; }
# A registry value as reg query shows it; empty when there is none.
reg_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}
# The names in a folder, one line, sorted.
names() { (cd "$1" && LC_ALL=C ls -A | tr '\n' ' ' | sed 's/ $//'); }
# The SHA-256 of the installed program's files that match these patterns (given quoted).
sums() { (cd "$inst" && sha256sum $* 2>/dev/null); }
# Whether the installed program's vantor.ini has this "key=value" line.
ini_has() { grep -qE "^$1"$'\r'"?\$" "$inst/vantor.ini"; }

out="$ROOT/build/release"
zip="$out/murkveil-$version-win32.zip"
setup="$out/murkveil-$version-setup.exe"
mkdir -p "$work"

say "the README's version and the release's files"
same "README.md's Version line" "$version" "$MURKVEIL_README_VERSION"
holds "SHA256SUMS matches both files" bash -c "cd '$out' && sha256sum --quiet -c SHA256SUMS"
same "the sums' files" "murkveil-$version-setup.exe murkveil-$version-win32.zip" \
  "$(awk '{print $2}' "$out/SHA256SUMS" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"

say "the zip"
portable="$work/portable"
mkdir -p "$portable"
unzip -q "$zip" -d "$portable"
same "the zip's files" "LICENSE.txt README.txt murkveil.exe murkveil.scr" "$(names "$portable")"
holds "murkveil.scr is murkveil.exe" cmp "$portable/murkveil.exe" "$portable/murkveil.scr"
bytes=$(stat -c %s "$portable/murkveil.exe")
same "README.md's size of murkveil.exe" \
  "$((bytes / 1024)) KB ($(sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$bytes") bytes" \
  "$MURKVEIL_README_SIZE"
# (Its size is release.sh's to guard: it refuses more than 600 KB.)
same "debug sections in murkveil.exe" "" \
  "$(i686-w64-mingw32-objdump -h "$portable/murkveil.exe" | awk '$2 ~ /^\.debug/ {print $2}')"
dlls=$(i686-w64-mingw32-objdump -p "$portable/murkveil.exe" | sed -n 's/^\s*DLL Name: //p')
holds "murkveil.exe imports system DLLs" test -n "$dlls"
same "DLLs that are not the system's (libgcc, libstdc++, winpthread)" "" \
  "$(grep -i '^lib' <<<"$dlls" || true)"
same "README.txt's first line" "Murkveil $version, a screen locker for Windows" \
  "$(head -n 1 "$portable/README.txt" | tr -d '\r')"
same "README.txt's lines without CR LF" 0 "$(grep -vc $'\r$' "$portable/README.txt" || true)"
holds "LICENSE.txt is the MIT licence of the Murkveil developers" \
  grep -q "^Copyright (c) [0-9]* the Murkveil developers" "$portable/LICENSE.txt"

say "the version resources"
info=$(probe version "$(winpath "$portable/murkveil.exe")")
same "murkveil.exe's fixed file version" "$version.0" "$(field "$info" FixedFileVersion)"
same "murkveil.exe's fixed product version" "$version.0" "$(field "$info" FixedProductVersion)"
same "murkveil.exe's FileVersion" "$version" "$(field "$info" FileVersion)"
same "murkveil.exe's ProductVersion" "$version" "$(field "$info" ProductVersion)"
same "murkveil.exe's ProductName" "Murkveil" "$(field "$info" ProductName)"
same "murkveil.exe's OriginalFilename" "murkveil.exe" "$(field "$info" OriginalFilename)"
info=$(probe version "$(winpath "$setup")")
same "the installer's ProductVersion" "$version" "$(field "$info" ProductVersion)"
same "the installer's fixed product version" "$version.0" "$(field "$info" FixedProductVersion)"

say "the unzipped program starts with its settings dialog"
run=$(probe settings "$(winpath "$portable/murkveil.exe")")
same "the unzipped program's first window" "MurkveilSettings" "$(field "$run" SettingsDialog)"
same "the unzipped program's exit after Cancel" 0 "$(field "$run" ExitCode)"

local_appdata=$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')
appdata=$(wine cmd /c echo %APPDATA% | tr -d '\r')
inst_w="$local_appdata\\Programs\\Murkveil"
inst=$(unixpath "$inst_w")
menu_w="$appdata\\Microsoft\\Windows\\Start Menu\\Programs\\Murkveil"
menu=$(unixpath "$menu_w")
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Murkveil'
desktop_key='HKCU\Control Panel\Desktop'

say "an older version installed silently, and the program's files made by it"
# The same installer under an older version, from the files release.sh packed.
older="$work/murkveil-0.0.1-setup.exe"
makensis -V1 -DVERSION=0.0.1 -DSTAGE="$ROOT/build/release-build/package" \
  -DICON="$ROOT/res/murkveil.ico" -DOUTFILE="$older" "$ROOT/packaging/murkveil.nsi" >/dev/null
holds "the older installer runs with /S" wine "$older" /S
same "the older install's entry" "0.0.1" "$(reg_value "$uninstall_key" DisplayVersion)"
# Ticked, so that the next start shows the settings dialog again rather than the lock.
run=$(probe settings "$inst_w\\murkveil.exe" "Start setup on startup")
same "Apply in the older install" "yes" "$(field "$run" Applied)"
holds "the older install's vantor.ini says to start with the settings dialog" ini_has Setup=1
kept_before=$(sums 'vantor.*')
same "vantor.* made by the older install" "vantor.dat vantor.ini vantor.key" \
  "$(cd "$inst" && ls vantor.* 2>/dev/null | tr '\n' ' ' | sed 's/ $//')"

say "this version installed silently over it"
holds "the installer asks for no elevation" \
  grep -qa 'requestedExecutionLevel level="asInvoker"' "$setup"
holds "the installer runs with /S" wine "$setup" /S
same "vantor.* after the upgrade" "$kept_before" "$(sums 'vantor.*')"
if [ -d "$inst" ]; then pass; else fail "no $inst"; fi
same "the installed files" "LICENSE.txt README.txt murkveil.exe murkveil.scr uninstall.exe \
vantor.dat vantor.ini vantor.key" \
  "$(names "$inst" 2>/dev/null)"
holds "the installed murkveil.exe is the zip's" cmp "$portable/murkveil.exe" "$inst/murkveil.exe"
holds "the installed murkveil.scr is the zip's" cmp "$portable/murkveil.scr" "$inst/murkveil.scr"
same "the Start-menu shortcuts" "Lock now.lnk Murkveil.lnk" "$(names "$menu" 2>/dev/null)"
for shortcut in "Murkveil.lnk|/c|" "Lock now.lnk|/s|Ctrl+Alt+L"; do
  IFS='|' read -r name arguments hotkey <<<"$shortcut"
  link=$(probe link "$menu_w\\$name")
  same "$name's target" "$(tr A-Z a-z <<<"$inst_w\\murkveil.exe")" \
    "$(field "$link" Target | tr A-Z a-z)"
  same "$name's arguments" "$arguments" "$(field "$link" Arguments)"
  same "$name's working folder" "$(tr A-Z a-z <<<"$inst_w")" \
    "$(field "$link" WorkingDirectory | tr A-Z a-z)"
  same "$name's hotkey" "$hotkey" "$(field "$link" Hotkey)"
done
same "the uninstall entry's DisplayName" "Murkveil" "$(reg_value "$uninstall_key" DisplayName)"
same "the uninstall entry's DisplayVersion" "$version" \
  "$(reg_value "$uninstall_key" DisplayVersion)"
same "the uninstall entry's InstallLocation" "$inst_w" \
  "$(reg_value "$uninstall_key" InstallLocation)"
same "the uninstall entry's UninstallString" "\"$inst_w\\uninstall.exe\"" \
  "$(reg_value "$uninstall_key" UninstallString)"
same "the screen saver, not chosen by default" "" "$(reg_value "$desktop_key" SCRNSAVE.EXE)"

say "the installed program: settings dialog, Apply writes vantor.ini beside it"
run=$(probe settings "$inst_w\\murkveil.exe" "Display cursor")
same "the installed program's first window" "MurkveilSettings" "$(field "$run" SettingsDialog)"
same "Apply pressed after a change" "yes" "$(field "$run" Applied)"
same "the installed program's exit after Cancel" 0 "$(field "$run" ExitCode)"
holds "vantor.ini beside the installed program has the settings" \
  grep -q '^\[Murkveil\]' "$inst/vantor.ini"
box=$(field "$run" Box)
holds "vantor.ini holds the clicked box's state ($box)" ini_has "Cursor=$box"
holds "vantor.key beside the installed program" test -s "$inst/vantor.key"

say "the Start menu's entries: the settings whatever \"Setup\" holds, and Lock now"
run=$(probe settings "$inst_w\\murkveil.exe" "Start setup on startup")
same "Apply with \"Start setup on startup\" unticked" "yes" "$(field "$run" Applied)"
holds "vantor.ini says to start with the lock" ini_has Setup=0
run=$(probe open "$menu_w\\Murkveil.lnk")
same "the first window of \"Murkveil\" with Setup=0" "MurkveilSettings" \
  "$(field "$run" FirstWindow)"
same "\"Murkveil\"'s exit after Cancel" 0 "$(field "$run" ExitCode)"
run=$(probe open "$menu_w\\Lock now.lnk")
same "the first window of \"Lock now\"" "MurkveilLockScreen" "$(field "$run" FirstWindow)"
same "\"Lock now\"'s exit after the empty password" 0 "$(field "$run" ExitCode)"
kept_before=$(sums 'vantor.*')

say "installed again with the screen-saver option"
# The user's own screen saver, which the uninstaller must give back.
other='C:\windows\system32\other.scr'
wine reg add "$desktop_key" /v SCRNSAVE.EXE /t REG_SZ /d "$other" /f >/dev/null 2>&1
wine reg add "$desktop_key" /v ScreenSaveActive /t REG_SZ /d 0 /f >/dev/null 2>&1
holds "the installer runs again with /S /SCREENSAVER" wine "$setup" /S /SCREENSAVER
same "vantor.* after installing again" "$kept_before" "$(sums 'vantor.*')"
saver=$(reg_value "$desktop_key" SCRNSAVE.EXE)
if [ -n "$saver" ] && [ "$(unixpath "$saver")" -ef "$inst/murkveil.scr" ]; then pass
else fail "SCRNSAVE.EXE is '$saver', not the installed murkveil.scr"; fi
same "ScreenSaveActive after the screen-saver option" 1 \
  "$(reg_value "$desktop_key" ScreenSaveActive)"

say "the silent uninstaller"
# The logs the program writes to its current directory, which the shortcuts make its own folder.
printf '12/22/2026 12:20:01 PM\r\n' >"$inst/incorrect.txt"
printf 'tasks\r\n' >"$inst/tasklog.txt"
kept_before=$(sums incorrect.txt tasklog.txt 'vantor.*')
# As a lock ended without its password leaves it: the next sign-in would lock.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$run_key" /v Murkveil /t REG_SZ /d "\"$inst_w\\murkveil.exe\" /s" /f >/dev/null 2>&1
holds "the uninstaller runs with /S" wine "$inst_w\\uninstall.exe" /S
# It runs on from a copy of itself in the temporary folder: wait for its work to be done.
for _ in $(seq 1 150); do
  [ -e "$inst/uninstall.exe" ] || [ -n "$(reg_value "$uninstall_key" DisplayName)" ] || break
  sleep 0.2
done
same "what the uninstaller leaves in the program folder" \
  "incorrect.txt tasklog.txt vantor.dat vantor.ini vantor.key" "$(names "$inst" 2>/dev/null)"
same "vantor.* and the logs after uninstalling" "$kept_before" \
  "$(sums incorrect.txt tasklog.txt 'vantor.*')"
holds "the Start-menu folder is gone" test ! -e "$menu"
same "the uninstall entry after uninstalling" "" "$(reg_value "$uninstall_key" DisplayName)"
same "SCRNSAVE.EXE given back" "$other" "$(reg_value "$desktop_key" SCRNSAVE.EXE)"
same "ScreenSaveActive given back" 0 "$(reg_value "$desktop_key" ScreenSaveActive)"
for _ in $(seq 1 50); do [ -z "$(reg_value "$run_key" Murkveil)" ] && break; sleep 0.2; done
same "the value for the next sign-in after uninstalling" "" "$(reg_value "$run_key" Murkveil)"

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
