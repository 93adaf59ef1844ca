#!/bin/sh
# VO4 Launcher for this player alone: no root, nothing outside the home
# folder. Installs the program into ~/.local/bin, and the desktop file, the
# icons and the manual page into $XDG_DATA_HOME (~/.local/share), makes the
# launcher the player's handler of vo4:// links and updates the desktop
# database; a step whose tool is missing is skipped with a note.
#   sh install.sh                 install (again: the same files, harmless)
#   sh install.sh --uninstall     remove exactly what it installed
set -eu
here=$(cd "$(dirname "$0")" && pwd)
case ${HOME:-} in /*) ;; *) echo "install.sh: HOME is not an absolute folder" >&2; exit 2 ;; esac
data=${XDG_DATA_HOME:-}
case $data in /*) ;; *) data=$HOME/.local/share ;; esac
bin=$HOME/.local/bin
program=$bin/vo4launcher
record=$data/vo4launcher/installed-files
# The folders and desktop lists that an install made, which the uninstall
# takes back once nothing else is in them.
made=$data/vo4launcher/made
desktop=vo4launcher.desktop
config=${XDG_CONFIG_HOME:-}
case $config in /*) ;; *) config=$HOME/.config ;; esac

note() { echo "install.sh: $*"; }
have() { command -v "$1" >/dev/null 2>&1; }
refresh() {
  if have update-desktop-database; then
    update-desktop-database -q "$data/applications" || note "update-desktop-database failed"
  else
    note "no update-desktop-database here: links open once the desktop rereads its files"
  fi
}

# A path that does not exist yet, to be made by this install: noted once,
# with each folder above it that is missing too.
missing_above() { # PATH: it, and each folder above it, while missing
  path=$1
  while [ ! -e "$path" ] && [ "$path" != "$HOME" ] && [ "$path" != / ]; do
    printf '%s\n' "$path"
    path=$(dirname "$path")
  done
}
note_made() { # PATH
  missing_above "$1" | while IFS= read -r path; do
    grep -qxF -- "$path" "$made" 2>/dev/null || printf '%s\n' "$path" >>"$made"
  done
}
make_folder() { # FOLDER
  note_made "$1"
  mkdir -p "$1"
}
# Whether a desktop list holds nothing but group headers and blank lines.
only_headers() { # FILE
  ! grep -qv -e '^\[.*\]$' -e '^[[:space:]]*$' "$1"
}

if [ "${1:-}" = --uninstall ]; then
  # The player's default for vo4, while it is still ours: the line that
  # xdg-mime wrote, read here (its own query misreads an Exec= path with a
  # blank in it).
  if [ -f "$config/mimeapps.list" ]; then
    sed -i "/^x-scheme-handler\/vo4=$desktop;\{0,1\}\$/d" "$config/mimeapps.list"
  fi
  if [ -f "$record" ]; then
    while IFS= read -r file; do
      [ -n "$file" ] && rm -f "$file"
    done <"$record"
    rm -f "$record"
  fi
  [ -d "$data/applications" ] && refresh
  # Deepest first; a list only while it holds nothing of anyone's, a folder
  # only while it is empty.
  list=
  if [ -f "$made" ]; then
    list=$(sort -r "$made")
    rm -f "$made"
  fi
  printf '%s\n' "$list" | while IFS= read -r path; do
    if [ -f "$path" ]; then
      only_headers "$path" && rm -f "$path"
    elif [ -d "$path" ]; then
      rmdir "$path" 2>/dev/null || true
    fi
  done
  rmdir "$data/vo4launcher" 2>/dev/null || true
  note "removed"
  exit 0
fi
[ "${1:-}" = "" ] || { echo "usage: sh install.sh [--uninstall]" >&2; exit 2; }

# Our own folder first: the list of what was made lives in it.
missing=$(missing_above "$data/vo4launcher")
mkdir -p "$data/vo4launcher"
[ -z "$missing" ] || printf '%s\n' "$missing" >>"$made"
for folder in "$bin" "$data/applications" "$data/man/man1"; do make_folder "$folder"; done
: >"$record.new"
put() { # SOURCE TARGET MODE
  make_folder "$(dirname "$2")"
  cp "$1" "$2.new"
  chmod "$3" "$2.new"
  mv -f "$2.new" "$2"
  printf '%s\n' "$2" >>"$record.new"
}
put "$here/bin/vo4launcher" "$program" 755
# The desktop file names the program by its absolute path: the desktop
# portal and systemd --user start handlers with a PATH of their own, which
# often lacks ~/.local/bin. Quoted as a desktop file quotes an argument:
# the argument's escapes, then the string's, and "%" doubled.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\&/g' | sed -e 's/\\/\\\\/g' -e 's/%/%%/g')
while IFS= read -r line; do
  case $line in
    "Exec=vo4launcher "*) printf 'Exec="%s" %s\n' "$quoted" "${line#Exec=vo4launcher }" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$here/share/applications/$desktop" >"$data/applications/$desktop.new"
mv -f "$data/applications/$desktop.new" "$data/applications/$desktop"
printf '%s\n' "$data/applications/$desktop" >>"$record.new"
for icon in "$here"/share/icons/hicolor/*/apps/vo4launcher.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  put "$icon" "$data/icons/hicolor/$size/apps/vo4launcher.png" 644
done
put "$here/share/man/man1/vo4launcher.1.gz" "$data/man/man1/vo4launcher.1.gz" 644
mv -f "$record.new" "$record"

if have xdg-mime; then
  note_made "$config/mimeapps.list"
  xdg-mime default "$desktop" x-scheme-handler/vo4 || note "xdg-mime could not set the default for vo4 links"
else
  note "no xdg-mime here: the desktop picks the handler of vo4 links from the desktop file alone"
fi
note_made "$data/applications/mimeinfo.cache"
refresh
case $data in
  *[[:space:]]*) note "$data holds a blank: xdg-mime splits its data folders at blanks and never sees this desktop file, so xdg-open outside GNOME, KDE, Xfce and the like opens no vo4 link (GIO's gio open does; the .deb or .rpm package has no such folder in the way)" ;;
esac
case ":${PATH:-}:" in *":$bin:"*) ;; *) note "$bin is not on PATH; the desktop file names the program whole, so links open anyway" ;; esac
note "installed $program"
