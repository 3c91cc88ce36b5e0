#!/usr/bin/env bash
# Tests of the packages scripts/package.sh makes, installed and removed the
# way a user would:
#  - the Debian package: lintian finds no error or warning in it; apt-get
#    install, its AppStream metadata and desktop entry valid, its manual page,
#    completion and docs in place, the program started by an ordinary
#    user (first start with the association dialog, a second start without),
#    apt-get purge leaving none of its files;
#  - the Windows installer under Wine in a fresh prefix: setup.exe /S, the
#    installed program started as the Start menu starts it (its settings per
#    user, new macros in Documents, a macro named beyond the code page opened
#    through the .mcr binding), uninstall.exe /S taking everything back
#    (files, shortcut, uninstall entry, the .mcr binding) and leaving the
#    user's settings and macro files alone; an upgrade moving settings an
#    older version kept in the program's folder;
#  - the portable zip, unpacked into a folder named beyond the code page:
#    its settings beside itself.
# usage: run_package_tests.sh DIST_DIR
#   (as root or with sudo; DISPLAY set, a window manager running, as
#   tests/with_display.sh gives; SHOTS: where screenshots go)
# Ends with one line: "packaging: N passed, N skipped, N failed".
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
. "$top/tests/e2e/lib.sh"
dist=$(cd "${1:?usage: run_package_tests.sh DIST_DIR}" && pwd)
sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo

# apt and dpkg, and the installed package, are the whole machine's: a second
# checkout running these tests at the same time waits for this one to have
# installed, tried and removed its package (and the other way round).
aptLock=${KESTROW_APT_LOCK:-/run/lock/kestrow-apt.lock}
flock "$aptLock" bash "$top/scripts/deps.sh" xdotool x11-utils imagemagick wine wine64 python3 unzip icoutils \
  util-linux passwd shared-mime-info desktop-file-utils hicolor-icon-theme lintian appstream man-db >/dev/null || exit 1

new_work package
chmod 755 "$work"  # the test user's home is in here
SHOTS=${SHOTS:-$work/shots}
mkdir -p "$SHOTS"
echo "logs: $work"
version=$(sed -nE 's/^project\(Kestrow VERSION ([0-9.]+).*/\1/p' "$top/CMakeLists.txt" | head -1)

apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@"; }
logged() {  # logged LOG COMMAND...: runs the command with its output into LOG
  local log=$1
  shift
  "$@" >"$log" 2>&1
}

# Any error box of the program ("Kestrow") is answered, so that one failure
# does not hold up the checks after it.
dismiss_errors() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Kestrow$' 2>/dev/null); do
    xdotool windowactivate --sync "$id" key Return 2>/dev/null
  done
}

click_association_ok() {  # click_association_ok DIALOG_ID
  geometry "$1"
  xdotool mousemove $((WX + 218 + 61)) $((WY + 78 + 12)) click 1
}

##############################################################################
echo "== Linux: the Debian package installed with apt"
exec {aptLockFd}>>"$aptLock"
if ! flock -w 1 "$aptLockFd"; then
  echo "waiting for another run to finish with apt ($aptLock)"
  flock "$aptLockFd"
fi
deb=$(ls "$dist"/kestrow_"$version"_*.deb 2>/dev/null | head -1)
check "dist holds kestrow_${version}_<arch>.deb" test -f "$deb"
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1
code=$?
grep -v "root privileges" "$work/lintian.log"
check "lintian finds no error or warning in the package" test "$code" = 0
# A kestrow left by an earlier run would hide what this package installs.
dpkg -s kestrow >/dev/null 2>&1 && apt_get purge kestrow >/dev/null 2>&1
check "apt-get installs the package" logged "$work/apt-install.log" apt_get install "$deb"
depends=$(dpkg-query -W -f='${Depends}' kestrow 2>/dev/null)
echo "Depends: $depends"
check "the package depends on Qt 6 widgets, libX11, libXtst, libXi and the C++ runtime" \
  bash -c 'names=$(tr "," "\n" <<<"$1" | sed -E "s/^ *//; s/[ (].*//")
           for p in libqt6widgets6 libqt6gui6 libqt6core6 libx11-6 libxtst6 libxi6 libstdc++6 libc6; do
             grep -qxF "$p" <<<"$names" || exit 1
           done' _ "$depends"
