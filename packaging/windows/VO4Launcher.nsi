; The Windows installer: a per-user install, no administrator rights. It puts
; VO4Launcher.exe under %LOCALAPPDATA%\Programs\VO4Launcher, registers vo4://
; for the current user and adds an entry to the installed programs; the
; uninstaller takes exactly that away again. The game's own settings
; (Software\VB and VBA Program Settings\VO4Launcher) are never touched.
;
; Its exit status is the truth (README, "Windows"): 0 installed, 1 cancelled,
; 2 failed (nothing of this run left behind), 3 installed over a newer
; version. It takes over another program's vo4:// only after keeping what
; that held, and gives it back on uninstall; it installs into no folder that
; is not empty and not its own, and removes only the files it installed and
; a folder it made.
;
; Built by CMake (the win32 preset), which defines EXE, ICON, OUTFILE,
; VERSION (1.0.0.0) and VERSION_TEXT (1.00), and for a signed release SIGN.

Unicode true
ManifestDPIAware true
; A release signs the uninstaller before it goes in, and the installer.
!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
  !finalize '"${SIGN}" "%1"'
!endif
RequestExecutionLevel user
SetCompressor /SOLID lzma
; No file times inside: the same installer from any build of the same commit.
SetDateSave off

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"

!define APP "VO4Launcher"
!define PRODUCT "VO4 Launcher"
!define PUBLISHER "VO4 Launcher developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
!define CLASS_KEY "Software\Classes\vo4"
; Named after the product, so that it never meets another program's.
!define UNINSTALLER "${APP}-uninstall.exe"
; What says that a folder holds our install, and whether we made the folder.
!define MARKER "${APP}.install"
; The uninstaller of the first releases, in a folder that our entry names.
!define OLD_UNINSTALLER "uninstall.exe"
; The longest folder whose files still have paths Windows takes everywhere
; (MAX_PATH, less our longest file name).
!define MAX_FOLDER_LENGTH 200

!define EXIT_FAILED 2
!define EXIT_DOWNGRADED 3

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION_TEXT} Setup"
UninstallCaption "${PRODUCT} ${VERSION_TEXT} Uninstall"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION_TEXT}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; An upgrade goes where the last install went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "VO4Launcher"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION_TEXT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION_TEXT}"
VIAddVersionKey /LANG=1033 "InternalName" "VO4Launcher-setup"
VIAddVersionKey /LANG=1033 "OriginalFilename" "VO4Launcher-${VERSION_TEXT}-setup.exe"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright 2026 ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "vo4:// links now open the game.$\r$\n$\r$\nTo remove ${PRODUCT}, choose it under Installed apps in Windows' settings (or Programs and Features), and uninstall it there."
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!define MUI_FINISHPAGE_TITLE "${PRODUCT} is removed"
!define MUI_FINISHPAGE_TEXT "vo4:// links no longer open the game through ${PRODUCT}. The game itself and its settings are untouched."
!insertmacro MUI_UNPAGE_FINISH

!insertmacro MUI_LANGUAGE "English"

Var Requested        ; the folder /D= asked for, as written
Var CreatedFolder    ; 1 when this install made its folder (kept in the marker)
Var MadeFolderNow    ; 1 when this run made it
Var HadEntry         ; 1 when our Add/Remove entry existed before this run
Var EarlierFolder    ; where our entry said the last install went
Var Downgrade        ; 1 when a newer version is installed
Var Registered       ; 1 once this run has written to the registry
Var CommandHere      ; our vo4 command for this folder's program
Var CommandEarlier   ; and for the earlier install's

; ---------------------------------------------------------------------------
; Shared by installer and uninstaller.

; The one text of our vo4 command, for FOLDER's program, into VAR.
!macro OUR_COMMAND VAR FOLDER
  StrCpy ${VAR} '"${FOLDER}\${APP}.exe" "%1"'
!macroend

