#!/usr/bin/env bash
# The second Wine the tests run on: Debian 13's Wine 10, in a chroot under build/wine10/root, made
# once from the Debian mirror that apt on this machine already uses.
# Usage: scripts/wine10.sh make            makes the chroot where it is missing (needs root)
#        scripts/wine10.sh run COMMAND...  runs COMMAND on this machine with the chroot's mounts in
#                                          place, then unmounts them (after a failure or Ctrl+C too)
# Inside "run", MURKVEIL_WINE_ROOT names the chroot, and lib.sh's wine_run and scripts/on-desk.sh
# start Wine's programs in it. The run's mounts live in a mount namespace of its own: no other
# process sees them, and should the run be killed outright the kernel drops them with it.
set -euo pipefail
. "$(dirname "$0")/lib.sh"

RELEASE=trixie
# xdotool: the end-to-end tests type through it; xrandr: they lay out the monitors of a desk.
PACKAGES=(wine wine32:i386 fonts-wine fonts-liberation xdotool x11-xserver-utils)
CHROOT=$WINE10_ROOT
MARKER="$CHROOT/.murkveil-ready"

# The address of the first source in apt's own lists that serves this machine's release: its
# main archive, not -updates or -security. One-line (.list) and deb822 (.sources) forms alike.
debian_mirror() {
  local codename files=()
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || die "/etc/os-release names no release"
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  shopt -s nullglob
  files+=(/etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  shopt -u nullglob
  [ ${#files[@]} -gt 0 ] || die "apt has no sources on this machine"
  awk -v release="$codename" '
    function has(list, word,   n, i, w) {
      n = split(list, w, /[ \t]+/)
      for (i = 1; i <= n; i++) if (w[i] == word) return 1
      return 0
    }
    function found(uri) { sub(/\/+$/, "", uri); print uri; done = 1; exit }
    # A deb822 stanza ends at a blank line or at the end of its file.
    function stanza() {
      if (has(types, "deb") && tolower(enabled) != "no" && has(suites, release)) {
        split(uris, u, /[ \t]+/)
        found(u[1])
      }
      types = uris = suites = enabled = ""
    }
    FNR == 1 && deb822 { stanza() }
    FNR == 1 { deb822 = FILENAME ~ /\.sources$/ }
    deb822 && /^[ \t]*$/ { stanza(); next }
    deb822 && /^[A-Za-z-]+:/ {
      key = tolower($1); value = $0; sub(/^[^:]*:[ \t]*/, "", value)
      if (key == "types:") types = value
      else if (key == "uris:") uris = value
      else if (key == "suites:") suites = value
      else if (key == "enabled:") enabled = value
      next
    }
    deb822 { next }
    { sub(/#.*/, "") }
    $1 == "deb" {
      i = 2
      if ($i ~ /^\[/) { while (i <= NF && $i !~ /\]$/) i++; i++ }
      if ($(i + 1) == release) found($i)
    }
    END { if (!done && deb822) stanza() }
  ' "${files[@]}"
}

# Removes a folder this script made, never while anything is mounted below it.
remove_tree() {  # DIR
  [ -e "$1" ] || return 0
  if findmnt -rn -o TARGET | grep -q -F "$1/"; then
    die "something is mounted under $1: unmount it first (findmnt)"
  fi
  rm -rf --one-file-system "$1"
}

MOUNTED=()
unmount_all() {
  local i
  for ((i = ${#MOUNTED[@]} - 1; i >= 0; i--)); do
    umount "${MOUNTED[$i]}" 2>/dev/null || umount -l "${MOUNTED[$i]}" 2>/dev/null || true
  done
  MOUNTED=()
}

# Binds a folder of this machine into the chroot at the same path.
bind_same() {  # PATH [ro]
  local target="$CHROOT$1"
  mkdir -p "$target"
  mount --bind "$1" "$target"
  MOUNTED+=("$target")
  if [ "${2:-}" = ro ]; then mount -o remount,bind,ro "$target"; fi
}

# What Wine in the chroot needs of this machine: the kernel's file systems, the devices, /tmp (the
# X servers' sockets and lock files, so a display number is never taken twice, and the Wine
# servers' sockets) and the project's tree, where the test programs and the prefixes are.
mount_for_run() {
  trap unmount_all EXIT
  trap 'exit 130' INT TERM
  mount -t proc proc "$CHROOT/proc"
  MOUNTED+=("$CHROOT/proc")
  local p
  for p in /sys /dev /dev/pts /dev/shm /tmp "$ROOT"; do bind_same "$p"; done
}

# In a mount namespace of its own, so that every mount below goes when the process goes.
in_own_namespace() {  # ARGS... (this script's)
  if [ "${MURKVEIL_WINE_NAMESPACE:-}" != "$$" ]; then
    MURKVEIL_WINE_NAMESPACE=$$ exec unshare --mount --propagation private "$0" "$@"
  fi
}

make_chroot() {
  local want="$RELEASE ${PACKAGES[*]}" mirror work="$CHROOT.new" from
  [ "$(cat "$MARKER" 2>/dev/null)" = "$want" ] && return 0
  [ "$(id -u)" -eq 0 ] || die "making the Wine 10 chroot needs root"
  command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/setup.sh installs it)"
  from=$(date +%s)
  if [ ! -x "$CHROOT/usr/bin/apt-get" ]; then
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || die "no source in apt's lists serves this machine's release"
    say "making Debian 13 ($RELEASE) for Wine 10 in $CHROOT (once) from $mirror"
    remove_tree "$work"
    mkdir -p "$(dirname "$CHROOT")"
    debootstrap --arch=amd64 --variant=minbase "$RELEASE" "$work" "$mirror" \
      >"$(dirname "$CHROOT")/debootstrap.log" 2>&1 ||
      die "debootstrap failed: see $(dirname "$CHROOT")/debootstrap.log"
    remove_tree "$CHROOT"
    mv "$work" "$CHROOT"
  fi
  say "installing Wine 10 in the chroot: ${PACKAGES[*]}"
  mount_for_run
  chroot "$CHROOT" /usr/bin/env DEBIAN_FRONTEND=noninteractive sh -c "
    dpkg --add-architecture i386 && apt-get update -q &&
    apt-get install -y -q ${PACKAGES[*]} && apt-get clean" \
    >"$(dirname "$CHROOT")/install.log" 2>&1 ||
    die "installing Wine 10 failed: see $(dirname "$CHROOT")/install.log"
  say "$(chroot "$CHROOT" wine --version) is ready in $(($(date +%s) - from)) s," \
    "$(du -sh --one-file-system "$CHROOT" | cut -f1) on disk"
  unmount_all
  echo "$want" >"$MARKER"
}

case "${1:-}" in
  make)
    in_own_namespace "$@"
    make_chroot
    ;;
  run)
    [ $# -gt 1 ] || die "usage: scripts/wine10.sh run COMMAND..."
    in_own_namespace "$@"
    shift
    make_chroot
    mount_for_run
    export MURKVEIL_WINE=10 MURKVEIL_WINE_ROOT=$CHROOT
    set +e
    "$@"
    rc=$?
    exit $rc
    ;;
  *) die "usage: scripts/wine10.sh make | run COMMAND..." ;;
esac