check "every library the program links is found" bash -c '! ldd /usr/bin/kestrow | grep -q "not found"'
check "the program is in /usr/bin" test -x /usr/bin/kestrow
check "the desktop entry starts kestrow for macro files" bash -c '
  f=/usr/share/applications/kestrow.desktop
  grep -qx "Exec=kestrow %F" $f && grep -qx "Icon=kestrow" $f && grep -qx "MimeType=application/x-mcrfile-velmor;" $f'
check "the MIME type of *.mcr is installed" \
  grep -q 'pattern="\*.mcr"' /usr/share/mime/packages/kestrow.xml
check "the icons are in the hicolor theme" bash -c '
  for s in 16 32 48 64 128 256; do
    test -f /usr/share/icons/hicolor/${s}x$s/apps/kestrow.png || exit 1
    test -f /usr/share/icons/hicolor/${s}x$s/mimetypes/application-x-mcrfile-velmor.png || exit 1
  done
  test -f /usr/share/icons/hicolor/scalable/apps/kestrow.svg'
# The triggers of shared-mime-info and desktop-file-utils ran.
check "the MIME database knows *.mcr after the install" \
  grep -q ':application/x-mcrfile-velmor:\*\.mcr$' /usr/share/mime/globs2
check "the desktop database lists kestrow.desktop for macro files" \
  grep -q '^application/x-mcrfile-velmor=.*kestrow\.desktop' /usr/share/applications/mimeinfo.cache
check "the udev rule gives the person at the seat /dev/uinput" \
  grep -q 'KERNEL=="uinput".*TAG+="uaccess"' /usr/lib/udev/rules.d/70-kestrow-uinput.rules
check "the package reads the udev rules again when it is installed and when it goes" bash -c '
  for script in postinst postrm; do
    dpkg-deb --ctrl-tarfile "$1" | tar -xOf - "./$script" | grep -q "udevadm control --reload-rules" || exit 1
  done' _ "$deb"
check "one version: the program, the package, its changelog and AppStream metadata say $version" bash -c '
  [ "$(/usr/bin/kestrow --version)" = "Kestrow $1" ] && [ "$(dpkg-query -W -f="\${Version}" kestrow)" = "$1" ] &&
  zcat /usr/share/doc/kestrow/changelog.gz | head -1 | grep -q "^kestrow ($1)" &&
  grep -q "<release version=\"$1\"" /usr/share/metainfo/*kestrow*.metainfo.xml' _ "$version"
metainfo=$(ls /usr/share/metainfo/*kestrow*.metainfo.xml 2>/dev/null | head -1)
appstreamcli validate --no-net "${metainfo:-/nonexistent}" 2>&1 | tee "$work/appstream.log"
check "the AppStream metadata is valid (appstreamcli validate --no-net)" \
  bash -c 'test -n "$1" && appstreamcli validate --no-net "$1" >/dev/null 2>&1' _ "$metainfo"
desktop-file-validate /usr/share/applications/kestrow.desktop 2>&1 | tee "$work/desktop-file-validate.log"
check "the desktop entry is valid (desktop-file-validate)" \
  bash -c 'desktop-file-validate /usr/share/applications/kestrow.desktop && ! test -s "$1"' _ "$work/desktop-file-validate.log"
check "man kestrow shows the manual page, which tells the options of kestrow --help" bash -c '
  page=$(MANWIDTH=200 man kestrow 2>/dev/null | col -b) || exit 1
  for option in $(kestrow --help | sed -nE "s/^  (--[a-z-]*).*/\1/p"); do
    grep -qF -- "$option" <<<"$page" || exit 1
  done'
check "the bash completion completes options and macro files" \
  logged "$work/completion.log" bash "$top/tests/package/completion_test.sh" /usr/share/bash-completion/completions/kestrow
check "the copyright, changelog and README are in /usr/share/doc/kestrow" bash -c '
  d=/usr/share/doc/kestrow
  head -1 $d/copyright | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" &&
  zcat $d/changelog.gz | head -1 | grep -q "^kestrow ($1)" && zcat $d/README.md.gz | grep -q "^# Kestrow"' _ "$version"
dpkg -L kestrow >"$work/package-files.txt" 2>/dev/null

