; The Windows installer: a per-user install, no administrator rights. It puts
; VO4Launcher.exe under %LOCALAPPDATA%\Programs\VO4Launcher, registers vo4://
; for the current user and adds an entry to the installed programs; the
; uninstaller takes exactly that away again. The game's own settings
; (Software\VB and VBA Program Settings\VO4Launcher) are never touched.
;
; Its exit status is the truth (README, "Windows"): 0 installed, 1 cancelled,
; 2 failed (the disk and the registry as they were before the run), 3
; installed over a newer version. An install is a transaction: every check
; first, the new files written beside the old ones and swapped in at the
; end, and on any failure everything taken back. It takes over another
; program's vo4:// only after keeping a copy of that key, and gives it back
; as it was on uninstall; it installs into no folder that is not empty and
; not its own, and removes only the files it installed and folders it made.
; "The same folder" is what the file system says (volume and file index),
; never a comparison of two spellings.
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
; Where the vo4 key another program had is kept while we hold it.
!define KEPT_VO4_KEY "${UNINSTALL_KEY}\PreviousVo4"
; What PreviousVo4Saved says of it: a copy under way, the first releases'
; values (PreviousVo4Command, -Name, -Icon), a whole copy.
!define KEPT_COPYING 0
!define KEPT_VALUES 1
!define KEPT_WHOLE 2
; The names Windows shows: the program's friendly name, and its place among
; the default apps for vo4 links.
!define APPLICATION_KEY "Software\Classes\Applications\${APP}.exe"
!define APP_KEY "Software\${APP}"
!define CAPABILITIES_KEY "${APP_KEY}\Capabilities"
!define PROGID "${APP}.vo4"
!define PROGID_KEY "Software\Classes\${PROGID}"
!define REGISTERED_KEY "Software\RegisteredApplications"
; What this run changed in the registry, kept until it has succeeded.
!define ROLLBACK_KEY "Software\${APP}-setup-rollback"
; One setup or uninstaller at a time, for this user's session.
!define MUTEX "Local\${APP}-setup"
; Named after the product, so that it never meets another program's.
!define UNINSTALLER "${APP}-uninstall.exe"
; What says that a folder holds our install, and whether we made the folder.
!define MARKER "${APP}.install"
; The Start-menu entry that runs the program's check of vo4:// links.
!define CHECK_SHORTCUT "${PRODUCT} – check links.lnk"
; The uninstaller of the first releases, in a folder that our entry names.
!define OLD_UNINSTALLER "uninstall.exe"
; The longest folder whose files still have paths Windows takes everywhere
; (MAX_PATH, less our longest file name).
!define MAX_FOLDER_LENGTH 200
; Space for what goes in besides the program (which File counts), in KiB:
; the uninstaller (about 135) and the marker.
!define EXTRA_KIB 160

!define EXIT_FAILED 2
!define EXIT_DOWNGRADED 3

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION_TEXT} Setup"
UninstallCaption "${PRODUCT} ${VERSION_TEXT} Uninstall"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION_TEXT}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; An upgrade goes where the last install went (.onInit decides).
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
Var CreatedFolder    ; 1 when an install made its folder (kept in the marker)
Var MadeTop          ; the outermost folder this run made, "" when none
Var MadeFolders      ; the outermost folder the install made (kept in the marker)
Var HadEntry         ; 1 when our Add/Remove entry existed before this run
Var EarlierFolder    ; where our entry said the last install went
Var EarlierOurs      ; 1 when that folder holds our install
Var Downgrade        ; 1 when a newer version is installed
Var Registered       ; 1 once this run has kept the registry for rollback
Var CommandHere      ; our vo4 command for this folder's program
Var SwapExe          ; per file: 1 old moved aside, 2 new in place
Var SwapUninstaller
Var SwapMarker
Var FailReason       ; why the install failed, for .onInstFailed

; ---------------------------------------------------------------------------
; Shared by installer and uninstaller.

; The one text of our vo4 command, for FOLDER's program, into VAR.
!macro OUR_COMMAND VAR FOLDER
  StrCpy ${VAR} '"${FOLDER}\${APP}.exe" "%1"'
!macroend

; One setup or uninstaller at a time: the second waits for the first, a
; while under /S, briefly with pages, then fails with status 2.
!macro ONE_AT_A_TIME
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "${MUTEX}") p .r0'
  ${If} ${Silent}
    StrCpy $1 120000
  ${Else}
    StrCpy $1 3000
  ${EndIf}
  System::Call 'kernel32::WaitForSingleObject(p r0, i r1) i .r1'
  ; WAIT_OBJECT_0, or WAIT_ABANDONED when the other one was ended.
  ${If} $1 <> 0
  ${AndIf} $1 <> 0x80
    MessageBox MB_OK|MB_ICONSTOP "Another ${PRODUCT} setup or uninstall is running. Let it finish, then try again." /SD IDOK
    SetErrorLevel ${EXIT_FAILED}
    Quit
  ${EndIf}
!macroend

; The file system's own name for a file or folder, the same however its path
; is spelled: the volume's serial number and the file index. Empty when it
; cannot be opened.
!macro FILE_ID UN
Function ${UN}FileId
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ; Any sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS (folders too).
  System::Call 'kernel32::CreateFileW(w r0, i 0, i 7, p 0, i 3, i 0x02000000, p 0) i .r1'
  StrCpy $0 ""
  ${If} $1 <> -1
    System::Alloc 52
    Pop $2
    System::Call 'kernel32::GetFileInformationByHandle(i r1, p r2) i .r3'
    ${If} $3 <> 0
      ; BY_HANDLE_FILE_INFORMATION: attributes, three FILETIMEs, the serial,
      ; size (2), links, index (2).
      System::Call '*$2(i, i, i, i, i, i, i, i .r3, i, i, i, i .r4, i .r5)'
      StrCpy $0 "$3:$4:$5"
    ${EndIf}
    System::Free $2
    System::Call 'kernel32::CloseHandle(i r1)'
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FILE_ID ""
!insertmacro FILE_ID "un."

