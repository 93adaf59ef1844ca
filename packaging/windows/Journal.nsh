; The journal of a run: written and flushed to the disk before the run's
; first change, removed after its last. A setup or uninstaller that finds
; one knows that a run was cut off (ended in Task Manager, a crash, a power
; loss), which kind, in which folder, and which folders that install made,
; and finishes or takes back that run before anything else. One file for
; the user, in the Local AppData folder: Wine's registry may lose what was
; not saved yet (RegFlushKey saves nothing there), a flushed file does not.
;
;   [Run]
;   Kind=install | uninstall
;   Folder=<the install's folder>
;   CreatedFolder=0 | 1
;   MadeFolders=<the outermost folder the install made>
;   Complete=1            ; last: a journal cut while written is none

!define JOURNAL_NAME "${APP}-setup.journal"

; The journal's path; "" when Windows names no Local AppData folder as a
; full path (then no run can keep a journal, and none goes ahead).
!macro JOURNAL_PATH UN
Function ${UN}JournalPath
  Push $0
  Push $1
  Push $2
  StrCpy $0 ""
  System::Call 'shell32::SHGetKnownFolderPath(g "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", i 0x4000, p 0, *p .r1) i .r2'
  ${If} $2 = 0
    System::Call '*$1(&w${NSIS_MAX_STRLEN} .r0)'
    System::Call 'ole32::CoTaskMemFree(p r1)'
  ${EndIf}
  StrCpy $1 $0 2 1
  StrCpy $2 $0 2
  ${If} $1 == ":\"
  ${OrIf} $2 == "\\"
    StrCpy $0 "$0\${JOURNAL_NAME}"
  ${Else}
    StrCpy $0 ""
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro JOURNAL_PATH ""
!insertmacro JOURNAL_PATH "un."

; Reads the journal into $JournalKind, $JournalFolder, $JournalCreated and
; $JournalMade; $JournalKind is "" when there is none, or one cut short.
!macro READ_JOURNAL UN
Function ${UN}ReadJournal
  Push $0
  StrCpy $JournalKind ""
  StrCpy $JournalFolder ""
  StrCpy $JournalCreated 0
  StrCpy $JournalMade ""
  Call ${UN}JournalPath
  Pop $0
  ${If} $0 != ""
  ${AndIf} ${FileExists} $0
    ReadINIStr $JournalKind $0 "Run" "Complete"
    ${If} $JournalKind == 1
      ReadINIStr $JournalKind $0 "Run" "Kind"
      ReadINIStr $JournalFolder $0 "Run" "Folder"
      ReadINIStr $JournalCreated $0 "Run" "CreatedFolder"
      ReadINIStr $JournalMade $0 "Run" "MadeFolders"
    ${Else}
      StrCpy $JournalKind ""
    ${EndIf}
    ${If} $JournalKind != "install"
    ${AndIf} $JournalKind != "uninstall"
      StrCpy $JournalKind ""
    ${EndIf}
    ${If} $JournalFolder == ""
      StrCpy $JournalKind ""
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $0
FunctionEnd
!macroend
!insertmacro READ_JOURNAL ""
!insertmacro READ_JOURNAL "un."

; Writes the journal of this run: KIND for FOLDER, with $CreatedFolder and
; $MadeFolders, flushed before it returns. Leaves the error flag set when it
; could not be written whole, read back as a later run would read it (no
; Local AppData folder, a folder in its place, a full disk): then the run
; stops before its first change.
!macro WRITE_JOURNAL UN
Function ${UN}WriteJournal
  Exch $1   ; FOLDER
  Exch
  Exch $0   ; KIND
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Call ${UN}JournalPath
  Pop $2
  ClearErrors
  StrCpy $4 0
  ${If} $2 != ""
  ${AndIfNot} ${FileExists} "$2\*.*"
    ; Written beside, read back as a later run would read it, then put in
    ; place at once: a write that fails (a full disk) leaves no file of its
    ; own, and no journal there before is cut short. $4: written so far.
    StrCpy $5 "$2.new"
    FileOpen $3 $5 w
    ${IfNot} ${Errors}
      FileWriteUTF16LE /BOM $3 "[Run]$\r$\nKind=$0$\r$\nFolder=$1$\r$\nCreatedFolder=$CreatedFolder$\r$\nMadeFolders=$MadeFolders$\r$\nComplete=1$\r$\n"
      System::Call 'kernel32::FlushFileBuffers(p r3) i .r4'
      FileClose $3
    ${EndIf}
    ClearErrors
    ${If} $4 <> 0
      ReadINIStr $3 $5 "Run" "Complete"
      ReadINIStr $6 $5 "Run" "Folder"
      ${If} $3 != 1
      ${OrIf} $6 != $1
        StrCpy $4 0
      ${EndIf}
    ${EndIf}
    ${If} $4 <> 0
      ; MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH
      System::Call 'kernel32::MoveFileExW(w r5, w r2, i 9) i .r4'
    ${EndIf}
    Delete $5
  ${EndIf}
  ClearErrors
  ${If} $4 == 0
    SetErrors
  ${EndIf}
  ; What a later reader would find.
  StrCpy $JournalKind $0
  StrCpy $JournalFolder $1
  StrCpy $JournalCreated $CreatedFolder
  StrCpy $JournalMade $MadeFolders
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd
!macroend
!insertmacro WRITE_JOURNAL ""
!insertmacro WRITE_JOURNAL "un."