echo "== Linux: the installed program, started by an ordinary user"
user=kestrowtest
$sudo flock /run/lock/kestrow-user.lock sh -c "id '$user' >/dev/null 2>&1 || useradd -m '$user'"
uid=$(id -u "$user") gid=$(id -g "$user")
# A fresh home for every run, so the first start is a first start.
uhome=$work/home
mkdir -p "$uhome/run"
chmod 700 "$uhome/run"
$sudo chown -R "$uid:$gid" "$uhome"
as_user() {
  $sudo setpriv --reuid="$uid" --regid="$gid" --init-groups env -i HOME="$uhome" \
    XDG_CONFIG_HOME="$uhome/.config" XDG_DATA_HOME="$uhome/.local/share" XDG_RUNTIME_DIR="$uhome/run" \
    DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
check "the test user can open the X display" logged "$work/xdpyinfo.log" as_user xdpyinfo
ini=$uhome/.config/kestrow/kestrow.ini

# What a start of the program before the package came wrote for the user:
# with the package installed, those copies go.
as_user mkdir -p "$uhome/.local/share/applications" "$uhome/.local/share/mime/packages"
as_user sh -c 'printf "[Desktop Entry]\nExec=/old/kestrow %%f\n" >"$1"' _ \
  "$uhome/.local/share/applications/kestrow-mcrFile_Velmor.desktop"
as_user sh -c 'printf "<mime-info/>\n" >"$1"' _ "$uhome/.local/share/mime/packages/kestrow-mcrFile_Velmor.xml"
user_copies() { ls "$uhome"/.local/share/applications/kestrow-*.desktop "$uhome"/.local/share/mime/packages/kestrow-*.xml 2>/dev/null; }

as_user /usr/bin/kestrow >>"$work/kestrow-linux.log" 2>&1 &
pids+=($!)
dialog=$(wait_window "Set file associations \\(shell integration\\)" 20)
shot package-linux-first-start
check "the association dialog comes on the first start" test -n "$dialog"
if [ -n "$dialog" ]; then
  click_association_ok "$dialog"
else
  dismiss_errors
fi
main=$(wait_window "Kestrow 1.00" 15)
check "the main window opens after OK" test -n "$main"
shot package-linux-main-window
check "the settings are in ~/.config/kestrow/kestrow.ini, counting the first start" grep -q '^Start=1' "$ini"
check "OK makes the package's desktop entry the user's default for macro files" \
  grep -qx 'application/x-mcrfile-velmor=kestrow.desktop' "$uhome/.config/mimeapps.list"
user_copies
check "with the package installed the user has no MIME type or desktop entry of their own (an older start's went)" \
  bash -c '[ -s "$1" ] && ! ls "$2"/.local/share/applications/kestrow-*.desktop "$2"/.local/share/mime/packages/kestrow-*.xml >/dev/null 2>&1' \
  _ "$uhome/.config/mimeapps.list" "$uhome"
[ -n "$main" ] && exit_kestrow
dismiss_errors
kill "${pids[@]}" 2>/dev/null
wait "${pids[@]}" 2>/dev/null

as_user /usr/bin/kestrow >>"$work/kestrow-linux.log" 2>&1 &
pids=($!)
main=$(wait_window "Kestrow 1.00" 15)
check "a second start opens the main window without the dialog" \
  bash -c '[ -n "$1" ] && ! xdotool search --onlyvisible --name "Set file associations" >/dev/null' _ "$main"
check "the settings count the second start" grep -q '^Start=2' "$ini"
[ -n "$main" ] && exit_kestrow
dismiss_errors
kill "${pids[@]}" 2>/dev/null
wait "${pids[@]}" 2>/dev/null
pids=()
as_user /usr/bin/kestrow --unregister >>"$work/kestrow-linux.log" 2>&1
check "--unregister takes the default back and leaves the user no copies" \
  bash -c '[ -f "$1" ] && ! grep -q x-mcrfile-velmor "$1" && ! ls "$2"/.local/share/applications/kestrow-*.desktop "$2"/.local/share/mime/packages/kestrow-*.xml >/dev/null 2>&1' \
  _ "$uhome/.config/mimeapps.list" "$uhome"

echo "== Linux: the installed program keeps nothing beside itself, for root neither"
# As root, with a home of the test's own: the settings go to root's own
# folder, never to /usr/bin, and a file there (another user's, an old
# version's) is never read.
rhome=$work/roothome
mkdir -p "$rhome/run"
chmod 700 "$rhome/run"
as_root() {
  $sudo env -i HOME="$rhome" XDG_CONFIG_HOME="$rhome/.config" XDG_DATA_HOME="$rhome/.local/share" \
    XDG_RUNTIME_DIR="$rhome/run" DISPLAY="$DISPLAY" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
as_root /usr/bin/kestrow >>"$work/kestrow-linux.log" 2>&1 &
pids=($!)
dialog=$(wait_window "Set file associations \\(shell integration\\)" 20)
[ -n "$dialog" ] && click_association_ok "$dialog"
main=$(wait_window "Kestrow 1.00" 15)
check "root's first start opens the window" test -n "$main"
[ -n "$main" ] && exit_kestrow
dismiss_errors
kill "${pids[@]}" 2>/dev/null
wait "${pids[@]}" 2>/dev/null
pids=()
check "root's run keeps its settings in root's own folder" grep -q '^Start=1' "$rhome/.config/kestrow/kestrow.ini"
check "... and writes nothing beside the installed program" test ! -e /usr/bin/kestrow.ini
printf '[Hotkeys]\nRecord=Off\n[Playback]\nSpeed=4\n' | $sudo tee /usr/bin/kestrow.ini >/dev/null
doctor=$(as_user /usr/bin/kestrow --doctor 2>&1)
$sudo rm -f /usr/bin/kestrow.ini
check "a kestrow.ini put beside the installed program is not read (Record/Stop stays on)" \
  bash -c 'grep -q "Record/Stop: Ctrl+Alt+Shift+R" <<<"$1" && ! grep -q "Speed=4" <<<"$1" && ! grep -q "/usr/bin/kestrow.ini" <<<"$1"' \
  _ "$doctor"

echo "== Linux: apt-get purge"
check "apt-get purge removes the package" logged "$work/apt-purge.log" apt_get purge kestrow
check "dpkg no longer knows the package" bash -c '! dpkg -s kestrow >/dev/null 2>&1'
# Files must be gone; a directory may stay only while another package owns it.
left=$(while read -r path; do
  [ -e "$path" ] || continue
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg -S "$path" >/dev/null 2>&1 || echo "$path"
  else
    echo "$path"
  fi
done <"$work/package-files.txt")
[ -n "$left" ] && echo "left behind: $left"
check "none of the package's files is left" test -z "$left" -a -s "$work/package-files.txt"
check "... and no settings file beside the program it had" test ! -e /usr/bin/kestrow.ini
check "the MIME database forgot *.mcr" bash -c '! grep -q x-mcrfile-velmor /usr/share/mime/globs2'
check "the desktop database forgot kestrow.desktop" \
  bash -c '! grep -q "kestrow\.desktop" /usr/share/applications/mimeinfo.cache'

flock -u "$aptLockFd"
exec {aptLockFd}>&-

##############################################################################
echo "== Windows: the portable zip"
zip=$dist/kestrow-$version-win64.zip
check "the zip holds kestrow.exe and README.txt" \
  bash -c 'l=$(unzip -Z1 "$1") && grep -q "kestrow\.exe$" <<<"$l" && grep -q "README\.txt$" <<<"$l"' _ "$zip"
check "the zip's kestrow.exe carries the program's icon as icon 1" \
  bash -c 'unzip -p "$1" "*/kestrow.exe" >"$2/zip-kestrow.exe" && wrestool -l --type=14 --name=1 "$2/zip-kestrow.exe" | grep -q group_icon' \
  _ "$zip" "$work"

echo "== Windows: setup.exe /S under Wine"
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Wine makes the user's Documents a link to $HOME: a home of the test's own.
export HOME=$work/winhome
mkdir -p "$HOME"
wine wineboot -i >/dev/null 2>&1
winvar() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
localAppData=$(winvar LOCALAPPDATA)
appData=$(winepath -u "$(winvar APPDATA)" 2>/dev/null)
userIni=$appData/Kestrow/kestrow.ini
instWin="$localAppData\\Programs\\Kestrow"
inst=$(winepath -u "$instWin" 2>/dev/null)
startMenu=$(winepath -u "$(winvar APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs" 2>/dev/null)
docs=$(winepath -u "$(winvar USERPROFILE)\\Documents" 2>/dev/null)
uninstKey='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrow'
regq() { wine reg query "$@" 2>/dev/null | tr -d '\r'; }
echo "install folder: $instWin ($inst)"

# What the user had before: another program's class for .mcr, and a macro.
wine reg add 'HKCR\.mcr' /ve /d Velmor.EarlierMacro /f >/dev/null 2>&1
wine reg add 'HKCR\Velmor.EarlierMacro\shell\open\command' /ve /d 'notepad.exe "%1"' /f >/dev/null 2>&1
mkdir -p "$docs"
python3 "$top/tests/e2e/make_macro.py" "$docs/keep.mcr" click 100 100 type ab
cp "$docs/keep.mcr" "$work/keep.mcr"
uni="$docs/démo ü 日本.mcr"  # beyond the code page (Wine's is 1252 here)
python3 "$top/tests/e2e/make_macro.py" "$uni" click 100 100 type cd
cp "$uni" "$work/uni-before.mcr"

setup=$dist/kestrow-$version-setup.exe
check "dist holds kestrow-$version-setup.exe" test -f "$setup"
wine "$setup" /S >>"$work/wine.log" 2>&1
check "setup /S installs kestrow.exe and uninstall.exe into %LOCALAPPDATA%\\Programs\\Kestrow" \
  test -f "$inst/kestrow.exe" -a -f "$inst/uninstall.exe"
check "the installed program is the zip's" cmp -s "$inst/kestrow.exe" "$work/zip-kestrow.exe"
check "the installer marks the program as installed (kestrow.installed)" test -f "$inst/kestrow.installed"
regq "$uninstKey" >"$work/uninstall-key.txt"
cat "$work/uninstall-key.txt"
check "the uninstall entry names the program, version and publisher" bash -c '
  grep -qE "DisplayName +REG_SZ +Kestrow$" "$1" && grep -qE "DisplayVersion +REG_SZ +$2$" "$1" &&
  grep -qE "Publisher +REG_SZ +Kestrow$" "$1" && grep -qE "EstimatedSize +REG_DWORD +0x[0-9a-f]*[1-9a-f]" "$1" &&
  grep -qE "NoModify +REG_DWORD +0x1$" "$1" && grep -qE "NoRepair +REG_DWORD +0x1$" "$1"' _ "$work/uninstall-key.txt" "$version"
check "the uninstall entry points at the installed files" bash -c '
  grep -qF "UninstallString    REG_SZ    \"$2\\uninstall.exe\"" "$1" &&
  grep -qF "QuietUninstallString    REG_SZ    \"$2\\uninstall.exe\" /S" "$1" &&
  grep -qF "InstallLocation    REG_SZ    $2" "$1" && grep -qF "DisplayIcon    REG_SZ    $2\\kestrow.exe,0" "$1"' \
  _ "$work/uninstall-key.txt" "$instWin"
check "one version: the installed program says the installer's $version" \
  bash -c '[ "$(cd "$1" && wine kestrow.exe --version 2>/dev/null | tr -d "\r")" = "Kestrow $2" ]' _ "$inst" "$version"
check "the Start menu has a Kestrow shortcut to the installed program" \
  bash -c 'test -f "$1/Kestrow.lnk" && grep -qaiF "Programs\\Kestrow\\kestrow.exe" "$1/Kestrow.lnk"' _ "$startMenu"

echo "== Windows: the installed program, started as the Start menu starts it"
(cd "$inst" && wine kestrow.exe >>"$work/wine.log" 2>&1 &)
dialog=$(wait_window "Set file associations \\(shell integration\\)" 60)
check "the association dialog comes on the first start" test -n "$dialog"
shot package-win32-first-start
[ -n "$dialog" ] && click_association_ok "$dialog"
main=$(wait_window "Kestrow 1.00" 20)
check "the main window opens after OK" test -n "$main"
shot package-win32-main-window
check "the installed program keeps its settings per user, in %APPDATA%\\Kestrow" grep -q '^Start=1' "$userIni"
check "... not in its own folder, though that can be written" test ! -e "$inst/kestrow.ini"
check "OK binds .mcr to the installed program's class" default_is 'HKCR\.mcr' mcrFile_Velmor
check "... as the person's own binding (HKCU\\Software\\Classes)" default_is 'HKCU\Software\Classes\.mcr' mcrFile_Velmor
check "the open command quotes the installed program" \
  bash -c "wine reg query 'HKCR\\mcrFile_Velmor\\shell\\Open\\Command' /ve 2>/dev/null | grep -qF '\"$instWin\\kestrow.exe\" \"%1\"'"
check "macro files show the program's icon" \
  bash -c "wine reg query 'HKCR\\mcrFile_Velmor\\DefaultIcon' /ve 2>/dev/null | tr -d '\r' | grep -qF '$instWin\\kestrow.exe,0'"
# A second copy (a portable one beside the installed) takes back only a
# binding that names it: the installed program keeps its own.
mkdir -p "$work/second"
cp "$inst/kestrow.exe" "$work/second/"
printf '[Stat]\r\nStart=5\r\n' >"$work/second/kestrow.ini"
wine "$work/second/kestrow.exe" --unregister >>"$work/wine.log" 2>&1
check "another copy's --unregister leaves the installed program's binding whole" \
  bash -c "wine reg query 'HKCR\\.mcr' /ve 2>/dev/null | grep -q mcrFile_Velmor &&
    wine reg query 'HKCR\\mcrFile_Velmor\\shell\\Open\\Command' /ve 2>/dev/null | grep -qF '\"$instWin\\kestrow.exe\" \"%1\"'"
if [ -n "$main" ]; then
  check "File, New takes a name" new_macro "$main" "from the start menu"
  click_main "$main" 568 10  # Record
  sleep 0.5
  click_main "$main" 567 31  # Stop
  sleep 0.5
  check "... which Record and Stop write into Documents, not the program's folder" \
    bash -c 'test -f "$1/from the start menu.mcr" && ! test -e "$2/from the start menu.mcr"' _ "$docs" "$inst"
  exit_kestrow
fi
dismiss_errors

# Explorer's open: the registry's command with the file's name.
wine start /unix "$uni" >>"$work/wine.log" 2>&1
main=$(wait_window "Kestrow 1.00" 20)
check "the .mcr binding opens a macro named beyond the code page in the program" test -n "$main"
shot package-win32-unicode-name
if [ -n "$main" ]; then
  click_main "$main" 568 10  # Record into the opened entry
  sleep 0.5
  click_main "$main" 567 31  # Stop
  sleep 0.5
  check "... its entry is that very file: Record and Stop write it" bash -c '! cmp -s "$1" "$2"' _ "$uni" "$work/uni-before.mcr"
  exit_kestrow
fi
dismiss_errors

echo "== Windows: a second start through the .mcr binding while the window is open"
wine start /unix "$uni" >>"$work/wine.log" 2>&1
main=$(wait_window "Kestrow 1.00" 20)
if [ -n "$main" ]; then
  started=$(date +%s)
  timeout 60 wine start /wait /unix "$docs/keep.mcr" >>"$work/wine.log" 2>&1
  echo "the second start through the binding ended after $(($(date +%s) - started)) s"
  sleep 1.5
  shot package-win32-second-start
  check "a second .mcr opened from the shell goes to the open window: one window" \
    test "$(xdotool search --onlyvisible --name 'Kestrow 1.00' 2>/dev/null | wc -l)" -eq 1
  check "... and no box warns of held hotkeys" bash -c "! xdotool search --onlyvisible --name '^Warning$' >/dev/null"
  exit_kestrow
fi
dismiss_errors

echo "== Windows: the installed program and a portable copy, bound and unbound in both orders"
copy="$work/portable copy"
mkdir -p "$copy"
unzip -q -j "$zip" -d "$copy"
bind_copy() {  # the portable copy's first start, OK in its association dialog
  rm -f "$copy/kestrow.ini"
  wine "$copy/kestrow.exe" >>"$work/wine.log" 2>&1 &
  local d m
  d=$(wait_window "Set file associations \\(shell integration\\)" 60)
  [ -n "$d" ] && click_association_ok "$d"
  m=$(wait_window "Kestrow 1.00" 20)
  [ -n "$m" ] && exit_kestrow
  dismiss_errors
}
installedCommand="\"$instWin\\kestrow.exe\" \"%1\""
bind_copy
copyClass=$(reg_default 'HKCR\.mcr')
check "a portable copy beside the installed program binds .mcr under a class of its own ($copyClass)" \
  bash -c '[[ $1 =~ ^mcrFile_Velmor\.Portable\.[0-9A-F]{8}$ ]]' _ "$copyClass"
check "... as the person's own binding (HKCU\\Software\\Classes)" default_is 'HKCU\Software\Classes\.mcr' "$copyClass"
check "... and the installed program's class stays whole" \
  default_is 'HKCR\mcrFile_Velmor\shell\Open\Command' "$installedCommand"
wine "$copy/kestrow.exe" --unregister >>"$work/wine.log" 2>&1
check "the portable copy's --unregister gives .mcr back to the installed program" default_is 'HKCR\.mcr' mcrFile_Velmor
check "... and takes its own class away, the installed program's left" bash -c "
  ! wine reg query 'HKCR\\$copyClass' >/dev/null 2>&1 && ! wine reg query 'HKCU\\Software\\Classes\\$copyClass' >/dev/null 2>&1 &&
  wine reg query 'HKCR\\mcrFile_Velmor' >/dev/null 2>&1"
bind_copy
check "bound again, .mcr is the portable copy's" default_is 'HKCR\.mcr' "$copyClass"

echo "== Windows: uninstall.exe /S"
# An NSIS uninstaller copies itself to %TEMP% and returns at once; the copy
# deletes uninstall.exe last. So: wait for uninstall.exe to go, then for
# Wine to have no process left. The program is asked to take the file
# binding back (kestrow.exe --unregister); should its window open instead,
# it is closed so that the uninstaller can go on.
wine "$inst/uninstall.exe" /S >>"$work/wine.log" 2>&1
opened=""
for _ in $(seq 300); do
  [ -e "$inst/uninstall.exe" ] || break
  if xdotool search --onlyvisible --name "Kestrow 1.00" >/dev/null 2>&1; then
    opened=yes
    shot package-win32-uninstall-window
    exit_kestrow
  fi
  dismiss_errors
  sleep 0.1
done
timeout 60 wineserver -w
check "the uninstaller ends without opening the program's window" test -z "$opened"
check "no program file is left in the install folder" bash -c '! test -e "$1"' _ "$inst"
check "the uninstall entry is gone" bash -c "! wine reg query '$uninstKey' >/dev/null 2>&1"
check "the Start menu shortcut is gone" bash -c '! test -e "$1/Kestrow.lnk"' _ "$startMenu"
check "the program's class is gone" bash -c "! wine reg query 'HKCR\\mcrFile_Velmor' >/dev/null 2>&1 &&
  ! wine reg query 'HKCU\\Software\\Classes\\mcrFile_Velmor' >/dev/null 2>&1"
check ".mcr stays the portable copy's: uninstalling took back only the installed program's binding" \
  default_is 'HKCR\.mcr' "$copyClass"
wine "$copy/kestrow.exe" --unregister >>"$work/wine.log" 2>&1
check "... and the portable copy's --unregister then gives .mcr back the class it had before either" \
  bash -c "wine reg query 'HKCR\\.mcr' /ve 2>/dev/null | tr -d '\r' | grep -qE 'REG_SZ +Velmor.EarlierMacro$'"
check "the user's macro file is left as it was" cmp -s "$docs/keep.mcr" "$work/keep.mcr"
check "the user's settings stay" grep -q '^Start=' "$userIni"

echo "== Windows: setup.exe /S over an older version that kept its settings in its folder"
rm -f "$userIni"
mkdir -p "$inst"
printf '[Stat]\r\nStart=41\r\n' >"$inst/kestrow.ini"
wine "$setup" /S >>"$work/wine.log" 2>&1
check "setup moves them to %APPDATA%\\Kestrow" \
  bash -c 'grep -q "^Start=41" "$1" && ! test -e "$2/kestrow.ini"' _ "$userIni" "$inst"
# Bound where .mcr named nothing before: the uninstaller leaves no .mcr key.
wine reg delete 'HKCR\.mcr' /f >/dev/null 2>&1
wine reg delete 'HKCU\Software\Classes\.mcr' /f >/dev/null 2>&1
rm -f "$userIni"
(cd "$inst" && wine kestrow.exe >>"$work/wine.log" 2>&1 &)
dialog=$(wait_window "Set file associations \\(shell integration\\)" 60)
[ -n "$dialog" ] && click_association_ok "$dialog"
main=$(wait_window "Kestrow 1.00" 20)
[ -n "$main" ] && exit_kestrow
dismiss_errors
check "the installed program bound .mcr where nothing was before" default_is 'HKCR\.mcr' mcrFile_Velmor
wine "$inst/uninstall.exe" /S >>"$work/wine.log" 2>&1
for _ in $(seq 300); do [ -e "$inst/uninstall.exe" ] || break; sleep 0.1; done
timeout 60 wineserver -w
check "... and uninstalling it leaves no .mcr key, neither the person's nor HKEY_CLASSES_ROOT's" \
  bash -c "! wine reg query 'HKCR\\.mcr' >/dev/null 2>&1 && ! wine reg query 'HKCU\\Software\\Classes\\.mcr' >/dev/null 2>&1"
wine reg add 'HKCR\.mcr' /ve /d Velmor.EarlierMacro /f >/dev/null 2>&1  # the other program's again

echo "== Windows: the portable zip, unpacked into a folder named beyond the code page"
portable="$work/portable ü 日本"
mkdir -p "$portable"
unzip -q -j "$zip" -d "$portable"
rm -f "$userIni"
wine "$portable/kestrow.exe" >>"$work/wine.log" 2>&1 &
dialog=$(wait_window "Set file associations \\(shell integration\\)" 60)
check "the portable program's first start shows the association dialog" test -n "$dialog"
[ -n "$dialog" ] && click_association_ok "$dialog"
main=$(wait_window "Kestrow 1.00" 20)
check "the portable program keeps its settings beside itself" grep -q '^Start=1' "$portable/kestrow.ini"
check "... and nothing in %APPDATA%\\Kestrow" test ! -e "$userIni"
portableClass=$(reg_default 'HKCR\.mcr')
check "its open command names it as its folder is spelt" \
  default_is "HKCR\\$portableClass\\shell\\Open\\Command" "\"$(winpath "$portable")\\kestrow.exe\" \"%1\""
[ -n "$main" ] && exit_kestrow
dismiss_errors
wine "$portable/kestrow.exe" --unregister >>"$work/wine.log" 2>&1
check "--unregister gives .mcr back to the class it had before" \
  bash -c "wine reg query 'HKCR\\.mcr' /ve 2>/dev/null | tr -d '\r' | grep -qE 'REG_SZ +Velmor.EarlierMacro$'"
# Where .mcr was bound to nothing before, taking the binding back leaves it
# naming no class, rather than the one that is gone.
wine reg delete 'HKCR\.mcr' /f >/dev/null 2>&1
wine reg delete 'HKCU\Software\Classes\.mcr' /f >/dev/null 2>&1
rm -f "$portable/kestrow.ini"  # a first start again: the association dialog
wine "$portable/kestrow.exe" >>"$work/wine.log" 2>&1 &
dialog=$(wait_window "Set file associations \\(shell integration\\)" 60)
[ -n "$dialog" ] && click_association_ok "$dialog"
main=$(wait_window "Kestrow 1.00" 20)
[ -n "$main" ] && exit_kestrow
dismiss_errors
check "... a program bound where nothing was before" bash -c "wine reg query 'HKCR\\.mcr' /ve 2>/dev/null | grep -q mcrFile_Velmor"
wine "$portable/kestrow.exe" --unregister >>"$work/wine.log" 2>&1
check "... takes its binding back to no class at all, not to the one that is gone" \
  bash -c "! wine reg query 'HKCR\\.mcr' /ve 2>/dev/null | grep -q mcrFile_Velmor && ! wine reg query 'HKCR\\$portableClass' >/dev/null 2>&1"
check "... and leaves no empty .mcr key" bash -c "! wine reg query 'HKCR\\.mcr' >/dev/null 2>&1 &&
  ! wine reg query 'HKCU\\Software\\Classes\\.mcr' >/dev/null 2>&1"
wineserver -k 2>/dev/null
rm -rf "$WINEPREFIX"

summary packaging