; Whether two paths name the same existing file or folder: 1 or 0.
!macro SAME_FILE UN
Function ${UN}SameFile
  Exch $1
  Exch
  Exch $0
  Push $2
  Push $0
  Call ${UN}FileId
  Pop $0
  Push $1
  Call ${UN}FileId
  Pop $1
  StrCpy $2 0
  ${If} $0 != ""
  ${AndIf} $0 == $1
    StrCpy $2 1
  ${EndIf}
  StrCpy $0 $2
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro SAME_FILE ""
!insertmacro SAME_FILE "un."

; 1 when a folder is the root of a drive or a share, however it is written:
; $INSTDIR keeps "T:\" as "T:", which is that root too, not a folder on T:.
!macro IS_DRIVE_ROOT UN
Function ${UN}IsDriveRoot
  Exch $0
  Push $1
  StrCpy $1 $0 1 -1
  ${If} $1 == ":"
    StrCpy $0 "$0\"
  ${EndIf}
  System::Call 'shlwapi::PathIsRootW(w r0) i .r1'
  StrCpy $0 0
  ${If} $1 <> 0
    StrCpy $0 1
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro IS_DRIVE_ROOT ""
!insertmacro IS_DRIVE_ROOT "un."

; PATH without "\\?\" or "\\?\UNC\", which name the same folders without
; them (SCRATCH is overwritten).
!macro WITHOUT_LONG_PATH_PREFIX PATH SCRATCH
  StrCpy ${SCRATCH} ${PATH} 8
  ${If} ${SCRATCH} == "\\?\UNC\"
    StrCpy ${PATH} ${PATH} "" 8
    StrCpy ${PATH} "\\${PATH}"
  ${Else}
    StrCpy ${SCRATCH} ${PATH} 4
    ${If} ${SCRATCH} == "\\?\"
      StrCpy ${PATH} ${PATH} "" 4
    ${EndIf}
  ${EndIf}
!macroend

; The folder as Windows would name it: full, backslashes only, no "." or
; "..", no doubled separator, no trailing backslash, no "\\?\". Empty when
; Windows cannot make a full path of it.
!macro NORMALISE_FOLDER UN
Function ${UN}NormaliseFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  !insertmacro WITHOUT_LONG_PATH_PREFIX $0 $1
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

; 1 when a folder holds our install by its marker, else 0.
!macro HOLDS_MARKER UN
Function ${UN}HoldsMarker
  Exch $0
  Push $1
  StrCpy $1 0
  ${If} ${FileExists} "$0\${MARKER}"
    ClearErrors
    ReadINIStr $0 "$0\${MARKER}" "${APP}" "Version"
    ${IfNot} ${Errors}
    ${AndIf} $0 != ""
      StrCpy $1 1
    ${EndIf}
  ${EndIf}
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro HOLDS_MARKER ""
!insertmacro HOLDS_MARKER "un."

; A file's InternalName, from its U.S. English version strings; "" when it
; has none.
!macro INTERNAL_NAME UN
Function ${UN}InternalName
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 ""
  System::Call 'version::GetFileVersionInfoSizeW(w r0, p 0) i .r1'
  ${If} $1 > 0
    System::Alloc $1
    Pop $2
    System::Call 'version::GetFileVersionInfoW(w r0, i 0, i r1, p r2) i .r3'
    ${If} $3 <> 0
      System::Call 'version::VerQueryValueW(p r2, w "\StringFileInfo\040904b0\InternalName", *p .r3, *i .r1) i .r0'
      ${If} $0 <> 0
        System::Call '*$3(&w64 .r4)'
      ${EndIf}
    ${EndIf}
    System::Free $2
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro INTERNAL_NAME ""
!insertmacro INTERNAL_NAME "un."

; 1 when a file carries our setup's version resource, as the first
; releases' uninstall.exe does; a file of the player's of that name does not.
!macro IS_OUR_SETUP_FILE UN
Function ${UN}IsOurSetupFile
  Call ${UN}InternalName
  Exch $0
  ${If} $0 == "${APP}-setup"
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Exch $0
FunctionEnd
!macroend
!insertmacro IS_OUR_SETUP_FILE ""
!insertmacro IS_OUR_SETUP_FILE "un."

; Deletes a file, waiting a few seconds for a program that holds it (our
; launcher lives for milliseconds). Leaves the error flag set when it is
; still there: gone is what counts, not what Delete says (in a folder that
; may not be written, it says nothing).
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
    ClearErrors
    ${IfNot} ${FileExists} $0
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
!insertmacro DELETE_WAITING "un."

; Copies a key of HKCU with every subkey and every value, types and bytes
; as they are, over DEST (which goes first). Pushes 1 when copied, 0 when
; SOURCE does not exist; sets the error flag when it could not copy.
!macro COPY_KEY UN
Function ${UN}CopyKey
  Exch $1   ; DEST
  Exch
  Exch $0   ; SOURCE
  Push $2
  Push $3
  Push $4
  Push $5
  DeleteRegKey HKCU $1
  ClearErrors   ; DEST not there is no failure
  StrCpy $5 0
  ; KEY_READ
  System::Call 'advapi32::RegOpenKeyExW(p 0x80000001, w r0, i 0, i 0x20019, *p .r2) i .r3'
  ${If} $3 = 0
    ; KEY_ALL_ACCESS
    System::Call 'advapi32::RegCreateKeyExW(p 0x80000001, w r1, i 0, p 0, i 0, i 0xF003F, p 0, *p .r3, p 0) i .r4'
    ${If} $4 = 0
      System::Call 'advapi32::RegCopyTreeW(p r2, p 0, p r3) i .r4'
      System::Call 'advapi32::RegCloseKey(p r3)'
    ${EndIf}
    System::Call 'advapi32::RegCloseKey(p r2)'
    ${If} $4 = 0
      StrCpy $5 1
    ${Else}
      SetErrors
    ${EndIf}
  ${EndIf}
  StrCpy $0 $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro COPY_KEY ""
