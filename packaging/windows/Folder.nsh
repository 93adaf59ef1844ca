; The folder: whether one may be installed into, removing what we made,
; deleting a file that may be held, the size of our files.

; Deletes FILE, waiting up to TRIES times 200 ms for a program that holds
; it. Leaves the error flag set when it is still there and not going: gone,
; or marked to go, is what counts, not what NSIS's Delete says (in a folder
; that may not be written, it says nothing). A file another program holds
; with delete shared is marked and goes when that program lets go of it.
!macro DELETE_WAITING UN
Function ${UN}DeleteWaiting
  Exch $2   ; TRIES
  Exch
  Exch $0   ; FILE
  Push $1
  Push $3
  StrCpy $1 0
  ${Do}
    ClearErrors
    ${IfNot} ${FileExists} $0
      ${ExitDo}
    ${EndIf}
    System::Call 'kernel32::DeleteFileW(w r0) i .r3'
    ClearErrors
    ${If} $3 <> 0
    ${OrIfNot} ${FileExists} $0
      ${ExitDo}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= $2
      SetErrors
      ${ExitDo}
    ${EndIf}
    Sleep 200
  ${Loop}
  Pop $3
  Pop $1
  Pop $0
  Pop $2
FunctionEnd
!macroend
!insertmacro DELETE_WAITING "un."

; 1 when a folder is one Windows knows as the system's or the user's (every
; folder its known-folder manager lists, and %WINDIR%), by what the file
; system says; such a folder is never one we made, whatever is recorded.
!macro IS_KNOWN_FOLDER UN
Function ${UN}IsKnownFolder
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $7 0
  Push $0
  Call ${UN}FileId
  Pop $6
  ${If} $6 != ""
    System::Call 'kernel32::GetWindowsDirectoryW(w .r1, i ${NSIS_MAX_STRLEN}) i .r2'
    ${If} $2 > 0
      Push $1
      Call ${UN}FileId
      Pop $1
      ${If} $1 == $6
        StrCpy $7 1
      ${EndIf}
    ${EndIf}
    System::Call 'ole32::CoInitialize(p 0) i .r2'
    ; CLSID_KnownFolderManager, IID_IKnownFolderManager.
    System::Call 'ole32::CoCreateInstance(g "{4df0c730-df9d-4ae3-9153-aa6b82e9795a}", p 0, i 1, g "{8BE2D872-86AA-4d47-B776-32CCA40C7018}", *p .r1) i .r2'
    ${If} $2 = 0
      ; GetFolderIds: an array of GUIDs and their count.
      System::Call '$1->5(*p .r3, *i .r4) i .r2'
      ${If} $2 = 0
        StrCpy $5 0
        ${DoWhile} $5 < $4
          ${If} $7 = 1
            ${ExitDo}
          ${EndIf}
          IntOp $2 $5 * 16
          IntPtrOp $2 $3 + $2
          ; KF_FLAG_DONT_VERIFY: a folder that is not there is simply not it.
          System::Call 'shell32::SHGetKnownFolderPath(p r2, i 0x4000, p 0, *p .r8) i .r2'
          ${If} $2 = 0
            System::Call '*$8(&w${NSIS_MAX_STRLEN} .r2)'
            System::Call 'ole32::CoTaskMemFree(p r8)'
            Push $2
            Call ${UN}FileId
            Pop $2
            ${If} $2 == $6
              StrCpy $7 1
            ${EndIf}
          ${EndIf}
          IntOp $5 $5 + 1
        ${Loop}
        System::Call 'ole32::CoTaskMemFree(p r3)'
      ${EndIf}
      System::Call '$1->2()'
    ${EndIf}
  ${EndIf}
  StrCpy $0 $7
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro IS_KNOWN_FOLDER ""
!insertmacro IS_KNOWN_FOLDER "un."

; Removes FOLDER and then each parent up to TOP, each only while empty and
; never a drive root or a known folder (IsKnownFolder); TOP is compared by what the file system says.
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
    Call ${UN}IsKnownFolder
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

; The folder /D= gives, as written, or "": NSIS would drop characters it
; does not like, put its default in place of a folder it refuses, or cut one
; longer than its strings. A folder quoted whole, or the whole option quoted,
; is taken as meant. One longer than any folder may be fails the run here.
; Given, it comes back after an "=" (so that "/D=" alone is seen as given).
Function RequestedFolder
  Push $3
  Push $0
  Push $1
  Push $2
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $3 ""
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
    StrCpy $3 "=$3"
  ${EndIf}
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $2
  Pop $1
  Pop $0
  Exch $3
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
