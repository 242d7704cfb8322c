; Murkveil's per-user installer. scripts/release.sh builds it with
;   makensis -DVERSION=x.y.z -DSTAGE=<folder with murkveil.exe, README.txt, LICENSE.txt>
;            -DICON=<murkveil.ico> -DOUTFILE=<setup.exe> packaging/murkveil.nsi
; /S installs silently with the defaults; /SCREENSAVER also ticks the screen-saver option.

!macro Require name
  !ifndef ${name}
    !error "define ${name} on the command line (-D${name}=...)"
  !endif
!macroend
!insertmacro Require VERSION
!insertmacro Require STAGE
!insertmacro Require ICON
!insertmacro Require OUTFILE

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Murkveil"
!define DESKTOP_KEY "Control Panel\Desktop"
; Where a lock names the program for the next sign-in (src/winapi/sign_in_start.hpp).
!define SIGN_IN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define SIGN_IN_VALUE "Murkveil"

Unicode true
ManifestDPIAware true
SetCompressor /SOLID lzma

Name "Murkveil"
OutFile "${OUTFILE}"
BrandingText "Murkveil ${VERSION}"
; Murkveil keeps its settings and password beside itself, so it needs a folder the user can
; write: no administrator rights, nothing outside the user's own profile and registry.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Murkveil"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${STAGE}/LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\murkveil.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Murkveil to set a password"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "Murkveil has been removed"
!define MUI_FINISHPAGE_TEXT "Your settings, your password and its key (vantor.ini, vantor.dat, vantor.key) and the logs (incorrect.txt, tasklog.txt) were left in $INSTDIR, so installing Murkveil again keeps your password.$\r$\n$\r$\nDelete that folder to remove them too."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Murkveil"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Murkveil ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "Murkveil"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (C) 2026 the Murkveil developers"
VIAddVersionKey /LANG=${LANG_ENGLISH} "OriginalFilename" "murkveil-${VERSION}-setup.exe"

Section "Murkveil (required)" SecProgram
  SectionIn RO
  ; Shortcuts made after this start the program in its own folder, so the logs it writes to its
  ; current directory stay beside it too.
  SetOutPath "$INSTDIR"
  ; Only the program's own files: an upgrade leaves vantor.* as they are.
  File "${STAGE}/murkveil.exe"
  File /oname=murkveil.scr "${STAGE}/murkveil.exe"
  File "${STAGE}/README.txt"
  File "${STAGE}/LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Murkveil"
  ; "Murkveil" opens the settings dialog whatever "Setup" holds, as the screen saver's Settings
  ; button does: the settings stay one click away after an OK that saved Setup=0.
  CreateShortcut "$SMPROGRAMS\Murkveil\Murkveil.lnk" "$INSTDIR\murkveil.exe" "/c" \
    "$INSTDIR\murkveil.exe" 0 SW_SHOWNORMAL "" "Murkveil's settings and password"
  ; Windows honours a Start-menu shortcut's own hotkey; the user changes it in its properties.
  CreateShortcut "$SMPROGRAMS\Murkveil\Lock now.lnk" "$INSTDIR\murkveil.exe" "/s" \
    "$INSTDIR\murkveil.exe" 0 SW_SHOWNORMAL "CONTROL|ALT|L" "Lock the screen now"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Murkveil"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "the Murkveil developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\murkveil.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section /o "Use Murkveil as my screen saver" SecScreenSaver
  ; The short form, free of spaces: the system starts the screen saver by its path unquoted.
  GetFullPathName /SHORT $0 "$INSTDIR\murkveil.scr"
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR\murkveil.scr"
  ${EndIf}
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "ScreenSaver"
  ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ; Keep the user's own choice for the uninstaller, unless it is already ours.
  ${If} $1 == ""
  ${OrIf} $2 != $1
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    ClearErrors
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver" $2
    ${EndIf}
    ClearErrors
    ReadRegStr $2 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive" $2
    ${EndIf}
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "ScreenSaver" $0
SectionEnd

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SCREENSAVER" $1
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecScreenSaver}
  ${EndIf}
FunctionEnd

; Puts back a value of the user's that the installer replaced, or removes ours if there was none.
!macro RestoreDesktopValue name previous
  ClearErrors
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${previous}"
  ${If} ${Errors}
    DeleteRegValue HKCU "${DESKTOP_KEY}" "${name}"
  ${Else}
    WriteRegStr HKCU "${DESKTOP_KEY}" "${name}" $1
  ${EndIf}
!macroend

Section "Uninstall"
  ; The screen-saver values, only while they are still the ones the installer set.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "ScreenSaver"
  ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 != ""
  ${AndIf} $0 == $1
    !insertmacro RestoreDesktopValue "SCRNSAVE.EXE" "PreviousScreenSaver"
    !insertmacro RestoreDesktopValue "ScreenSaveActive" "PreviousScreenSaveActive"
  ${EndIf}

  Delete "$SMPROGRAMS\Murkveil\Murkveil.lnk"
  Delete "$SMPROGRAMS\Murkveil\Lock now.lnk"
  RMDir "$SMPROGRAMS\Murkveil"

  ; The user's vantor.* files and logs stay, and with them the folder.
  Delete "$INSTDIR\murkveil.exe"
  Delete "$INSTDIR\murkveil.scr"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ; A lock that was ended without its password would start again at the next sign-in.
  DeleteRegValue HKCU "${SIGN_IN_KEY}" "${SIGN_IN_VALUE}"
SectionEnd