!insertmacro COPY_KEY "un."

; 1 when a vo4-style command starts FOLDER's program: our text for it, or
; a quoted program that is that very file.
!macro IS_OUR_COMMAND UN
Function ${UN}IsOurCommand
  Exch $1   ; FOLDER
  Exch
  Exch $0   ; COMMAND
  Push $2
  Push $3
  !insertmacro OUR_COMMAND $2 $1
  ${If} $0 == $2
    StrCpy $0 1
  ${Else}
    StrCpy $2 $0 1
    StrCpy $3 0
    ${If} $2 == '"'
      StrCpy $0 $0 "" 1
      ; The program is up to the closing quote.
      StrCpy $2 0
      ${Do}
        StrCpy $3 $0 1 $2
        ${If} $3 == '"'
        ${OrIf} $3 == ""
          ${ExitDo}
        ${EndIf}
        IntOp $2 $2 + 1
      ${Loop}
      StrCpy $0 $0 $2
      Push $0
      Push "$1\${APP}.exe"
      Call ${UN}SameFile
      Pop $3
    ${EndIf}
    StrCpy $0 $3
  ${EndIf}
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro IS_OUR_COMMAND ""
!insertmacro IS_OUR_COMMAND "un."

; What our entry keeps of the vo4 key another program had: 2 a whole copy
; (PreviousVo4), 1 the first releases' values, 0 nothing, or a copy cut
; short. A copy of the releases before the mark has none, and is whole.
!macro WHAT_IS_KEPT UN
Function ${UN}WhatIsKept
  Push $0
  Push $1
  ClearErrors
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PreviousVo4Saved"
  ${If} ${Errors}
    StrCpy $0 0
    ClearErrors
    EnumRegKey $1 HKCU "${KEPT_VO4_KEY}" 0
    ${IfNot} ${Errors}
    ${AndIf} $1 != ""
      StrCpy $0 ${KEPT_WHOLE}
    ${EndIf}
  ${ElseIf} $0 <> ${KEPT_WHOLE}
  ${AndIf} $0 <> ${KEPT_VALUES}
    StrCpy $0 0
  ${EndIf}
  ClearErrors
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro WHAT_IS_KEPT ""
!insertmacro WHAT_IS_KEPT "un."

; Gives vo4:// back when it is still ours (FOLDER's program): the key we
; took it over from, exactly as it was, if we kept one; else nothing of what
; we wrote, and any verb or value added since stays. A vo4 taken over since
; stays as it is.
!macro GIVE_BACK_VO4 UN
Function ${UN}GiveBackVo4
  Exch $0   ; the folder whose program the command must name
  Push $1
  Push $2
  ReadRegStr $1 HKCU "${CLASS_KEY}\shell\open\command" ""
  Push $1
  Push $0
  Call ${UN}IsOurCommand
  Pop $2
  ${If} $2 = 1
    Call ${UN}WhatIsKept
    Pop $2
    ${If} $2 = 2
      Push "${KEPT_VO4_KEY}"
      Push "${CLASS_KEY}"
      Call ${UN}CopyKey
      Pop $1
    ${ElseIf} $2 = 1
      ; Kept by an earlier release: the command, the name and the icon.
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
!insertmacro GIVE_BACK_VO4 "un."

; Takes away the names Windows shows for FOLDER's program, each only while
; it is still ours.
!macro REMOVE_NAMES UN
Function ${UN}RemoveNames
  Exch $0
  Push $1
  Push $2
  ReadRegStr $1 HKCU "${APPLICATION_KEY}\shell\open\command" ""
  Push $1
  Push $0
  Call ${UN}IsOurCommand
  Pop $2
  ${If} $2 = 1
    DeleteRegKey HKCU "${APPLICATION_KEY}"
  ${EndIf}
  ReadRegStr $1 HKCU "${PROGID_KEY}\shell\open\command" ""
  Push $1
  Push $0
  Call ${UN}IsOurCommand
  Pop $2
  ${If} $2 = 1
    DeleteRegKey HKCU "${PROGID_KEY}"
    ReadRegStr $1 HKCU "${REGISTERED_KEY}" "${APP}"
    ${If} $1 == "${CAPABILITIES_KEY}"
      DeleteRegValue HKCU "${REGISTERED_KEY}" "${APP}"
    ${EndIf}
    DeleteRegKey /ifempty HKCU "${REGISTERED_KEY}"
    DeleteRegKey HKCU "${CAPABILITIES_KEY}"
    DeleteRegKey /ifempty HKCU "${APP_KEY}"
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro REMOVE_NAMES "un."

