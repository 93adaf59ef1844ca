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
; VERSION (1.0.0.0), VERSION_TEXT (1.00) and OUR_INSTALL (what an install
; writes, made from OurInstall.cmake), and for a signed release SIGN.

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

; Our names, files, keys and values, made from OurInstall.cmake (CMake
; passes OUR_INSTALL): one definition for the setup and /check's repair.
!include "${OUR_INSTALL}"
; What this run changed in the registry, kept until it has succeeded.
!define ROLLBACK_KEY "Software\${APP}-setup-rollback"
; One setup or uninstaller at a time, for this user's session.
!define MUTEX "Local\${APP}-setup"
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
Var EarlierFolder    ; where our entry said the last install went
Var EarlierOurs      ; 1 when that folder holds our install
Var Downgrade        ; 1 when a newer version is installed
Var Registered       ; 1 once this run has kept the registry for rollback
; Per file of OUR_FILES, Swap<N>: 1 old moved aside, 2 new in place.
!macro DECLARE_SWAP N NAME IDENTITY SOURCE
  Var Swap${N}
!macroend
!insertmacro OUR_FILES DECLARE_SWAP
Var JournalKind      ; a run cut off, as its journal says: install, uninstall or ""
Var JournalFolder
Var JournalCreated
Var JournalMade
Var Journaled        ; 1 once this run has written its journal
Var FactsCreated     ; what READ_INSTALL_FACTS found
Var FactsMade
Var FailReason       ; why the install failed, for .onInstFailed