; The folder as Windows would name it: full, backslashes only, no "." or
; "..", no doubled separator, no trailing backslash. Empty when Windows
; cannot make a full path of it.
!macro NORMALISE_FOLDER UN
Function ${UN}NormaliseFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  ; GetFullPathNameW drops "." and ".." and turns "/" into "\"; runs of
  ; separators are folded here.
  System::Call 'kernel32::GetFullPathNameW(w r0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
  ${If} $2 = 0
  ${OrIf} $2 >= ${NSIS_MAX_STRLEN}
    StrCpy $0 ""
  ${Else}
    StrCpy $0 ""
    StrCpy $3 ""
    ${Do}
      StrCpy $2 $1 1
      StrCpy $1 $1 "" 1
      ${If} $2 == "\"
      ${AndIf} $3 == "\"
      ${AndIf} $0 != "\"   ; keep the two of \\server\share
        ${Continue}
      ${EndIf}
      StrCpy $0 "$0$2"
      StrCpy $3 $2
    ${LoopUntil} $1 == ""
    ${Do}
      StrCpy $2 $0 1 -1
      ${If} $2 != "\"
      ${OrIf} $0 == ""
        ${ExitDo}
      ${EndIf}
      StrLen $3 $0
      ${If} $3 <= 3   ; "C:\" stays a root, to be refused as one
        ${ExitDo}
      ${EndIf}
      StrCpy $0 $0 -1
    ${Loop}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro NORMALISE_FOLDER ""
!insertmacro NORMALISE_FOLDER "un."

; Deletes a file, waiting a few seconds for a program that holds it (our
; launcher lives for milliseconds). Leaves the error flag set when it could
; not.
!macro DELETE_WAITING UN
Function ${UN}DeleteWaiting
  Exch $0
  Push $1
  StrCpy $1 0
  ${Do}
    ClearErrors
    ${IfNot} ${FileExists} $0
      ${ExitDo}
    ${EndIf}
    Delete $0
    ${IfNot} ${Errors}
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 25
      SetErrors
      ${ExitDo}
    ${EndIf}
    Sleep 200
  ${Loop}
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro DELETE_WAITING ""
!insertmacro DELETE_WAITING "un."

; Gives vo4:// back when it is still ours (FOLDER's program): the handler we
; took it over from, if we kept one, else nothing of what we wrote; any other
; verb or value stays. A vo4 taken over since stays as it is.
!macro GIVE_BACK_VO4 UN
Function ${UN}GiveBackVo4
  Exch $0   ; the folder whose program the command must name
  Push $1
  Push $2
  ReadRegStr $1 HKCU "${CLASS_KEY}\shell\open\command" ""
  !insertmacro OUR_COMMAND $2 $0
  ${If} $1 == $2
    ReadRegDWORD $2 HKCU "${UNINSTALL_KEY}" "PreviousVo4Saved"
    ${If} $2 = 1
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "PreviousVo4Command"
      WriteRegStr HKCU "${CLASS_KEY}\shell\open\command" "" $1
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "PreviousVo4Name"
      WriteRegStr HKCU "${CLASS_KEY}" "" $1
      ClearErrors
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "PreviousVo4Icon"
      ${If} ${Errors}
        DeleteRegValue HKCU "${CLASS_KEY}\DefaultIcon" ""
        DeleteRegKey /ifempty HKCU "${CLASS_KEY}\DefaultIcon"
      ${Else}
        WriteRegStr HKCU "${CLASS_KEY}\DefaultIcon" "" $1
      ${EndIf}
    ${Else}
      DeleteRegValue HKCU "${CLASS_KEY}\shell\open\command" ""
      DeleteRegKey /ifempty HKCU "${CLASS_KEY}\shell\open\command"
      DeleteRegKey /ifempty HKCU "${CLASS_KEY}\shell\open"
      DeleteRegKey /ifempty HKCU "${CLASS_KEY}\shell"
      ReadRegStr $1 HKCU "${CLASS_KEY}\DefaultIcon" ""
      ${If} $1 == '"$0\${APP}.exe",0'
        DeleteRegValue HKCU "${CLASS_KEY}\DefaultIcon" ""
      ${EndIf}
      DeleteRegKey /ifempty HKCU "${CLASS_KEY}\DefaultIcon"
      ReadRegStr $1 HKCU "${CLASS_KEY}" ""
      ${If} $1 == "URL:VO4 Protocol"
        DeleteRegValue HKCU "${CLASS_KEY}" ""
      ${EndIf}
      DeleteRegValue HKCU "${CLASS_KEY}" "URL Protocol"
      DeleteRegKey /ifempty HKCU "${CLASS_KEY}"
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro GIVE_BACK_VO4 ""
!insertmacro GIVE_BACK_VO4 "un."

; ---------------------------------------------------------------------------
; The installer.