; Removes FOLDER and then each parent up to TOP, each only while empty and
; never a drive root; TOP is compared by what the file system says.
!macro REMOVE_MADE_FOLDERS UN
Function ${UN}RemoveMadeFolders
  Exch $1   ; TOP
  Exch
  Exch $0   ; FOLDER
  Push $2
  Push $3
  ; No folder can go while it is the current one.
  SetOutPath $TEMP
  Push $1
  Call ${UN}FileId
  Pop $1
  ${Do}
    ${If} $0 == ""
      ${ExitDo}
    ${EndIf}
    Push $0
    Call ${UN}IsDriveRoot
    Pop $2
    ${If} $2 = 1
      ${ExitDo}
    ${EndIf}
    Push $0
    Call ${UN}FileId
    Pop $3
    ClearErrors
    RMDir $0
    ${If} ${Errors}
    ${OrIf} $1 == ""
    ${OrIf} $3 == $1
      ${ExitDo}
    ${EndIf}
    ${GetParent} $0 $0
  ${Loop}
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd
!macroend
!insertmacro REMOVE_MADE_FOLDERS ""
!insertmacro REMOVE_MADE_FOLDERS "un."

; ---------------------------------------------------------------------------
; The installer.

; Says why, in a box (answered by itself under /S), and ends with status 2.
!macro FAIL_AT_START TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Quit
!macroend

; The reason in $R9 when a folder, as written, is not a full path that
; Windows takes as it stands; "" when it is.
Function CheckWritten
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $R9 ""
  !insertmacro WITHOUT_LONG_PATH_PREFIX $0 $1
  ; A full path: a drive letter, a colon and a backslash, or \\server\share.
  StrCpy $1 $0 1 1
  StrCpy $2 $0 1 2
  StrCpy $3 $0 2
  ${If} $2 == "/"
    StrCpy $2 "\"
  ${EndIf}
  ${If} $1 == ":"
  ${AndIf} $2 == "\"
    StrCpy $0 $0 "" 3
  ${ElseIf} $3 == "\\"
  ${OrIf} $3 == "//"
    StrCpy $0 $0 "" 2
  ${Else}
    StrCpy $R9 "it is not a full path, such as C:\Games\${APP}."
  ${EndIf}
  ; What Windows refuses in a name, said rather than dropped.
  ${If} $R9 == ""
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 1 $2
      ${If} $1 == ""
        ${ExitDo}
      ${EndIf}
      ${If} $1 == "<"
      ${OrIf} $1 == ">"
      ${OrIf} $1 == ":"
      ${OrIf} $1 == '"'
      ${OrIf} $1 == "|"
      ${OrIf} $1 == "?"
      ${OrIf} $1 == "*"
        StrCpy $R9 "a folder name cannot hold the character $1."
        ${ExitDo}
      ${EndIf}
      System::Call '*(&w2 r1) p .r3'
      System::Call '*$3(&i2 .r4)'
      System::Free $3
      ${If} $4 < 32
        StrCpy $R9 "a folder name cannot hold control characters."
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Whether a folder (normalised) is one we may install into; the reason in
; $R9 when not.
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
    Push $0
    Call IsDriveRoot
    Pop $1
    ${If} $1 = 1
      StrCpy $R9 "$0 is the root of a drive; choose a folder of its own."
    ${ElseIf} ${FileExists} "$0"
    ${AndIfNot} ${FileExists} "$0\*.*"
      StrCpy $R9 "$0 is a file, not a folder."
    ${ElseIf} ${FileExists} "$0\*.*"
      Push $0
      Call IsOurFolder
      Pop $2
      ${If} $2 = 0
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

; 1 when a folder holds files of ours and nothing else, as a run cut off
; before its marker went in leaves it: the program and the uninstaller by
; their version resources, the marker by its contents, any of them as .new
; or .old.
Function OurFilesOnly
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $3 0
  FindFirst $1 $2 "$0\*.*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      StrCpy $4 ""
      ${If} $2 == "${APP}.exe"
      ${OrIf} $2 == "${APP}.exe.new"
      ${OrIf} $2 == "${APP}.exe.old"
        Push "$0\$2"
        Call InternalName
        Pop $4
        ${If} $4 == "${APP}"
          StrCpy $4 1
        ${EndIf}
      ${ElseIf} $2 == "${UNINSTALLER}"
      ${OrIf} $2 == "${UNINSTALLER}.new"
      ${OrIf} $2 == "${UNINSTALLER}.old"
        Push "$0\$2"
        Call IsOurSetupFile
        Pop $4
      ${ElseIf} $2 == "${MARKER}"
      ${OrIf} $2 == "${MARKER}.new"
      ${OrIf} $2 == "${MARKER}.old"
        ClearErrors
        ReadINIStr $4 "$0\$2" "${APP}" "Version"
        ${IfNot} ${Errors}
        ${AndIf} $4 != ""
          StrCpy $4 1
        ${EndIf}
      ${EndIf}
      ${If} $4 != 1
        StrCpy $3 0
        ${ExitDo}
      ${EndIf}
      StrCpy $3 1
    ${EndIf}
    FindNext $1 $2
  ${Loop}
  FindClose $1
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 when a folder holds our install: its marker, or, in the folder our
; entry names, our program and an uninstaller of ours by its version
; resource (an install of the first releases, or one whose marker is gone),
; or nothing but files of ours (a run cut off before its marker went in).
Function IsOurFolder
  Exch $0
  Push $1
  Push $0
  Call HoldsMarker
  Pop $1
  ${If} $1 = 0
  ${AndIf} ${FileExists} "$0\${APP}.exe"
  ${AndIf} $EarlierFolder != ""
    Push $0
    Push $EarlierFolder
    Call SameFile
    Pop $1
    ${If} $1 = 1
      Push "$0\${OLD_UNINSTALLER}"
      Call IsOurSetupFile
      Pop $1
      ${If} $1 = 0
        Push "$0\${UNINSTALLER}"
        Call IsOurSetupFile
        Pop $1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ${If} $1 = 0
    Push $0
    Call OurFilesOnly
    Pop $1
  ${EndIf}
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