; Our own pieces, by job (HACKING.md names each file's).
!addincludedir "${__FILEDIR__}"
!include "FileIdentity.nsh"
!include "Transaction.nsh"
!include "Ownership.nsh"
!include "Registry.nsh"
!include "Folder.nsh"
!include "Journal.nsh"

; ---------------------------------------------------------------------------
; The installer.

; Where this run installs, into $INSTDIR, with $EarlierFolder and
; $EarlierOurs; fails the run before any change when it may not.
Function ChooseFolder
  StrCpy $EarlierOurs 0
  StrCpy $Requested ""
  ReadRegStr $EarlierFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ClearErrors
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

  Call RequestedFolder
  Pop $0
  ${If} $0 != ""
    StrCpy $Requested $0 "" 1
    Push $Requested
    Call CheckWritten
    ${If} $R9 != ""
      !insertmacro REFUSED_FOLDER_TEXT $0 $Requested
      !insertmacro FAIL_AT_START $0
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
        !insertmacro REFUSED_FOLDER_TEXT $0 $Requested
      !insertmacro FAIL_AT_START $0
      ${Else}
        !insertmacro REFUSED_FOLDER_TEXT $0 $INSTDIR
        !insertmacro FAIL_AT_START $0
      ${EndIf}
    ${EndIf}
  ${EndIf}

FunctionEnd

Function .onInit
  SetShellVarContext current
  !insertmacro ONE_AT_A_TIME
  StrCpy $Downgrade 0
  StrCpy $Registered 0
  ; A run cut off before this one is finished or taken back first, once
  ; this run has decided to go ahead: every check, then the journal's run
  ; (what it names is a hint, each step proves what it touches), then the
  ; checks again on what is there now. A refused run changes nothing.
  Call ReadJournal
  Call ChooseFolder
  ; A run that could keep no journal does not start.
  Call JournalPath
  Pop $0
  ${If} $0 == ""
  ${OrIf} ${FileExists} "$0\*.*"
    !insertmacro FAIL_AT_START "${PRODUCT} was not installed: the setup's journal $0 cannot be written (is a folder in its place, or does Windows name no Local AppData folder?). Nothing was changed."
  ${EndIf}
  ${If} $JournalKind == "uninstall"
    Call FinishCutUninstall
    Call ChooseFolder
  ${ElseIf} $JournalKind == "install"
    ; Its registry goes back to what it was before it (its files are this
    ; run's to replace, or to take back).
    Push $JournalFolder
    Call RollBackRegistry
    Call ChooseFolder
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
    !insertmacro REFUSED_FOLDER_TEXT $0 $INSTDIR
    MessageBox MB_OK|MB_ICONEXCLAMATION $0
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

Function .onInstFailed
  ; Before its journal, a run has changed nothing of its own to take back.
  ${If} $Journaled = 1
    ; The registry first, while this run's program is there to say that
    ; vo4 is still ours.
    ${If} $Registered = 1
      Push $INSTDIR
      Call RollBackRegistry
    ${EndIf}
    ; Out of the folder, so that it can go.
    SetOutPath $TEMP
    !insertmacro OUR_FILES SWAP_BACK
    ${If} $MadeTop != ""
      Push $INSTDIR
      Push $MadeTop
      Call RemoveMadeFolders
    ${EndIf}
    ; Taken back whole: nothing for a later run to finish.
    Call EndJournal
  ${EndIf}
  ${If} $FailReason == ""
    ; NSIS's own file error, the disk full or the folder gone.
    StrCpy $FailReason "a file could not be written into $INSTDIR (is the disk full?)."
  ${EndIf}
  MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} was not installed: $FailReason" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
FunctionEnd

; One of OUR_FILES written as FILE.new beside the old one, from what it is
; made of: a file of the build, the uninstaller, or the marker (what is
; known of this install, in UTF-16 as the journal: a folder in any script
; is kept as written).
!macro WRITE_NEW N NAME IDENTITY SOURCE
  Delete "$INSTDIR\${NAME}.new"
  ClearErrors
  !if "${SOURCE}" == "uninstaller"
    WriteUninstaller "$INSTDIR\${NAME}.new"
  !else if "${SOURCE}" == "marker"
    Push $INSTDIR
    Call FileId
    Pop $1
    ; Its check last, over all that is written before it (IsOurMarker).
    Push "[${APP}]$\r$\nVersion=${VERSION_TEXT}$\r$\nCreatedFolder=$CreatedFolder$\r$\nMadeFolders=$MadeFolders$\r$\nFolder=$1$\r$\n"
    Call MarkerText
    Pop $1
    FileOpen $0 "$INSTDIR\${NAME}.new" w
    FileWriteUTF16LE /BOM $0 $1
    FileClose $0
    !insertmacro CHECKED "$INSTDIR\${NAME} could not be written."
    ; A full disk can leave a short file without an error.
    Push "$INSTDIR\${NAME}.new"
    Push $INSTDIR
    Call IsOurMarker
    Pop $0
    ${If} $0 != 1
      SetErrors
    ${EndIf}
  !else
    File "/oname=${NAME}.new" "${SOURCE}"
  !endif
  !insertmacro CHECKED "$INSTDIR\${NAME} could not be written."
  !insertmacro CUT_POINT "new-${NAME}"
!macroend

; One of OUR_VALUES.
!macro WRITE_VALUE TYPE KEY NAME VALUE WHO
  WriteReg${TYPE} HKCU `${KEY}` `${NAME}` `${VALUE}`
!macroend

; One of OUR_FILES' size, added to $1.
!macro ADD_KIB N NAME IDENTITY SOURCE
  Push "$INSTDIR\${NAME}"
  Call FileKiB
  Pop $0
  IntOp $1 $1 + $0
!macroend

Section "${PRODUCT}"
  AddSize ${EXTRA_KIB}
  !insertmacro OUR_FILES SWAP_NOT_STARTED
  StrCpy $MadeTop ""
  StrCpy $Journaled 0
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

  Call TakeBackCutInstallElsewhere
  ; What is known of an install here: whether it made its folder, and the
  ; outermost folder it made.
  Push $INSTDIR
  Call ReadInstallFacts
  StrCpy $CreatedFolder $FactsCreated
  StrCpy $MadeFolders $FactsMade
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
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
    StrCpy $CreatedFolder 1
    StrCpy $MadeFolders $MadeTop
  ${EndIf}

  ; The journal, before the first change: a run cut off from here on is
  ; finished or taken back by the next one.
  Push "install"
  Push $INSTDIR
  Call WriteJournal
  !insertmacro CHECKED "the setup's journal $LOCALAPPDATA\${JOURNAL_NAME} could not be written (is the disk full, or is a folder in its place?)."
  StrCpy $Journaled 1
  !insertmacro CUT_POINT "journal"
  ${If} $MadeTop != ""
    ClearErrors
    CreateDirectory "$INSTDIR"
    !insertmacro CHECKED "the folder $INSTDIR could not be made."
  ${EndIf}
  !insertmacro CUT_POINT "folder"

  ; The new files beside the old ones; nothing of an earlier install is
  ; touched until every one of them is written.
  SetOutPath "$INSTDIR"
  !insertmacro OUR_FILES WRITE_NEW

  !insertmacro CUT_POINT "written"
  ; The swap: the program first, as it is the one a running launcher holds.
  !insertmacro OUR_FILES SWAP_IN
  !insertmacro CUT_POINT "swapped"

  ; The registry: what it held is kept aside first, so that a failure gives
  ; it back whole.
  Call KeepRegistry
  StrCpy $Registered 1
  !insertmacro CHECKED "the registry could not be written."

  ; What holds vo4 now is what the uninstall gives back.
  Push $INSTDIR
  Push $EarlierFolder
  Call TakeOverVo4
  !insertmacro CHECKED "the registry could not be written."
  !insertmacro CUT_POINT "kept"
  ClearErrors
  !insertmacro OUR_VALUES WRITE_VALUE $INSTDIR
  !insertmacro CHECKED "the registry could not be written."
  ; From our own files only, whatever else the folder holds.
  StrCpy $1 0
  !insertmacro OUR_FILES ADD_KIB
  ClearErrors
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  !insertmacro CHECKED "the registry could not be written."
  !insertmacro CUT_POINT "registered"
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
  !insertmacro OUR_FILES SWAPPED
  ; The first releases' uninstaller, only when it is that file.
  Push "$INSTDIR\${OLD_UNINSTALLER}"
  Call IsOurSetupFile
  Pop $0
  ${If} $0 = 1
    Delete "$INSTDIR\${OLD_UNINSTALLER}"
  ${EndIf}
  !insertmacro CUT_POINT "done"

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
      Push $EarlierFolder
      Call RemoveOurFiles
    ${EndIf}
  ${EndIf}
  Call EndJournal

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

; Run the usual way, this is a copy of the uninstaller, started by the one
; in the folder, which may still be ending however loaded the machine is:
; its file, and so the folder, can go only once it has ended. Waited for
; (a minute at most) when the process that started this one is that very
; file; one of another file, or none, is not waited for.
Function un.AwaitFirstUninstaller
  Push $0
  Push $1
  Push $2
  ; PROCESS_BASIC_INFORMATION: the parent's id is its last field.
  !if ${NSIS_PTR_SIZE} > 4
    !define /redef PBI_SIZE 48
  !else
    !define /redef PBI_SIZE 24
  !endif
  System::Call '*(i, p, p, i, p, p) p .r0'
  System::Call 'ntdll::NtQueryInformationProcess(p -1, i 0, p r0, i ${PBI_SIZE}, p 0) i .r1'
  StrCpy $2 0
  ${If} $1 = 0
    System::Call '*$0(i, p, p, i, p, p .r2)'
  ${EndIf}
  System::Free $0
  ${If} $2 <> 0
    ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x00101000, i 0, i r2) p .r0'
    ${If} $0 P<> 0
      StrCpy $1 ${NSIS_MAX_STRLEN}
      System::Call 'kernel32::QueryFullProcessImageNameW(p r0, i 0, w .r2, *i r1) i .r1'
      ${If} $1 <> 0
        Push $2
        Push "$INSTDIR\${UNINSTALLER}"
        Call un.SameFile
        Pop $1
        ${If} $1 = 1
          System::Call 'kernel32::WaitForSingleObject(p r0, i 60000) i .r1'
        ${EndIf}
      ${EndIf}
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

