; The registry: copying a key whole, what is kept of another program's vo4
; key and giving it back, our names, and the rollback of a run.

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

; What our entry keeps of the vo4 key another program had: 2 a whole copy
; (PreviousVo4), 1 the first releases' values, 0 nothing, or a copy cut
; short. A copy of the releases before the mark has none, and is whole.
!macro WHAT_IS_KEPT UN
Function ${UN}WhatIsKept
  Push $0
  Push $1
  ClearErrors
  ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "${KEPT_MARK}"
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
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${KEPT_COMMAND}"
      WriteRegStr HKCU "${CLASS_KEY}\shell\open\command" "" $1
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${KEPT_NAME}"
      WriteRegStr HKCU "${CLASS_KEY}" "" $1
      ClearErrors
      ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${KEPT_ICON}"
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
  ReadRegStr $1 HKCU "${PROG_ID_KEY}\shell\open\command" ""
  Push $1
  Push $0
  Call ${UN}IsOurCommand
  Pop $2
  ${If} $2 = 1
    DeleteRegKey HKCU "${PROG_ID_KEY}"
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
!insertmacro REMOVE_NAMES ""
!insertmacro REMOVE_NAMES "un."

; OUR_KEYS, the keys an install writes whole, each with its number in the
; rollback, come from OurInstall.cmake; beside them one value,
; RegisteredApplications\${APP}.

; Copies KEY aside as number N of the rollback, with whether it was there.
!macro KEEP_FOR_ROLLBACK N KEY
  Push "${KEY}"
  Push "${ROLLBACK_KEY}\${N}"
  Call CopyKey
  Pop $0
  WriteRegDWORD HKCU "${ROLLBACK_KEY}" "had${N}" $0
!macroend

!macro ROLL_BACK N KEY
  ; vo4 only while it is still ours: another program may have taken it
  ; since the run was cut.
  !if "${KEY}" == "${CLASS_KEY}"
  ${If} $2 = 1
  !endif
  ReadRegDWORD $0 HKCU "${ROLLBACK_KEY}" "had${N}"
  ${If} $0 = 1
    Push "${ROLLBACK_KEY}\${N}"
    Push "${KEY}"
    Call ${OUR_UN}CopyKey
    Pop $0
  ${Else}
    DeleteRegKey HKCU "${KEY}"
  ${EndIf}
  !if "${KEY}" == "${CLASS_KEY}"
  ${EndIf}
  !endif
!macroend

; Keeps every key and value an install writes aside, so that a failure, or
; the next run after a cut, gives them back whole. Sets the error flag when
; the registry could not be written.
Function KeepRegistry
  Push $0
  Push $1
  Push $2
  DeleteRegKey HKCU "${ROLLBACK_KEY}"
  ClearErrors
  !insertmacro OUR_KEYS KEEP_FOR_ROLLBACK
  ; A copy that failed would read as a key that was not there, and its
  ; rollback would delete it.
  StrCpy $2 1
  ${If} ${Errors}
    StrCpy $2 0
  ${EndIf}
  ReadRegStr $1 HKCU "${REGISTERED_KEY}" "${APP}"
  ${If} ${Errors}
    WriteRegDWORD HKCU "${ROLLBACK_KEY}" "registered" 0
  ${Else}
    WriteRegDWORD HKCU "${ROLLBACK_KEY}" "registered" 1
    WriteRegStr HKCU "${ROLLBACK_KEY}" "registeredValue" $1
  ${EndIf}
  ${If} ${Errors}
    StrCpy $2 0
  ${EndIf}
  ; Last, and only when whole: no other rollback is ever used.
  ${If} $2 = 1
    WriteRegDWORD HKCU "${ROLLBACK_KEY}" "complete" 1
  ${Else}
    SetErrors
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Gives back what KeepRegistry kept for the run in FOLDER, when it kept it
; whole, and drops it.
!macro ROLL_BACK_REGISTRY UN
Function ${UN}RollBackRegistry
  Exch $3   ; the run's folder
  Push $0
  Push $1
  Push $2
  ClearErrors
  ReadRegDWORD $0 HKCU "${ROLLBACK_KEY}" "complete"
  ${If} $0 = 1
    ; Ours: the run's program, or the one the entry named before the run.
    ReadRegStr $1 HKCU "${CLASS_KEY}\shell\open\command" ""
    Push $1
    Push $3
    Call ${UN}IsOurCommand
    Pop $2
    ReadRegStr $0 HKCU "${ROLLBACK_KEY}\2" "InstallLocation"
    ${If} $2 = 0
    ${AndIf} $0 != ""
      Push $1
      Push $0
      Call ${UN}IsOurCommand
      Pop $2
    ${EndIf}
    !define /redef OUR_UN "${UN}"
    !insertmacro OUR_KEYS ROLL_BACK
    ReadRegDWORD $0 HKCU "${ROLLBACK_KEY}" "registered"
    ReadRegStr $1 HKCU "${ROLLBACK_KEY}" "registeredValue"
    ${If} $0 = 1
      WriteRegStr HKCU "${REGISTERED_KEY}" "${APP}" $1
    ${Else}
      DeleteRegValue HKCU "${REGISTERED_KEY}" "${APP}"
      DeleteRegKey /ifempty HKCU "${REGISTERED_KEY}"
    ${EndIf}
  ${EndIf}
  DeleteRegKey HKCU "${ROLLBACK_KEY}"
  ClearErrors
  Pop $2
  Pop $1
  Pop $0
  Pop $3