Function .onInit
  SetShellVarContext current
  !insertmacro ONE_AT_A_TIME
  StrCpy $Downgrade 0
  StrCpy $Registered 0
  StrCpy $HadEntry 0
  StrCpy $EarlierOurs 0
  ClearErrors
  ReadRegStr $EarlierFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${IfNot} ${Errors}
    StrCpy $HadEntry 1
  ${EndIf}
  ${If} $EarlierFolder != ""
    Push $EarlierFolder
    Call NormaliseFolder
    Pop $EarlierFolder
  ${EndIf}
  ; A hand-edited or foreign InstallLocation is no install of ours, and
  ; never a place to delete from.
  ${If} $EarlierFolder != ""
    Push $EarlierFolder
    Call IsDriveRoot
    Pop $0
    ${If} $0 = 0
      Push $EarlierFolder
      Call IsOurFolder
      Pop $EarlierOurs
    ${EndIf}
  ${EndIf}

  ; /D= as written: NSIS would drop characters it does not like, put its
  ; default in place of a folder it refuses, or cut one longer than its
  ; strings. A folder quoted whole, or the whole option quoted, is taken as
  ; meant.
  System::Call 'kernel32::GetCommandLineW() p .r0'
  StrCpy $4 0
  StrCpy $7 ' "/D='
  StrCpy $8 ' /D='
  System::Call 'shlwapi::StrStrW(p r0, w r7) p .r1'
  ${If} $1 P<> 0
    StrCpy $4 1
    IntPtrOp $1 $1 + 2
  ${Else}
    System::Call 'shlwapi::StrStrW(p r0, w r8) p .r1'
  ${EndIf}
  ${If} $1 P<> 0
    System::Call 'kernel32::lstrlenW(p r1) i .r2'
    IntOp $2 $2 - 4
    ${If} $2 > ${MAX_FOLDER_LENGTH}
      !insertmacro FAIL_AT_START "The folder given with /D= is too long: $2 characters, at most ${MAX_FOLDER_LENGTH}."
    ${EndIf}
    IntPtrOp $1 $1 + 8
    System::Call '*$1(&w${NSIS_MAX_STRLEN} .r3)'
    StrCpy $5 $3 1
    StrCpy $6 $3 1 -1
    ${If} $4 = 1
      ; "/D=..." quoted whole: up to its closing quote.
      ${If} $6 == '"'
        StrCpy $3 $3 -1
      ${EndIf}
    ${ElseIf} $5 == '"'
    ${AndIf} $6 == '"'
      StrCpy $3 $3 -1 1
    ${EndIf}
    StrCpy $Requested $3
    Push $Requested
    Call CheckWritten
    ${If} $R9 != ""
      !insertmacro FAIL_AT_START "Cannot install into $Requested: $R9"
    ${EndIf}
    Push $Requested
    Call NormaliseFolder
    Pop $INSTDIR
  ${ElseIf} $EarlierOurs = 1
    StrCpy $INSTDIR $EarlierFolder
  ${Else}
    ; The per-user programs folder, or a message: never a folder made of
    ; an empty or relative known folder.
    StrCpy $0 ""
    System::Call 'shell32::SHGetKnownFolderPath(g "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", i 0x4000, p 0, *p .r1) i .r2'
    ${If} $2 = 0
      System::Call '*$1(&w${NSIS_MAX_STRLEN} .r0)'
      System::Call 'ole32::CoTaskMemFree(p r1)'
    ${EndIf}
    StrCpy $R9 "it is empty."
    ${If} $0 != ""
      Push $0
      Call CheckWritten
    ${EndIf}
    ${If} $R9 == ""
      Push $0
      Call NormaliseFolder
      Pop $0
      Push $0
      Call IsDriveRoot
      Pop $1
      ${If} $1 = 1
        StrCpy $R9 "it is the root of a drive."
      ${EndIf}
    ${EndIf}
    ${If} $R9 != ""
      !insertmacro FAIL_AT_START "Windows' Local AppData folder for this user cannot be used ($0): $R9 Give the folder with /D=, or set the folder right in Windows."
    ${EndIf}
    StrCpy $INSTDIR "$0\Programs\${APP}"
  ${EndIf}
  ; With pages, the player may still choose another folder.
  ${If} ${Silent}
  ${OrIf} $Requested != ""
    Push $INSTDIR
    Call CheckFolder
    ${If} $R9 != ""
      ${If} $Requested != ""
        !insertmacro FAIL_AT_START "Cannot install into $Requested: $R9"
      ${Else}
        !insertmacro FAIL_AT_START "Cannot install into $INSTDIR: $R9"
      ${EndIf}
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
  Call CheckWritten
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "Cannot install into $INSTDIR: $R9"
    Abort
  ${EndIf}
  Push $INSTDIR
  Call NormaliseFolder
  Pop $0
  Push $0
  Call CheckFolder
  ; These reasons name the folder themselves.
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "$R9"
    Abort
  ${EndIf}
  StrCpy $INSTDIR $0
FunctionEnd

; Stops the install; .onInstFailed takes back what it did and says why.
!macro FAIL WHY
  StrCpy $FailReason "${WHY}"
  Abort
!macroend

!macro CHECKED WHAT
  ${If} ${Errors}
    !insertmacro FAIL "${WHAT}"
  ${EndIf}
!macroend

