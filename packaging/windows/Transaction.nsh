; The run as a transaction: failing with the reason, one at a time, and
; swapping each file in or back.

; The ways a run fails, one a phase, each with its reason in a box (answered
; by itself under /S) and status 2: before any change (FAIL_AT_START), while
; installing (FAIL, taken back by .onInstFailed), while uninstalling
; (UN_FAIL, before anything is removed).
!macro FAIL_AT_START TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Quit
!macroend

; The one text for a folder that is refused, with the reason CheckWritten
; or CheckFolder left in $R9.
!macro REFUSED_FOLDER_TEXT VAR FOLDER
  StrCpy ${VAR} "Cannot install into ${FOLDER}: $R9"
!macroend

!macro UN_FAIL TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_FAILED}
  Abort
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
    !insertmacro FAIL_AT_START "Another ${PRODUCT} setup or uninstall is running. Let it finish, then try again."
  ${EndIf}
!macroend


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

; One of our files (OUR_FILES): the old one moved aside (FILE.old), the new
; one (FILE.new) put in its place; $Swap<N> says how far it got. A file that
; is held is waited for a few seconds: a launcher that is just ending.
!macro SWAP_IN N NAME IDENTITY SOURCE
  ${If} ${FileExists} "$INSTDIR\${NAME}"
    StrCpy $0 0
    ${Do}
      Delete "$INSTDIR\${NAME}.old"
      ClearErrors
      Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}.old"
      ${IfNot} ${Errors}
        StrCpy $Swap${N} 1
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
  StrCpy $Swap${N} 2
!macroend

!macro SWAP_BACK N NAME IDENTITY SOURCE
  ${If} $Swap${N} = 2
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
  ${If} $Swap${N} >= 1
    Rename "$INSTDIR\${NAME}.old" "$INSTDIR\${NAME}"
  ${EndIf}
  Delete "$INSTDIR\${NAME}.new"
!macroend

!macro SWAP_NOT_STARTED N NAME IDENTITY SOURCE
  StrCpy $Swap${N} 0
!macroend

; Once the run can no longer fail: what was moved aside goes.
!macro SWAPPED N NAME IDENTITY SOURCE
  Delete "$INSTDIR\${NAME}.old"
!macroend

; A test build's way to cut a run off at a named step, as a kill does:
; built with -DCUT_POINTS, the run ends there at once (nothing taken back,
; its journal left) when VO4_SETUP_CUT names the step. The product has none.
!macro CUT_POINT NAME
  !ifdef CUT_POINTS
    ReadEnvStr $R7 VO4_SETUP_CUT
    ${If} $R7 == "${NAME}"
      System::Call 'kernel32::ExitProcess(i 99)'
    ${EndIf}
  !endif
!macroend