Section "Uninstall"
  Push $INSTDIR
  Call un.NormaliseFolder
  Pop $INSTDIR
  ; The entry is ours to act on when it names this folder (however it is
  ; written), or a folder that is gone (then it and the vo4 registration
  ; pointing there are cleaned). A copy of the install elsewhere leaves the
  ; live install alone.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
    Push $0
    Push $INSTDIR
    Call un.SameFile
    Pop $2
    ${If} $2 = 0
      ${If} ${FileExists} "$0\*.*"
        !insertmacro UN_FAIL "This is not the installed copy of ${PRODUCT} (that one is in $0). Nothing was removed."
      ${EndIf}
    ${EndIf}
  ${EndIf}

  ; A run cut off before this one is finished or taken back first, as a
  ; setup does; its journal stays until that is done. One cut off here is
  ; this uninstall's to finish, with what its journal knows.
  Call un.ReadJournal
  StrCpy $0 0
  ${If} $JournalKind != ""
    Push $JournalFolder
    Push $INSTDIR
    Call un.SameFile
    Pop $0
  ${EndIf}
  ${If} $JournalKind == "install"
    Push $JournalFolder
    Call un.RollBackRegistry
    Call un.TakeBackCutInstallElsewhere
    ${If} $0 = 0
      Call un.EndJournal
    ${EndIf}
  ${ElseIf} $JournalKind == "uninstall"
  ${AndIf} $0 = 0
    Call un.FinishCutUninstall
  ${EndIf}

  ; What is known of the install here (its marker, or the journal of a run
  ; cut off here), then the journal of this run, before its first change:
  ; an uninstall cut off from here on is finished by the next run of either.
  Push $INSTDIR
  Call un.ReadInstallFacts
  StrCpy $CreatedFolder $FactsCreated
  StrCpy $MadeFolders $FactsMade
  Push "uninstall"
  Push $INSTDIR
  Call un.WriteJournal
  ${If} ${Errors}
    !insertmacro UN_FAIL "The uninstall's journal $LOCALAPPDATA\${JOURNAL_NAME} could not be written (is the disk full, or is a folder in its place?). Nothing was removed."
  ${EndIf}
  !insertmacro CUT_POINT "un-journal"

  ; The program first: when it cannot go, everything stays, entry
  ; included, so that the uninstall can be run again. A file of that name
  ; that is not ours stays.
  !insertmacro IS_OUR_FILE "un." "$INSTDIR\${APP}.exe" "${APP}" $1
  ClearErrors
  ${If} $1 = 1
    ; Our launcher lives for milliseconds: a few seconds.
    Push "$INSTDIR\${APP}.exe"
    Push 25
    Call un.DeleteWaiting
  ${EndIf}
  ${If} ${Errors}
    Call un.EndJournal
    !insertmacro UN_FAIL "$INSTDIR\${APP}.exe could not be removed: it is in use (is VO4 Launcher still running?), or its folder may not be written. Close it, or make the folder writable, and uninstall again."
  ${EndIf}
  !insertmacro CUT_POINT "un-program"

  ; Then the registration, before the files it names go: cut off here, the
  ; entry still names an uninstaller that is there.
  Push $INSTDIR
  Call un.Unregister
  ; On the disk before the files it names go, where Windows can say so.
  System::Call 'advapi32::RegFlushKey(p 0x80000001) i .r0'
  !insertmacro CUT_POINT "un-registry"
  Call un.AwaitFirstUninstaller
  Push $INSTDIR
  Call un.RemoveOurFiles
  Call un.EndJournal
SectionEnd