; Says why, in a box (answered by itself under /S), and ends with status 2.
!macro FAIL_AT_START TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Quit
!macroend

; Whether a folder is one we may install into; the reason in $R9 when not.
Function CheckFolder
  Exch $0
  Push $1
  Push $2
  StrCpy $R9 ""
  StrLen $1 $0
  ${If} $0 == ""
    StrCpy $R9 "The folder name is not valid."
  ${ElseIf} $1 > ${MAX_FOLDER_LENGTH}
    StrCpy $R9 "The folder name is too long: $1 characters, at most ${MAX_FOLDER_LENGTH}."
  ${Else}
    System::Call 'shlwapi::PathIsRootW(w r0) i .r1'
    ${If} $1 <> 0
      StrCpy $R9 "$0 is the root of a drive; choose a folder of its own."
    ${ElseIf} ${FileExists} "$0"
    ${AndIfNot} ${FileExists} "$0\*.*"
      StrCpy $R9 "$0 is a file, not a folder."
    ${ElseIf} ${FileExists} "$0\*.*"
    ${AndIfNot} ${FileExists} "$0\${MARKER}"
      ; Not ours by its marker; an install of the first releases is ours
      ; when our entry names the folder.
      StrCpy $2 "foreign"
      ${If} $0 == $EarlierFolder
      ${AndIf} ${FileExists} "$0\${APP}.exe"
        StrCpy $2 "ours"
      ${EndIf}
      ${If} $2 == "foreign"
        FindFirst $1 $2 "$0\*.*"
        ${DoWhile} $2 != ""
          ${If} $2 != "."
          ${AndIf} $2 != ".."
            StrCpy $R9 "$0 is not empty and holds no ${PRODUCT} install: choose an empty or a new folder."
            ${ExitDo}
          ${EndIf}
          FindNext $1 $2
        ${Loop}
        FindClose $1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Function .onInit
  SetShellVarContext current
  StrCpy $Downgrade 0
  StrCpy $Registered 0
  StrCpy $HadEntry 0
  ClearErrors
  ReadRegStr $EarlierFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
    StrCpy $HadEntry 1
  ${EndIf}

  ; /D= as written: NSIS would silently put its default in place of a folder
  ; it does not like, or cut one longer than its strings.
  System::Call 'kernel32::GetCommandLineW() p .r0'
  System::Call 'shlwapi::StrStrW(p r0, w " /D=") p .r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::lstrlenW(p r1) i .r2'
    IntOp $2 $2 - 4
    ${If} $2 > ${MAX_FOLDER_LENGTH}
      !insertmacro FAIL_AT_START "The folder given with /D= is too long: $2 characters, at most ${MAX_FOLDER_LENGTH}."
    ${EndIf}
    IntPtrOp $1 $1 + 8
    System::Call '*$1(&w${NSIS_MAX_STRLEN} .r3)'
    StrCpy $Requested $3
    Push $Requested
    Call NormaliseFolder
    Pop $INSTDIR
    Push $INSTDIR
    Call CheckFolder
    ${If} $R9 != ""
      !insertmacro FAIL_AT_START "Cannot install into $Requested: $R9"
    ${EndIf}
  ${EndIf}

  ; Running an older setup over a newer install.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} $0 "${VERSION_TEXT}" $1
    ${If} $1 = 1
      StrCpy $Downgrade 1
      ${IfNot} ${Silent}
        MessageBox MB_YESNO|MB_ICONQUESTION "${PRODUCT} $0 is installed, which is newer than this setup (${VERSION_TEXT}). Install ${VERSION_TEXT} in its place?" IDYES downgrade_accepted
        SetErrorLevel 1
        Quit
        downgrade_accepted:
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Function DirectoryLeave
  Push $INSTDIR
  Call NormaliseFolder
  Pop $0
  Push $0
  Call CheckFolder
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    Abort
  ${EndIf}
  StrCpy $INSTDIR $0
FunctionEnd

; Takes back what this run did, says why, and stops with status 2.
Function FailAndRollBack
  Exch $R9
  Delete "$INSTDIR\${APP}.exe.new"
  ${If} $MadeFolderNow = 1
    Delete "$INSTDIR\${UNINSTALLER}"
    Delete "$INSTDIR\${MARKER}"
    RMDir "$INSTDIR"
  ${EndIf}
  ${If} $Registered = 1
    Push $INSTDIR
    Call GiveBackVo4
    ${If} $HadEntry = 0
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was not installed: $R9" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Abort
FunctionEnd

