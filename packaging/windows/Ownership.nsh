; What is ours: the one list of our files, our command, our marker, our
; files by their version resources, a folder that holds our install, and
; the facts an install keeps of itself.

; OUR_FILES, the one list of our files, in the order they are swapped in
; (the marker last), and OUR_COMMAND, the one text of our vo4 command, come
; from OurInstall.cmake. Each file has its number and what says it is ours:
; the version resource's InternalName, or for the marker its own check.
; While a run swaps it in, each also exists as FILE.new and FILE.old.

; The marker proves itself: its last line is the SHA-256 of every byte
; before it (so its size too is fixed by what it holds), and it names the
; identity of the folder it was written for (FileId). Nothing else records
; it: the install's entry goes before the files, and a run may be cut
; between any two steps. A marker copied into another folder, written by
; hand or changed proves nothing.
!define MARKER_CHECK "Check"
; "Check=", 64 hex digits and CR LF, in UTF-16.
!define MARKER_CHECK_BYTES 144
!define MARKER_MAX_BYTES 4096

; The SHA-256 of LENGTH bytes at ADDRESS, in hex; "" when Windows has none.
!macro SHA256_OF UN
Function ${UN}Sha256Of
  Exch $1   ; LENGTH
  Exch
  Exch $0   ; ADDRESS
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $6 ""
  ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256; HP_HASHVAL.
  System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i .r4'
  ${If} $4 <> 0
    System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r3) i .r4'
    ${If} $4 <> 0
      System::Call 'advapi32::CryptHashData(p r3, p r0, i r1, i 0) i .r4'
      ${If} $4 <> 0
        System::Alloc 32
        Pop $5
        System::Call 'advapi32::CryptGetHashParam(p r3, i 2, p r5, *i 32, i 0) i .r4'
        ${If} $4 <> 0
          StrCpy $1 0
          ${Do}
            IntPtrOp $0 $5 + $1
            System::Call '*$0(&i1 .r4)'
            IntOp $4 $4 & 0xFF
            IntFmt $4 "%02x" $4
            StrCpy $6 "$6$4"
            IntOp $1 $1 + 1
          ${LoopUntil} $1 >= 32
        ${EndIf}
        System::Free $5
      ${EndIf}
      System::Call 'advapi32::CryptDestroyHash(p r3)'
    ${EndIf}
    System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
  ${EndIf}
  StrCpy $0 $6
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro SHA256_OF ""
!insertmacro SHA256_OF "un."

; The SHA-256 of a marker FILE's bytes before its check line, in hex; ""
; when it cannot be read or is no marker's size.
!macro MARKER_DIGEST UN
Function ${UN}MarkerDigest
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 ""
  ; GENERIC_READ, any sharing, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) i .r1'
  ${If} $1 <> -1
    System::Call 'kernel32::GetFileSize(i r1, p 0) i .r2'
    ${If} $2 > ${MARKER_CHECK_BYTES}
    ${AndIf} $2 <= ${MARKER_MAX_BYTES}
      System::Alloc ${MARKER_MAX_BYTES}
      Pop $0
      System::Call 'kernel32::ReadFile(i r1, p r0, i r2, *i .r3, p 0) i .r4'
      ${If} $4 <> 0
      ${AndIf} $3 = $2
        IntOp $2 $2 - ${MARKER_CHECK_BYTES}
        Push $0
        Push $2
        Call ${UN}Sha256Of
        Pop $4
      ${Else}
        StrCpy $4 ""
      ${EndIf}
      System::Free $0
    ${EndIf}
    System::Call 'kernel32::CloseHandle(i r1)'
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro MARKER_DIGEST ""
!insertmacro MARKER_DIGEST "un."