; One of our files: the old one moved aside (FILE.old), the new one
; (FILE.new) put in its place; $SwapVar says how far it got.
; A file that is held is waited for a few seconds: a launcher that is just
; ending.
!macro SWAP_IN NAME VAR
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    StrCpy $0 0
    ${Do}
      Delete "$INSTDIR\${NAME}.old"
      ClearErrors
      Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
      ${IfNot} ${Errors}
        StrCpy ${VAR} 1
        ${ExitDo}
      ${EndIf}
      IntOp $0 $0 + 1
      ${If} $0 >= 25
        !insertmacro FAIL "$INSTDIR\${NAME} is in use (is ${PRODUCT} still running?). Close it and run the setup again."
      ${EndIf}
      Sleep 200
    ${Loop}
  ${EndIf}
  ClearErrors
  Rename "$INSTDIR\${NAME}.new" "$INSTDIR\${NAME}"
  !insertmacro CHECKED "$INSTDIR\${NAME} could not be written."
  StrCpy ${VAR} 2
!macroend

!macro SWAP_BACK NAME VAR
  ${If} ${VAR} = 2
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} ${VAR} >= 1
    Rename "$INSTDIR\${NAME}.old" "$INSTDIR\${NAME}"
  ${EndIf}
  Delete "$INSTDIR\${NAME}.new"
!macroend

; Copies KEY aside as number N of the rollback, with whether it was there.
!macro KEEP_FOR_ROLLBACK N KEY
  Push "${KEY}"
  Push "${ROLLBACK_KEY}\${N}"
  Call CopyKey
  Pop $0
  WriteRegDWORD HKCU "${ROLLBACK_KEY}" "had${N}" $0
!macroend

!macro ROLL_BACK N KEY
  ReadRegDWORD $0 HKCU "${ROLLBACK_KEY}" "had${N}"
  ${If} $0 = 1
    Push "${ROLLBACK_KEY}\${N}"
    Push "${KEY}"
    Call CopyKey
    Pop $0
  ${Else}
    DeleteRegKey HKCU "${KEY}"
  ${EndIf}
!macroend

