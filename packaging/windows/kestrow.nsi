; Kestrow's Windows installer: per user, no administrator rights, into
; %LOCALAPPDATA%\Programs\Kestrow, with a Start menu shortcut and an entry
; in Settings, Apps (uninstall.exe beside the program).
;
; Beside the program it writes kestrow.installed, by which the program knows
; it was installed: it then keeps its settings per user, in
; %APPDATA%\Kestrow\kestrow.ini, which uninstalling leaves alone. (The
; portable zip has no such file: that program keeps its settings beside
; itself.)
;
; Built by scripts/package.sh:
;   makensis /DVERSION=1.00 /DEXE=build-pkg-win/kestrow.exe /DOUTFILE=dist/kestrow-1.00-setup.exe kestrow.nsi
; Optional: /DVERSION4=1.00.0.0 (the four-number version for the file's
; properties; VERSION.0.0 when not given).
;
; Silent: "setup.exe /S" installs, "uninstall.exe /S" removes. Like every NSIS
; uninstaller, uninstall.exe copies itself to %TEMP% and returns at once while
; the copy does the work (so that it can delete uninstall.exe). To wait for
; it, either wait until uninstall.exe is gone from the folder (or, under Wine,
; for "wineserver -w"), or run it in place with
;   uninstall.exe /S _?=<install folder>
; which returns when done but cannot delete uninstall.exe and the folder.

Unicode true
Target amd64-unicode

!ifndef VERSION
  !error "Pass the version: makensis /DVERSION=x.y ..."
!endif
!ifndef EXE
  !error "Pass the program: makensis /DEXE=path\to\kestrow.exe ..."
!endif
!ifndef OUTFILE
  !define OUTFILE "kestrow-${VERSION}-setup.exe"
!endif
!ifndef VERSION4
  !define VERSION4 "${VERSION}.0.0"
!endif

!define PRODUCT "Kestrow"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrow"
; makensis works in the folder of this script.
!define ICON "../icons/kestrow.ico"

!include "MUI2.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Kestrow"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
BrandingText "${PRODUCT} ${VERSION}"
ManifestDPIAware true
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PRODUCT}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey "LegalCopyright" "${PRODUCT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\kestrow.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT}"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

Section "Kestrow" SecProgram
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=kestrow.exe" "${EXE}"
  FileOpen $0 "$INSTDIR\kestrow.installed" w
  FileWrite $0 "Kestrow was installed into this folder by its installer.$\r$\n"
  FileWrite $0 "It keeps its settings per user, in %APPDATA%\Kestrow\kestrow.ini.$\r$\n"
  FileClose $0
  ; Settings an earlier version kept beside the program move to the user's
  ; folder, unless the user's folder has some already.
  IfFileExists "$INSTDIR\kestrow.ini" 0 settings_moved
    IfFileExists "$APPDATA\Kestrow\kestrow.ini" settings_stale
      CreateDirectory "$APPDATA\Kestrow"
      Rename "$INSTDIR\kestrow.ini" "$APPDATA\Kestrow\kestrow.ini"
    settings_stale:
    Delete "$INSTDIR\kestrow.ini"
  settings_moved:
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Kestrow.lnk" "$INSTDIR\kestrow.exe" "" "$INSTDIR\kestrow.exe" 0 \
    SW_SHOWNORMAL "" "Record and play back keyboard and mouse macros"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kestrow.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  ; The program takes its .mcr binding back itself (the same as unchecking
  ; it in its association dialog), giving the class it replaced back.
  IfFileExists "$INSTDIR\kestrow.exe" 0 +2
    ExecWait '"$INSTDIR\kestrow.exe" --unregister'

  Delete "$SMPROGRAMS\Kestrow.lnk"
  Delete "$INSTDIR\kestrow.exe"
  Delete "$INSTDIR\kestrow.installed"
  ; The user's settings (%APPDATA%\Kestrow) stay, as the user's macros do.
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the user put there stays.
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