; TEXT as a marker holds it, with its check line after it.
Function MarkerText
  Exch $0
  Push $1
  Push $2
  Push $3
  ; The bytes as written: UTF-16, after its byte-order mark.
  StrLen $1 $0
  IntOp $2 $1 * 2
  IntOp $2 $2 + 2
  ; Room for a terminating NUL, which is not hashed.
  IntOp $1 $1 + 1
  IntOp $3 $2 + 2
  System::Alloc $3
  Pop $3
  System::Call '*$3(&i2 0xFEFF, &w$1 r0)'
  Push $3
  Push $2
  Call Sha256Of
  Pop $1
  System::Free $3
  StrCpy $0 "$0${MARKER_CHECK}=$1$\r$\n"
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; 1 when FILE (a marker, or its .new or .old) is one our setup wrote for
; FOLDER, by its check and the folder's identity; else 0.
!macro IS_OUR_MARKER UN
Function ${UN}IsOurMarker
  Exch $1   ; FOLDER
  Exch
  Exch $0   ; FILE
  Push $2
  Push $3
  Push $4
  StrCpy $3 0
  Push $0
  Call ${UN}MarkerDigest
  Pop $2
  ClearErrors
  ReadINIStr $4 $0 "${APP}" "${MARKER_CHECK}"
  ${If} $2 != ""
  ${AndIf} $4 == $2
    ; The check covers every line before it, so these are as written.
    ReadINIStr $4 $0 "${APP}" "Version"
    ReadINIStr $2 $0 "${APP}" "Folder"
    Push $1
    Call ${UN}FileId
    Pop $1
    ${If} $4 != ""
    ${AndIf} $1 != ""
    ${AndIf} $1 == $2
      StrCpy $3 1
    ${EndIf}
  ${EndIf}
  ClearErrors
  StrCpy $0 $3
  Pop $4
  Pop $3
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro IS_OUR_MARKER ""
!insertmacro IS_OUR_MARKER "un."

; 1 when a folder holds our install by its marker, else 0.
!macro HOLDS_MARKER UN
Function ${UN}HoldsMarker
  Exch $0
  Push "$0\${MARKER}"
  Push $0
  Call ${UN}IsOurMarker
  Pop $0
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

; VAR set to 1 when the file PATH is ours as IDENTITY (OUR_FILES) says: by
; its version resource, or for the marker by its own check for the folder
; it is in (IsOurMarker); else 0. A journal or a name alone never makes a
; file ours.
!macro IS_OUR_FILE UN PATH IDENTITY VAR
  !if "${IDENTITY}" == "marker"
    Push "${PATH}"
    ${GetParent} "${PATH}" ${VAR}
    Push ${VAR}
    Call ${UN}IsOurMarker
    Pop ${VAR}
  !else
    Push "${PATH}"
    Call ${UN}InternalName
    Pop ${VAR}
    ${If} ${VAR} == "${IDENTITY}"
      StrCpy ${VAR} 1
    ${Else}
      StrCpy ${VAR} 0
    ${EndIf}
  !endif
!macroend

; The file NAME stands for, as the launcher's FindWindowsFile finds it: a
; name without a path on the search path, any other as it stands; a folder
; is none. "" when there is none.
!macro FIND_WINDOWS_FILE UN
Function ${UN}FindWindowsFile
  Exch $0
  Push $1
  Push $2
  StrCpy $1 0
  ${Do}
    StrCpy $2 $0 1 $1
    ${If} $2 == ""
      ${ExitDo}
    ${EndIf}
    ${If} $2 == "\"
    ${OrIf} $2 == "/"
    ${OrIf} $2 == ":"
      StrCpy $1 -1
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  ${If} $1 <> -1
    System::Call 'kernel32::SearchPathW(p 0, w r0, p 0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i .r2'
    StrCpy $0 ""
    ${If} $2 > 0
    ${AndIf} $2 < ${NSIS_MAX_STRLEN}
      StrCpy $0 $1
    ${EndIf}
  ${EndIf}
  ${If} $0 != ""
    System::Call 'kernel32::GetFileAttributesW(w r0) i .r2'
    IntOp $1 $2 & 0x10
    ${If} $2 = -1
    ${OrIf} $1 <> 0
      StrCpy $0 ""
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FIND_WINDOWS_FILE ""
!insertmacro FIND_WINDOWS_FILE "un."

; The file one candidate name of a command stands for: without an
; extension, with ".exe" first, then as it stands. "" when none.
!macro FIND_PROGRAM_NAME UN
Function ${UN}FindProgramName
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""
  ${If} $0 != ""
    ; An extension is a dot in the file's own part of the name.
    StrLen $1 $0
    StrCpy $2 0
    ${Do}
      IntOp $1 $1 - 1
      ${If} $1 < 0
        ${ExitDo}
      ${EndIf}
      StrCpy $3 $0 1 $1
      ${If} $3 == "\"
      ${OrIf} $3 == "/"
      ${OrIf} $3 == ":"
        ${ExitDo}
      ${EndIf}
      ${If} $3 == "."
        StrCpy $2 1
        ${ExitDo}
      ${EndIf}
    ${Loop}
    StrCpy $3 ""
    ${If} $2 = 0
      Push "$0.exe"
      Call ${UN}FindWindowsFile
      Pop $3
    ${EndIf}
    ${If} $3 == ""
      Push $0
      Call ${UN}FindWindowsFile
      Pop $3
    ${EndIf}
  ${EndIf}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FIND_PROGRAM_NAME ""
