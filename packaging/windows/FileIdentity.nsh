; Which file or folder a path names, by what the file system says of it:
; identity, the normal form of a folder, a drive root.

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