Function .onInstFailed
  ; Out of the folder, so that it can go.
  SetOutPath $TEMP
  !insertmacro SWAP_BACK "${APP}.exe" $SwapExe
  !insertmacro SWAP_BACK "${UNINSTALLER}" $SwapUninstaller
  !insertmacro SWAP_BACK "${MARKER}" $SwapMarker
  ${If} $MadeTop != ""
    Push $INSTDIR
    Push $MadeTop
    Call RemoveMadeFolders
  ${EndIf}
  ${If} $Registered = 1
    !insertmacro ROLL_BACK 1 "${CLASS_KEY}"
    !insertmacro ROLL_BACK 2 "${UNINSTALL_KEY}"
    !insertmacro ROLL_BACK 3 "${APPLICATION_KEY}"
    !insertmacro ROLL_BACK 4 "${APP_KEY}"
    !insertmacro ROLL_BACK 5 "${PROGID_KEY}"
    ReadRegDWORD $0 HKCU "${ROLLBACK_KEY}" "registered"
    ReadRegStr $1 HKCU "${ROLLBACK_KEY}" "registeredValue"
    ${If} $0 = 1
      WriteRegStr HKCU "${REGISTERED_KEY}" "${APP}" $1
    ${Else}
      DeleteRegValue HKCU "${REGISTERED_KEY}" "${APP}"
      DeleteRegKey /ifempty HKCU "${REGISTERED_KEY}"
    ${EndIf}
    DeleteRegKey HKCU "${ROLLBACK_KEY}"
  ${EndIf}
  ${If} $FailReason == ""
    ; NSIS's own file error, the disk full or the folder gone.
    StrCpy $FailReason "a file could not be written into $INSTDIR (is the disk full?)."
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was not installed: $FailReason" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
FunctionEnd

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
  AddSize ${EXTRA_KIB}
  StrCpy $SwapExe 0
  StrCpy $SwapUninstaller 0
  StrCpy $SwapMarker 0
  StrCpy $MadeTop ""
  StrCpy $FailReason ""
  ; Every check first. A folder typed on the directory page was checked on
  ; leaving it, one from /D= in .onInit; once more here, as it is now.
  Push $INSTDIR
  Call NormaliseFolder
  Pop $INSTDIR
  Push $INSTDIR
  Call CheckFolder
  ${If} $R9 != ""
    !insertmacro FAIL $R9
  ${EndIf}

  ; What the marker says of an install here: whether it made its folder, and
  ; the outermost folder it made.
  StrCpy $CreatedFolder 0
  StrCpy $MadeFolders ""
  Push $INSTDIR
  Call HoldsMarker
  Pop $0
  ${If} $0 = 1
    ReadINIStr $CreatedFolder "$INSTDIR\${MARKER}" "${APP}" "CreatedFolder"
    ReadINIStr $MadeFolders "$INSTDIR\${MARKER}" "${APP}" "MadeFolders"
  ${ElseIf} ${FileExists} "$INSTDIR\${APP}.exe"
    ; The first releases always made their folder; without a marker, any
    ; other install of ours is taken as not having made it.
    ${If} ${FileExists} "$INSTDIR\${OLD_UNINSTALLER}"
      StrCpy $CreatedFolder 1
    ${EndIf}
  ${ElseIfNot} ${FileExists} "$INSTDIR\*.*"
    ; The folders this run makes, outermost last.
    StrCpy $0 $INSTDIR
    ${Do}
      ${If} ${FileExists} "$0\*.*"
      ${OrIf} $0 == ""
        ${ExitDo}
      ${EndIf}
      StrCpy $MadeTop $0
      ${GetParent} $0 $0
    ${Loop}
    ClearErrors
    CreateDirectory "$INSTDIR"
    !insertmacro CHECKED "the folder $INSTDIR could not be made."
    StrCpy $CreatedFolder 1
    StrCpy $MadeFolders $MadeTop
  ${EndIf}

  ; The new files beside the old ones; nothing of an earlier install is
  ; touched until every one of them is written.
  SetOutPath "$INSTDIR"
  Delete "$INSTDIR\${APP}.exe.new"
  ClearErrors
  File "/oname=${APP}.exe.new" "${EXE}"
  !insertmacro CHECKED "$INSTDIR\${APP}.exe could not be written."
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}.new"
  !insertmacro CHECKED "$INSTDIR\${UNINSTALLER} could not be written."
  ClearErrors
  FileOpen $0 "$INSTDIR\${MARKER}.new" w
  FileWrite $0 "[${APP}]$\r$\nVersion=${VERSION_TEXT}$\r$\nCreatedFolder=$CreatedFolder$\r$\nMadeFolders=$MadeFolders$\r$\n"
  FileClose $0
  !insertmacro CHECKED "$INSTDIR\${MARKER} could not be written."
  ; A full disk can leave a short file without an error.
  ClearErrors
  ReadINIStr $0 "$INSTDIR\${MARKER}.new" "${APP}" "MadeFolders"
  ReadINIStr $0 "$INSTDIR\${MARKER}.new" "${APP}" "Version"
  ${If} $0 != "${VERSION_TEXT}"
    SetErrors
  ${EndIf}
  !insertmacro CHECKED "$INSTDIR\${MARKER} could not be written."

  ; The swap: the program first, as it is the one a running launcher holds.
  !insertmacro SWAP_IN "${APP}.exe" $SwapExe
  !insertmacro SWAP_IN "${UNINSTALLER}" $SwapUninstaller
  !insertmacro SWAP_IN "${MARKER}" $SwapMarker

  ; The registry: what it held is kept aside first, so that a failure gives
  ; it back whole.
  DeleteRegKey HKCU "${ROLLBACK_KEY}"
  ClearErrors
  !insertmacro KEEP_FOR_ROLLBACK 1 "${CLASS_KEY}"
  !insertmacro KEEP_FOR_ROLLBACK 2 "${UNINSTALL_KEY}"
  !insertmacro KEEP_FOR_ROLLBACK 3 "${APPLICATION_KEY}"
  !insertmacro KEEP_FOR_ROLLBACK 4 "${APP_KEY}"
  !insertmacro KEEP_FOR_ROLLBACK 5 "${PROGID_KEY}"
  ClearErrors
  ReadRegStr $1 HKCU "${REGISTERED_KEY}" "${APP}"
  ${If} ${Errors}
    WriteRegDWORD HKCU "${ROLLBACK_KEY}" "registered" 0
  ${Else}
    WriteRegDWORD HKCU "${ROLLBACK_KEY}" "registered" 1
    WriteRegStr HKCU "${ROLLBACK_KEY}" "registeredValue" $1
  ${EndIf}
  StrCpy $Registered 1
  !insertmacro CHECKED "the registry could not be written."

  ; Another program's vo4 key is kept whole, inside our own entry, before we
  ; take it over; ours (this folder's, or the earlier install's) is not
  ; worth keeping, and one kept before stays kept.
  !insertmacro OUR_COMMAND $CommandHere $INSTDIR
  ClearErrors
  EnumRegKey $0 HKCU "${CLASS_KEY}" 0
  ${IfNot} ${Errors}
    ReadRegStr $0 HKCU "${CLASS_KEY}\shell\open\command" ""
    Push $0
    Push $INSTDIR
    Call IsOurCommand
    Pop $1
    ${If} $1 = 0
    ${AndIf} $EarlierFolder != ""
      Push $0
      Push $EarlierFolder
      Call IsOurCommand
      Pop $1
    ${EndIf}
    Call WhatIsKept
    Pop $2
    ${If} $2 = 0
    ${AndIf} $1 = 0
      ; Marked as under way first: a copy cut short is never taken as kept,
      ; and the next run copies the other program's key again, whole.
      ClearErrors
      WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PreviousVo4Saved" ${KEPT_COPYING}
      Push "${CLASS_KEY}"
      Push "${KEPT_VO4_KEY}"
      Call CopyKey
      Pop $0
      ${IfNot} ${Errors}
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PreviousVo4Saved" ${KEPT_WHOLE}
      ${EndIf}
      !insertmacro CHECKED "the registry could not be written."
    ${EndIf}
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

  ; The names Windows and the browsers show, and our place among the
  ; default apps for vo4 links.
  WriteRegStr HKCU "${APPLICATION_KEY}" "FriendlyAppName" "${PRODUCT}"
  WriteRegStr HKCU "${APPLICATION_KEY}\shell\open\command" "" $CommandHere
  WriteRegStr HKCU "${PROGID_KEY}" "" "${PRODUCT} link"
  WriteRegStr HKCU "${PROGID_KEY}\DefaultIcon" "" '"$INSTDIR\${APP}.exe",0'
  WriteRegStr HKCU "${PROGID_KEY}\shell\open\command" "" $CommandHere
  WriteRegStr HKCU "${CAPABILITIES_KEY}" "ApplicationName" "${PRODUCT}"
  WriteRegStr HKCU "${CAPABILITIES_KEY}" "ApplicationDescription" "Joins a Velvet Orbit 4 server from a vo4:// link"
  WriteRegStr HKCU "${CAPABILITIES_KEY}\URLAssociations" "vo4" "${PROGID}"
  WriteRegStr HKCU "${REGISTERED_KEY}" "${APP}" "${CAPABILITIES_KEY}"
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
  ; Last of all: when it cannot be written, nothing of it is there to take
  ; back (an earlier install's entry stays as it was). A new entry is read
  ; by the shell (under Wine, its menu builder): waited for a few seconds.
  CreateDirectory "$SMPROGRAMS"
  StrCpy $0 0
  ${Do}
    ClearErrors
    CreateShortCut "$SMPROGRAMS\${CHECK_SHORTCUT}" "$INSTDIR\${APP}.exe" "/check" "$INSTDIR\${APP}.exe" 0
    ${IfNot} ${Errors}
      ${ExitDo}
    ${EndIf}
    IntOp $0 $0 + 1
    ${If} $0 >= 25
      !insertmacro FAIL "the Start-menu entry $SMPROGRAMS\${CHECK_SHORTCUT} could not be written."
    ${EndIf}
    Sleep 200
  ${Loop}

  ; Done: from here on nothing fails. What was moved aside goes.
  DeleteRegKey HKCU "${ROLLBACK_KEY}"
  StrCpy $Registered 0
  StrCpy $MadeTop ""
  Delete "$INSTDIR\${APP}.exe.old"
  Delete "$INSTDIR\${UNINSTALLER}.old"
  Delete "$INSTDIR\${MARKER}.old"
  ; The first releases' uninstaller, only when it is that file.
  Push "$INSTDIR\${OLD_UNINSTALLER}"
  Call IsOurSetupFile
  Pop $0
  ${If} $0 = 1
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
  ${EndIf}

  ; Installed elsewhere before (/D= this time): exactly that copy's files
  ; go, and the folders it made, so that one install remains. Only a folder
  ; that holds our install, and is not this one however it is written.
  ${If} $EarlierOurs = 1
    Push $EarlierFolder
    Push $INSTDIR
    Call SameFile
    Pop $0
    ${If} $0 = 0
      Push "$EarlierFolder\${APP}.exe"
      Push "$INSTDIR\${APP}.exe"
      Call SameFile
      Pop $0
    ${EndIf}
    ${If} $0 = 0
      StrCpy $1 1   ; the first releases always made their folder
      StrCpy $2 ""
      Push $EarlierFolder
      Call HoldsMarker
      Pop $0
      ${If} $0 = 1
        ReadINIStr $1 "$EarlierFolder\${MARKER}" "${APP}" "CreatedFolder"
        ReadINIStr $2 "$EarlierFolder\${MARKER}" "${APP}" "MadeFolders"
      ${EndIf}
      Delete "$EarlierFolder\${APP}.exe"
      Delete "$EarlierFolder\${UNINSTALLER}"
      Push "$EarlierFolder\${OLD_UNINSTALLER}"
      Call IsOurSetupFile
      Pop $0
      ${If} $0 = 1
        Delete "$EarlierFolder\${OLD_UNINSTALLER}"
      ${EndIf}
      Delete "$EarlierFolder\${MARKER}"
      ${If} $1 = 1
        Push $EarlierFolder
        Push $2
        Call RemoveMadeFolders
      ${EndIf}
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
  !insertmacro ONE_AT_A_TIME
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
  ; The entry is ours to act on when it names this folder (however it is
  ; written), or a folder that is gone (then it and the vo4 registration
  ; pointing there are cleaned). A copy of the install elsewhere leaves the
  ; live install alone.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $1 "ours"
  ${If} $0 != ""
    Push $0
    Push $INSTDIR
    Call un.SameFile
    Pop $2
    ${If} $2 = 0
      ${If} ${FileExists} "$0\*.*"
        !insertmacro UN_FAIL "This is not the installed copy of ${PRODUCT} (that one is in $0). Nothing was removed."
      ${EndIf}
      StrCpy $1 "dangling"
    ${EndIf}
  ${EndIf}

  ; Files first: when one cannot go, everything stays, entry included, so
  ; that the uninstall can be run again. Without our marker the folder is
  ; not one we made.
  StrCpy $2 0
  StrCpy $3 ""
  Push $INSTDIR
  Call un.HoldsMarker
  Pop $4
  ${If} $4 = 1
    ReadINIStr $2 "$INSTDIR\${MARKER}" "${APP}" "CreatedFolder"
    ReadINIStr $3 "$INSTDIR\${MARKER}" "${APP}" "MadeFolders"
  ${EndIf}
  Push "$INSTDIR\${APP}.exe"
  Call un.DeleteWaiting
  ${If} ${Errors}
    !insertmacro UN_FAIL "$INSTDIR\${APP}.exe could not be removed: it is in use (is VO4 Launcher still running?), or its folder may not be written. Close it, or make the folder writable, and uninstall again."
  ${EndIf}
  Delete "$INSTDIR\${APP}.exe.old"
  Delete "$INSTDIR\${APP}.exe.new"
  Delete "$INSTDIR\${UNINSTALLER}.old"
  Delete "$INSTDIR\${UNINSTALLER}.new"
  Delete "$INSTDIR\${MARKER}.old"
  Delete "$INSTDIR\${MARKER}.new"
  Push "$INSTDIR\${OLD_UNINSTALLER}"
  Call un.IsOurSetupFile
  Pop $4
  ${If} $4 = 1
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Run in place (_?=), the uninstaller cannot delete itself: the marker
  ; stays with it, so that a later run still knows the folder is ours.
  ${IfNot} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    Delete "$INSTDIR\${MARKER}"
    ${If} $2 = 1
      Push $INSTDIR
      Push $3
      Call un.RemoveMadeFolders
    ${EndIf}
  ${EndIf}

  ; The entry's folder as it wrote our commands (this one, or the one gone),
  ; then this folder as it is started now.
  ${If} $0 != ""
    Push $0
    Call un.GiveBackVo4
    Push $0
    Call un.RemoveNames
  ${EndIf}
  Push $INSTDIR
  Call un.GiveBackVo4
  Push $INSTDIR
  Call un.RemoveNames
  Delete "$SMPROGRAMS\${CHECK_SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