!insertmacro FIND_PROGRAM_NAME "un."

; The program a stored command starts, as CreateProcessW picks it, by the
; launcher's own rule (ResolveStoredCommand, StoredCommand.h): a quoted name
; as it stands; unquoted, the whole text when it names a file, else each
; blank in turn, shortest first. "" when none is there.
!macro COMMAND_PROGRAM UN
Function ${UN}CommandProgram
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 ""
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    ; The program is up to the closing quote.
    StrCpy $2 0
    ${Do}
      StrCpy $1 $0 1 $2
      ${If} $1 == '"'
      ${OrIf} $1 == ""
        ${ExitDo}
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
    StrCpy $0 $0 $2
    Push $0
    Call ${UN}FindProgramName
    Pop $3
  ${Else}
    Push $0
    Call ${UN}FindProgramName
    Pop $3
    StrCpy $2 0
    ${DoWhile} $3 == ""
      StrCpy $1 $0 1 $2
      ${If} $1 == ""
        ${ExitDo}
      ${EndIf}
      ${If} $1 == " "
      ${OrIf} $1 == "$\t"
        StrCpy $1 $0 $2
        Push $1
        Call ${UN}FindProgramName
        Pop $3
      ${EndIf}
      IntOp $2 $2 + 1
    ${Loop}
  ${EndIf}
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro COMMAND_PROGRAM ""
!insertmacro COMMAND_PROGRAM "un."

; 1 when a vo4-style command starts FOLDER's program: our text for it (the
; uninstall asks once the program is gone), or a command whose program, as
; the launcher's /check finds it (CommandProgram), is that very file.
!macro IS_OUR_COMMAND UN
Function ${UN}IsOurCommand
  Exch $1   ; FOLDER
  Exch
  Exch $0   ; COMMAND
  Push $2
  !insertmacro OUR_COMMAND $2 $1
  ${If} $0 == $2
    StrCpy $0 1
  ${Else}
    Push $0
    Call ${UN}CommandProgram
    Pop $0
    StrCpy $2 0
    ${If} $0 != ""
      Push $0
      Push "$1\${APP}.exe"
      Call ${UN}SameFile
      Pop $2
    ${EndIf}
    StrCpy $0 $2
  ${EndIf}
  Pop $2
  Exch $0
  Exch
  Pop $1
FunctionEnd
!macroend
!insertmacro IS_OUR_COMMAND ""
!insertmacro IS_OUR_COMMAND "un."

; 1 when a folder holds nothing but files of ours (or nothing at all), as a
; run cut off before its marker went in leaves it: each one of OUR_FILES, as
; itself, .new or .old, and ours by what it says of itself.
!macro OUR_FILE_HERE N NAME IDENTITY SOURCE
  ${If} $2 == "${NAME}"
  ${OrIf} $2 == "${NAME}.new"
  ${OrIf} $2 == "${NAME}.old"
    !insertmacro IS_OUR_FILE "${OUR_UN}" "$0\$2" "${IDENTITY}" $4
  ${EndIf}
!macroend
!macro OUR_FILES_ONLY UN
Function ${UN}OurFilesOnly
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  ; A folder that is not there holds nothing of ours.
  StrCpy $3 0
  ${If} ${FileExists} "$0\*.*"
    StrCpy $3 1
  ${EndIf}
  !define /redef OUR_UN "${UN}"
  FindFirst $1 $2 "$0\*.*"
  ${DoWhile} $2 != ""
    ${If} $2 != "."
    ${AndIf} $2 != ".."
      StrCpy $4 ""
      !insertmacro OUR_FILES OUR_FILE_HERE
      ${If} $4 != 1
        StrCpy $3 0
        ${ExitDo}
      ${EndIf}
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
!macroend
!insertmacro OUR_FILES_ONLY ""
!insertmacro OUR_FILES_ONLY "un."

; 1 when a folder holds one of OUR_FILES as FILE.new, as every fresh
; install cut off before its marker went in leaves it: each FILE.new is
; written before the first one is swapped in, the marker's last.
!macro NEW_FILE_HERE N NAME IDENTITY SOURCE
  ${If} ${FileExists} "$0\${NAME}.new"
    StrCpy $1 1
  ${EndIf}
!macroend
!macro HOLDS_NEW_FILE UN
Function ${UN}HoldsNewFile
  Exch $0
  Push $1
  StrCpy $1 0
  !insertmacro OUR_FILES NEW_FILE_HERE
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro HOLDS_NEW_FILE ""
!insertmacro HOLDS_NEW_FILE "un."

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