FunctionEnd
!macroend
!insertmacro ROLL_BACK_REGISTRY ""
!insertmacro ROLL_BACK_REGISTRY "un."

; A take-over step that failed ends it, the error flag still set (IfErrors
; clears it).
!macro TAKE_OVER_ENDS_ON_ERRORS
  IfErrors 0 +3
  SetErrors
  Goto taken_over
!macroend

; One step of OUR_TAKE_OVER (OurInstall.cmake), the steps /check's repair
; takes too; a mark or a copy that fails ends it with the error flag set.
!macro TAKE_OVER_STEP KIND NAME KEPT_AS NUMBER
  !if "${KIND}" == "mark"
    ClearErrors
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "${KEPT_MARK}" ${NUMBER}
    !insertmacro TAKE_OVER_ENDS_ON_ERRORS
  !else if "${KIND}" == "cut"
    !insertmacro CUT_POINT "${NAME}"
  !else if "${KIND}" == "drop-value"
    DeleteRegValue HKCU "${UNINSTALL_KEY}" "${NAME}"
    ClearErrors
  !else if "${KIND}" == "drop-key"
    DeleteRegKey HKCU "${NAME}"
    ClearErrors
  !else if "${KIND}" == "keep"
    ClearErrors
    Push "${NAME}"
    Push "${KEPT_AS}"
    Call CopyKey
    Pop $2
    !insertmacro TAKE_OVER_ENDS_ON_ERRORS
    ${If} $2 = 0
      ; No key: nothing kept, and no mark says otherwise.
      DeleteRegValue HKCU "${UNINSTALL_KEY}" "${KEPT_MARK}"
      ClearErrors
      Goto taken_over
    ${EndIf}
  !else
    !error "OurInstall.cmake: a take-over step of no known kind: ${KIND}"
  !endif
!macroend

; Takes vo4:// over for FOLDER's program, keeping what holds it now to give
; back (OUR_TAKE_OVER): another program's key, whole, in place of whatever
; was kept before; no key, nothing kept. Ours (FOLDER's program or
; EARLIER's) keeps what is kept. Sets the error flag when the key could not
; be kept.
Function TakeOverVo4
  Exch $1   ; EARLIER, the folder our entry named
  Exch
  Exch $0   ; FOLDER
  Push $2
  Push $3
  ReadRegStr $2 HKCU "${CLASS_KEY}\shell\open\command" ""
  Push $2
  Push $0
  Call IsOurCommand
  Pop $3
  ${If} $3 = 0
  ${AndIf} $1 != ""
    Push $2
    Push $1
    Call IsOurCommand
    Pop $3
  ${EndIf}
  ClearErrors
  ${If} $3 = 0
    !insertmacro OUR_TAKE_OVER TAKE_OVER_STEP
  ${EndIf}
  taken_over:
  Pop $3
  Pop $2
  Pop $0
  Pop $1
FunctionEnd

; Takes away the registration of the install in FOLDER, only while our
; entry names FOLDER or a folder that is gone, or there is no entry: vo4://
; and our names while they name its program (or that of the folder our
; entry names, as it wrote them), the Start-menu entry, a rollback a cut
; run left, and our entry. A live install elsewhere stays as it is.
!macro UNREGISTER UN
Function ${UN}Unregister
  Exch $0
  Push $1
  Push $2
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCpy $2 1
  ${If} $1 != ""
    Push $1
    Push $0
    Call ${UN}SameFile
    Pop $2
    ${If} $2 = 0
    ${AndIfNot} ${FileExists} "$1\*.*"
      StrCpy $2 1
    ${EndIf}
  ${EndIf}
  ${If} $2 = 1
    ${If} $1 != ""
      Push $1
      Call ${UN}GiveBackVo4
      Push $1
      Call ${UN}RemoveNames
    ${EndIf}
    Push $0
    Call ${UN}GiveBackVo4
    Push $0
    Call ${UN}RemoveNames
    Delete "$SMPROGRAMS\${CHECK_SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${ROLLBACK_KEY}"
    ClearErrors
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro UNREGISTER ""
!insertmacro UNREGISTER "un."