; The run is over, whole or taken back.
!macro END_JOURNAL UN
Function ${UN}EndJournal
  Push $0
  Call ${UN}JournalPath
  Pop $0
  ${If} $0 != ""
    Delete $0
  ${EndIf}
  StrCpy $JournalKind ""
  Pop $0
FunctionEnd
!macroend
!insertmacro END_JOURNAL ""
!insertmacro END_JOURNAL "un."

; An uninstall cut off: what it had left is done now, for the folder its
; journal names (a setup, or another uninstall, finishes it first). What
; the journal names is a hint: files go only from a folder that our marker
; proves an install of ours (the marker goes last: while any of our files
; is left there, so is it) or that our entry names, never a copy of our
; program the player keeps elsewhere; otherwise only the empty folders the
; install made.
!macro FINISH_CUT_UNINSTALL UN
Function ${UN}FinishCutUninstall
  Push $0
  Push $1
  Push $JournalFolder
  Call ${UN}Unregister
  Push $JournalFolder
  Call ${UN}HoldsMarker
  Pop $0
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 = 0
  ${AndIf} $1 != ""
    Push $JournalFolder
    Push $1
    Call ${UN}SameFile
    Pop $0
  ${EndIf}
  ${If} $0 = 1
    Push $JournalFolder
    Call ${UN}RemoveOurFiles
  ${ElseIf} $JournalCreated = 1
    Push $JournalFolder
    Push $JournalMade
    Call ${UN}RemoveMadeFolders
  ${EndIf}
  ClearErrors
  Call ${UN}EndJournal
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro FINISH_CUT_UNINSTALL ""
!insertmacro FINISH_CUT_UNINSTALL "un."

; An install cut off in a folder this run does not work in ($INSTDIR): its
; own files there go, and the folders it made, when the folder holds
; nothing else and is no install our entry names; and when it has no
; marker, only while it holds a FILE.new of ours, as every fresh install
; cut before its marker went in leaves it (what the journal names is only
; a hint: the player's own copy of our program stays).
!macro TAKE_BACK_CUT_INSTALL_ELSEWHERE UN
Function ${UN}TakeBackCutInstallElsewhere
  Push $0
  Push $1
  ${If} $JournalKind == "install"
    Push $JournalFolder
    Push $INSTDIR
    Call ${UN}SameFile
    Pop $0
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 = 0
    ${AndIf} $1 != ""
      Push $JournalFolder
      Push $1
      Call ${UN}SameFile
      Pop $0
    ${EndIf}
    ${If} $0 = 0
      Push $JournalFolder
      Call ${UN}OurFilesOnly
      Pop $0
      ${If} $0 = 1
        Push $JournalFolder
        Call ${UN}HoldsMarker
        Pop $0
        ${If} $0 = 0
          Push $JournalFolder
          Call ${UN}HoldsNewFile
          Pop $0
        ${EndIf}
      ${EndIf}
      ${If} $0 = 1
        Push $JournalFolder
        Call ${UN}RemoveOurFiles
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro TAKE_BACK_CUT_INSTALL_ELSEWHERE ""
!insertmacro TAKE_BACK_CUT_INSTALL_ELSEWHERE "un."