; What is known of the install in FOLDER, into $FactsCreated (1 when it made
; its folder) and $FactsMade (the outermost folder it made): its marker's
; word; else the journal's, when a run was cut off there before its marker
; went in; else the first releases' rule (they always made their folder),
; or nothing made.
!macro READ_INSTALL_FACTS UN
Function ${UN}ReadInstallFacts
  Exch $0
  Push $1
  StrCpy $FactsCreated 0
  StrCpy $FactsMade ""
  Push $0
  Call ${UN}HoldsMarker
  Pop $1
  ${If} $1 = 1
    ReadINIStr $FactsCreated "$0\${MARKER}" "${APP}" "CreatedFolder"
    ReadINIStr $FactsMade "$0\${MARKER}" "${APP}" "MadeFolders"
  ${Else}
    StrCpy $1 0
    ${If} $JournalKind != ""
      Push $0
      Push $JournalFolder
      Call ${UN}SameFile
      Pop $1
    ${EndIf}
    ${If} $1 = 1
      StrCpy $FactsCreated $JournalCreated
      StrCpy $FactsMade $JournalMade
    ${ElseIf} ${FileExists} "$0\${APP}.exe"
      ; Their uninstaller by its version resource, not by its name.
      Push "$0\${OLD_UNINSTALLER}"
      Call ${UN}IsOurSetupFile
      Pop $FactsCreated
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro READ_INSTALL_FACTS ""
!insertmacro READ_INSTALL_FACTS "un."

; Deletes our files from FOLDER: each of OUR_FILES with its .new and .old
; that is ours by what it says of itself (IS_OUR_FILE), the first releases'
; uninstaller when it is that file, then our uninstaller, last of the files
; that run (cut off before, what is left has an uninstaller to run); and,
; once neither it nor the program is left, the marker and the folders the
; install made. Nothing else of the folder is touched. An uninstaller run in
; place cannot delete itself: then the marker stays with it, so that a
; later run still knows the folder is ours and what it made.
; Reads the facts first (READ_INSTALL_FACTS).
!macro DELETE_IF_OURS UN PATH IDENTITY
  !insertmacro IS_OUR_FILE "${UN}" "${PATH}" "${IDENTITY}" $1
  ${If} $1 = 1
    Delete "${PATH}"
  ${EndIf}
!macroend
!macro DELETE_OUR_FILE N NAME IDENTITY SOURCE
  !if "${SOURCE}" != "marker"
  !if "${SOURCE}" != "uninstaller"
    !insertmacro DELETE_IF_OURS "${OUR_UN}" "$0\${NAME}" "${IDENTITY}"
  !endif
  !endif
  !insertmacro DELETE_IF_OURS "${OUR_UN}" "$0\${NAME}.new" "${IDENTITY}"
  !insertmacro DELETE_IF_OURS "${OUR_UN}" "$0\${NAME}.old" "${IDENTITY}"
!macroend
!macro DELETE_OUR_UNINSTALLER N NAME IDENTITY SOURCE
  !if "${SOURCE}" == "uninstaller"
    !insertmacro DELETE_IF_OURS "${OUR_UN}" "$0\${NAME}" "${IDENTITY}"
  !endif
!macroend
!macro REMOVE_OUR_FILES UN
Function ${UN}RemoveOurFiles
  Exch $0
  Push $1
  Push $0
  Call ${UN}ReadInstallFacts
  ; Out of the folder, so that it can go.
  SetOutPath $TEMP
  !define /redef OUR_UN "${UN}"
  !insertmacro OUR_FILES DELETE_OUR_FILE
  Push "$0\${OLD_UNINSTALLER}"
  Call ${UN}IsOurSetupFile
  Pop $1
  ${If} $1 = 1
    Delete "$0\${OLD_UNINSTALLER}"
  ${EndIf}
  !insertmacro CUT_POINT "un-files"
  !insertmacro OUR_FILES DELETE_OUR_UNINSTALLER
  ${IfNot} ${FileExists} "$0\${UNINSTALLER}"
  ${AndIfNot} ${FileExists} "$0\${APP}.exe"
    !insertmacro DELETE_IF_OURS "${UN}" "$0\${MARKER}" "marker"
    ${If} $FactsCreated = 1
      Push $0
      Push $FactsMade
      Call ${UN}RemoveMadeFolders
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro REMOVE_OUR_FILES ""
!insertmacro REMOVE_OUR_FILES "un."