!macro CHECKED WHAT
  ${If} ${Errors}
    Push "${WHAT}"
    Call FailAndRollBack
  ${EndIf}
!macroend

; Size in KiB, rounded up, of one of our files.
Function FileKiB
  Exch $0
  Push $1
  ClearErrors
  FileOpen $1 $0 r
  ${If} ${Errors}
    StrCpy $0 0
  ${Else}
    FileSeek $1 0 END $0
    FileClose $1
    IntOp $0 $0 + 1023
    IntOp $0 $0 / 1024
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

Section "${PRODUCT}"
  ; A folder typed on the directory page is checked on leaving it; one from
  ; /D= in .onInit. This is the default or the earlier install's folder.
  Push $INSTDIR
  Call NormaliseFolder
  Pop $INSTDIR
  Push $INSTDIR
  Call CheckFolder
  ${If} $R9 != ""
    Push $R9
    Call FailAndRollBack
  ${EndIf}

  StrCpy $MadeFolderNow 0
  StrCpy $CreatedFolder 0
  ${If} ${FileExists} "$INSTDIR\${MARKER}"
    ReadINIStr $CreatedFolder "$INSTDIR\${MARKER}" "${APP}" "CreatedFolder"
  ${ElseIf} $INSTDIR == $EarlierFolder
  ${AndIf} ${FileExists} "$INSTDIR\${APP}.exe"
    StrCpy $CreatedFolder 1   ; the first releases always made their folder
  ${ElseIfNot} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    CreateDirectory "$INSTDIR"
    !insertmacro CHECKED "the folder $INSTDIR could not be made."
    StrCpy $MadeFolderNow 1
    StrCpy $CreatedFolder 1
  ${EndIf}

  ; Every file is written and checked before anything is registered; the
  ; program goes in under a new name first, so that a failure leaves an
  ; earlier install as it was.
  SetOutPath "$INSTDIR"
  ClearErrors
  FileOpen $0 "$INSTDIR\${APP}.exe.new" w
  !insertmacro CHECKED "$INSTDIR cannot be written to."
  FileClose $0
  ClearErrors
  File "/oname=${APP}.exe.new" "${EXE}"
  !insertmacro CHECKED "$INSTDIR\${APP}.exe could not be written."
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  !insertmacro CHECKED "$INSTDIR\${UNINSTALLER} could not be written."
  ClearErrors
  FileOpen $0 "$INSTDIR\${MARKER}" w
  FileWrite $0 "[${APP}]$\r$\nVersion=${VERSION_TEXT}$\r$\nCreatedFolder=$CreatedFolder$\r$\n"
  FileClose $0
  !insertmacro CHECKED "$INSTDIR\${MARKER} could not be written."
  Push "$INSTDIR\${APP}.exe"
  Call DeleteWaiting
  !insertmacro CHECKED "$INSTDIR\${APP}.exe is in use (is VO4 Launcher still running?). Close it and run the setup again."
  ClearErrors
  Rename "$INSTDIR\${APP}.exe.new" "$INSTDIR\${APP}.exe"
  !insertmacro CHECKED "$INSTDIR\${APP}.exe could not be written."
  ${If} $INSTDIR == $EarlierFolder
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
  ${EndIf}

  ; vo4:// and the entry. Another program's vo4 command is kept, inside our
  ; own entry, before we take it over; ours (this folder's, or the earlier
  ; install's) is not worth keeping, and one kept before stays kept.
  StrCpy $Registered 1
  !insertmacro OUR_COMMAND $CommandHere $INSTDIR
  !insertmacro OUR_COMMAND $CommandEarlier $EarlierFolder
  ClearErrors
  ReadRegStr $0 HKCU "${CLASS_KEY}\shell\open\command" ""
  ${IfNot} ${Errors}
  ${AndIf} $0 != $CommandHere
  ${AndIf} $0 != $CommandEarlier
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousVo4Command" $0
    ReadRegStr $0 HKCU "${CLASS_KEY}" ""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousVo4Name" $0
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousVo4Icon"
    ClearErrors
    ReadRegStr $0 HKCU "${CLASS_KEY}\DefaultIcon" ""
    ${IfNot} ${Errors}
      WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousVo4Icon" $0
    ${EndIf}
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PreviousVo4Saved" 1
  ${EndIf}
  ClearErrors
  WriteRegStr HKCU "${CLASS_KEY}" "" "URL:VO4 Protocol"
  WriteRegStr HKCU "${CLASS_KEY}" "URL Protocol" ""
  WriteRegStr HKCU "${CLASS_KEY}\DefaultIcon" "" '"$INSTDIR\${APP}.exe",0'
  WriteRegStr HKCU "${CLASS_KEY}\shell\open\command" "" $CommandHere

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION_TEXT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" '"$INSTDIR\${APP}.exe",0'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  !insertmacro CHECKED "the registry could not be written."
  ; From our own files only, whatever else the folder holds.
  StrCpy $1 0
  ${ForEach} $2 1 3 + 1
    ${If} $2 = 1
      Push "$INSTDIR\${APP}.exe"
    ${ElseIf} $2 = 2
      Push "$INSTDIR\${UNINSTALLER}"
    ${Else}
      Push "$INSTDIR\${MARKER}"
    ${EndIf}
    Call FileKiB
    Pop $0
    IntOp $1 $1 + $0
  ${Next}
  ClearErrors
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  !insertmacro CHECKED "the registry could not be written."

  ; Installed elsewhere before (/D= this time): exactly that copy's files
  ; go, and its folder if we made it, so that one install remains.
  ${If} $EarlierFolder != ""
  ${AndIf} $EarlierFolder != $INSTDIR
  ${AndIf} ${FileExists} "$EarlierFolder\${APP}.exe"
    StrCpy $0 0
    ${If} ${FileExists} "$EarlierFolder\${MARKER}"
      ReadINIStr $0 "$EarlierFolder\${MARKER}" "${APP}" "CreatedFolder"
    ${Else}
      StrCpy $0 1   ; the first releases always made their folder
    ${EndIf}
    Delete "$EarlierFolder\${APP}.exe"
    Delete "$EarlierFolder\${UNINSTALLER}"
    Delete "$EarlierFolder\${OLD_UNINSTALLER}"
    Delete "$EarlierFolder\${MARKER}"
    ${If} $0 = 1
      RMDir "$EarlierFolder"
    ${EndIf}
  ${EndIf}

  ; Browsers and Explorer pick up the new handler at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Function .onInstSuccess
  ${If} $Downgrade = 1
    SetErrorLevel ${EXIT_DOWNGRADED}
  ${EndIf}
FunctionEnd

; ---------------------------------------------------------------------------
; The uninstaller. $INSTDIR is the folder it was started from.

Function un.onInit
  SetShellVarContext current
FunctionEnd

!macro UN_FAIL TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Abort
!macroend

Section "Uninstall"
  Push $INSTDIR
  Call un.NormaliseFolder
  Pop $INSTDIR
  ; The entry is ours to act on when it names this folder, or a folder that
  ; is gone (then it and the vo4 registration pointing there are cleaned).
  ; A copy of the install elsewhere leaves the live install alone.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 "ours"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    ${If} ${FileExists} "$0\*.*"
      !insertmacro UN_FAIL "This is not the installed copy of ${PRODUCT} (that one is in $0). Nothing was removed."
    ${EndIf}
    StrCpy $1 "dangling"
  ${EndIf}

  ; Files first: when one cannot go, everything stays, entry included, so
  ; that the uninstall can be run again.
  ReadINIStr $2 "$INSTDIR\${MARKER}" "${APP}" "CreatedFolder"
  Push "$INSTDIR\${APP}.exe"
  Call un.DeleteWaiting
  ${If} ${Errors}
    !insertmacro UN_FAIL "$INSTDIR\${APP}.exe is in use (is VO4 Launcher still running?). Close it and uninstall again."
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$INSTDIR\${MARKER}"
  ${If} $0 == $INSTDIR
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
    ${IfNot} ${FileExists} "$INSTDIR\${MARKER}"
    ${AndIf} $2 == ""
      StrCpy $2 1   ; an install of the first releases made its folder
    ${EndIf}
  ${EndIf}
  ${If} $2 = 1
    RMDir "$INSTDIR"
  ${EndIf}

  ${If} $1 == "dangling"
    Push $0
    Call un.GiveBackVo4
  ${EndIf}
  Push $INSTDIR
  Call un.GiveBackVo4
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
