; The players' installer: puts the launcher in the current user's programs
; folder, without administrator rights, with a Start-menu shortcut, an
; optional desktop shortcut and an uninstaller listed in the user's installed
; apps. scripts/windows-package builds it with makensis and these defines:
;   STAGE         folder holding the files to install (zupatcher.exe,
;                 THIRD_PARTY_NOTICES.md, licenses\)
;   FILE_LIST     .nsh listing those files (ZU_PAYLOAD_FILES and
;                 ZU_PAYLOAD_FOLDERS), written by the same script
;   ART           folder holding icon.ico (the launcher's icon), header.bmp
;                 (150 x 57) and side.bmp (164 x 314), made from the launcher's
;                 art by the same script
;   OUTFILE       the installer to write
;   VERSION       the project version (x.y.z)
;   PRODUCT_NAME  the server's display name (installer title, default folder,
;                 shortcuts, publisher)
;   SERVER_ID     the server's folder name (key of the uninstall entry)
;   SIGN_COMMAND  (optional) a command that signs the file it is given in
;                 place (packaging/windows/sign_in_place.sh): the uninstaller
;                 before it is packed, then the installer; a failure fails
;                 the build
;
; The launcher treats the folder it runs from as the game folder and downloads
; the client there, and players install it into a folder that already holds a
; client. So the installer never takes over a file it did not put there: a
; file of the same name as one it installs, not recorded in its install log,
; is replaced only when the player agrees (a silent install stops instead,
; writing nothing). Every file it writes is recorded in the install log
; (INSTALL_LOG, relative paths, one a line); the uninstaller removes exactly
; those (and the launcher's own self-update leftovers) and removes a folder
; only when it is empty: the client and the launcher's state under
; %LOCALAPPDATA%\SERVER_ID are the player's.

!ifndef STAGE | FILE_LIST | ART | OUTFILE | VERSION | PRODUCT_NAME | SERVER_ID
  !error "STAGE, FILE_LIST, ART, OUTFILE, VERSION, PRODUCT_NAME and SERVER_ID must be given with /D"
!endif

!ifdef SIGN_COMMAND
  !uninstfinalize '${SIGN_COMMAND} "%1"' = 0
  !finalize '${SIGN_COMMAND} "%1"' = 0
!endif

Unicode true
; The launcher is a 64-bit program: the installer is too, so it runs where the
; launcher runs and sees the same registry and folders.
Target amd64-unicode
ManifestSupportedOS all
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${SERVER_ID}"
!define UNINSTALLER "uninstall.exe"
!define LAUNCHER "zupatcher.exe"
!define SHORTCUT_NAME "${PRODUCT_NAME}.lnk"
!define INSTALL_LOG "zupatcher-install.log"
; Exit code of a silent install that refuses the folder.
!define EXIT_FOREIGN_FILES 3

Name "${PRODUCT_NAME}"
OutFile "${OUTFILE}"
; The per-user programs folder, or where the player installed it last time.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT_NAME}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT_NAME} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "${PRODUCT_NAME} setup"
VIAddVersionKey /LANG=0 "CompanyName" "${PRODUCT_NAME}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${PRODUCT_NAME}"

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh
!include "${FILE_LIST}"

; The language chosen at install, kept in the uninstall entry (removed with
; it) so the uninstaller speaks the same language.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"

!define MUI_ABORTWARNING
; The launcher's icon on both programs; the game's art in the header and on
; the welcome and finish pages.
!define MUI_ICON "${ART}\icon.ico"
!define MUI_UNICON "${ART}\icon.ico"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${ART}\header.bmp"
!define MUI_HEADERIMAGE_UNBITMAP "${ART}\header.bmp"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${ART}\side.bmp"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${ART}\side.bmp"
!define MUI_FINISHPAGE_RUN "$INSTDIR\${LAUNCHER}"
!define MUI_FINISHPAGE_RUN_TEXT "$(ZU_RUN_LAUNCHER)"
; The names stay short enough for the list; the description box says more.
!define MUI_COMPONENTSPAGE_SMALLDESC

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE ZuDirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Spanish first: it is the launcher's language and the default.
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "English"

LangString ZU_SECTION_LAUNCHER ${LANG_SPANISH} "Launcher"
LangString ZU_SECTION_LAUNCHER ${LANG_ENGLISH} "Launcher"
LangString ZU_SECTION_DESKTOP ${LANG_SPANISH} "Icono en el escritorio"
LangString ZU_SECTION_DESKTOP ${LANG_ENGLISH} "Desktop shortcut"
LangString ZU_DESC_LAUNCHER ${LANG_SPANISH} "El launcher de ${PRODUCT_NAME}, con su acceso directo en el menú Inicio."
LangString ZU_DESC_LAUNCHER ${LANG_ENGLISH} "The ${PRODUCT_NAME} launcher, with its Start menu shortcut."
LangString ZU_DESC_DESKTOP ${LANG_SPANISH} "Un acceso directo al launcher en el escritorio."
LangString ZU_DESC_DESKTOP ${LANG_ENGLISH} "A shortcut to the launcher on the desktop."
LangString ZU_FOREIGN_ASK ${LANG_SPANISH} "La carpeta $INSTDIR ya contiene archivos que este instalador no puso ahí:$\r$\n$0$\r$\n¿Reemplazarlos? El desinstalador los quitará después.$\r$\nPulse No para elegir otra carpeta."
LangString ZU_FOREIGN_ASK ${LANG_ENGLISH} "The folder $INSTDIR already holds files this installer did not put there:$\r$\n$0$\r$\nReplace them? The uninstaller will remove them later.$\r$\nChoose No to pick another folder."
LangString ZU_FOREIGN_SILENT ${LANG_SPANISH} "No se instala: $INSTDIR ya contiene archivos que este instalador no puso ahí:$\r$\n$0No se ha cambiado nada. Instale en otra carpeta (/D=) o quite esos archivos.$\r$\n"
LangString ZU_FOREIGN_SILENT ${LANG_ENGLISH} "Not installed: $INSTDIR already holds files this installer did not put there:$\r$\n$0Nothing was changed. Install into another folder (/D=) or move those files away.$\r$\n"
LangString ZU_RUN_LAUNCHER ${LANG_SPANISH} "Iniciar ${PRODUCT_NAME}"
LangString ZU_RUN_LAUNCHER ${LANG_ENGLISH} "Start ${PRODUCT_NAME}"
LangString ZU_NEEDS_64_BIT ${LANG_SPANISH} "${PRODUCT_NAME} necesita Windows de 64 bits."
LangString ZU_NEEDS_64_BIT ${LANG_ENGLISH} "${PRODUCT_NAME} needs 64-bit Windows."

Var ZuLog

; FOLDER is "" or "\sub", PATH the file's path relative to the install folder.
!macro ZU_INSTALL_FILE FOLDER NAME PATH
  SetOutPath "$INSTDIR${FOLDER}"
  File "${STAGE}${FOLDER}\${NAME}"
  FileWrite $ZuLog "${PATH}$\r$\n"
!macroend

; Adds PATH to the list in $0 when a file of that name is in the install
; folder and the install log does not hold it.
!macro ZU_CHECK_FILE FOLDER NAME PATH
  ${If} ${FileExists} "$INSTDIR\${PATH}"
    Push "${PATH}"
    Call ZuIsRecorded
    Pop $1
    ${If} $1 == 0
      StrCpy $0 "$0    ${PATH}$\r$\n"
    ${EndIf}
  ${EndIf}
!macroend

!macro ZU_REMOVE_FOLDER FOLDER
  RMDir "$INSTDIR${FOLDER}"
!macroend

; The line read into VAR without its line end.
!macro ZU_TRIM_LINE VAR
  ${Do}
    StrCpy $R9 ${VAR} 1 -1
    ${If} $R9 == "$\r"
    ${OrIf} $R9 == "$\n"
      StrCpy ${VAR} ${VAR} -1
    ${Else}
      ${Break}
    ${EndIf}
  ${Loop}
!macroend

; Pushes 1 when the install log in the install folder holds the path on the
; stack (compared as Windows compares names: without letter case), else 0.
Function ZuIsRecorded
  Exch $2
  Push $3
  Push $4
  Push $R8
  Push $R9
  StrCpy $4 0
  ClearErrors
  FileOpen $3 "$INSTDIR\${INSTALL_LOG}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $3 $R8
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      !insertmacro ZU_TRIM_LINE $R8
      ${If} $R8 == $2
        StrCpy $4 1
        ${Break}
      ${EndIf}
    ${Loop}
    FileClose $3
  ${EndIf}
  StrCpy $2 $4
  Pop $R9
  Pop $R8
  Pop $4
  Pop $3
  Exch $2
FunctionEnd

; $0: the files in the install folder this installer would replace and did
; not install, one a line, or "". An install made before the install log
; existed is known by its uninstall entry naming this folder: its files are
; the ones this installer installs, so none of them is foreign.
Function ZuForeignFiles
  StrCpy $0 ""
  ${IfNot} ${FileExists} "$INSTDIR\${INSTALL_LOG}"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\${UNINSTALLER}"
      Return
    ${EndIf}
  ${EndIf}
  !insertmacro ZU_PAYLOAD_FILES ZU_CHECK_FILE
  !insertmacro ZU_CHECK_FILE "" "${UNINSTALLER}" "${UNINSTALLER}"
FunctionEnd

; Writes the text on the stack to the standard error of the program that
; started the installer (a silent install has no window to show it in), as
; UTF-8.
Function ZuSayOnStderr
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call 'kernel32::AttachConsole(i -1) i'
  System::Call 'kernel32::GetStdHandle(i -12) p .r1'
  ${If} $1 P<> 0
  ${AndIf} $1 P<> -1
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p 0, i 0, p 0, p 0) i .r2'
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r0, i -1, p r3, i r2, p 0, p 0) i'
    IntOp $2 $2 - 1
    System::Call 'kernel32::WriteFile(p r1, p r3, i r2, *i .r4, p 0) i'
    System::Free $3
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Leaving the folder page: files this installer did not put there are
; replaced only when the player agrees; otherwise the player stays on the
; page to choose another folder.
Function ZuDirectoryLeave
  Call ZuForeignFiles
  ${If} $0 != ""
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "$(ZU_FOREIGN_ASK)" IDYES +2
    Abort
  ${EndIf}
FunctionEnd

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "$(ZU_NEEDS_64_BIT)" /SD IDOK
    Abort
  ${EndIf}
  SetShellVarContext current
  !insertmacro MUI_LANGDLL_DISPLAY
  ; A silent install cannot ask: it stops before writing anything.
  ${If} ${Silent}
    Call ZuForeignFiles
    ${If} $0 != ""
      Push "$(ZU_FOREIGN_SILENT)"
      Call ZuSayOnStderr
      SetErrorLevel ${EXIT_FOREIGN_FILES}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "$(ZU_SECTION_LAUNCHER)" SectionLauncher
  SectionIn RO
  ; Appended to: what an earlier install of this launcher wrote stays ours.
  CreateDirectory "$INSTDIR"
  FileOpen $ZuLog "$INSTDIR\${INSTALL_LOG}" a
  FileSeek $ZuLog 0 END
  !insertmacro ZU_PAYLOAD_FILES ZU_INSTALL_FILE
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  FileWrite $ZuLog "${UNINSTALLER}$\r$\n"
  FileClose $ZuLog
  ; The shortcut starts in the install folder (the output path).
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\${LAUNCHER}" "" "$INSTDIR\${LAUNCHER}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PRODUCT_NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${LAUNCHER},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; Kilobytes of the files above, as makensis counted them.
  SectionGetSize ${SectionLauncher} $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
  !insertmacro MUI_LANGDLL_SAVELANGUAGE
SectionEnd

Section "$(ZU_SECTION_DESKTOP)" SectionDesktop
  SetOutPath "$INSTDIR"
  CreateShortcut "$DESKTOP\${SHORTCUT_NAME}" "$INSTDIR\${LAUNCHER}" "" "$INSTDIR\${LAUNCHER}" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionLauncher} "$(ZU_DESC_LAUNCHER)"
  !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "$(ZU_DESC_DESKTOP)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; Pushes 1 when the relative path on the stack holds a drive or stream
; colon or a ".." part (either could name a file outside the install
; folder), else 0.
Function un.ZuReachesOutside
  Exch $0
  Push $1
  Push $2
  Push $3
  StrLen $3 $0
  StrCpy $1 0
  ${DoWhile} $1 < $3
    StrCpy $2 $0 1 $1
    ${If} $2 == ":"
      StrCpy $0 1
      Goto done
    ${EndIf}
    StrCpy $2 $0 2 $1
    ${If} $2 == ".."
      StrCpy $0 1
      Goto done
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $0 0
  done:
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$DESKTOP\${SHORTCUT_NAME}"
  ; Exactly the files the install log records. A line that would reach
  ; outside the install folder is not a path this installer wrote: skipped.
  ClearErrors
  FileOpen $0 "$INSTDIR\${INSTALL_LOG}" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      !insertmacro ZU_TRIM_LINE $1
      StrCpy $2 $1 1
      ${If} $1 == ""
      ${OrIf} $2 == "\"
      ${OrIf} $2 == "/"
        ${Continue}
      ${EndIf}
      Push $1
      Call un.ZuReachesOutside
      Pop $3
      ${If} $3 == 0
        Delete "$INSTDIR\$1"
      ${EndIf}
    ${Loop}
    FileClose $0
  ${EndIf}
  Delete "$INSTDIR\${INSTALL_LOG}"
  ; What the launcher's self-update leaves beside itself until its next start.
  Delete "$INSTDIR\${LAUNCHER}.new"
  Delete "$INSTDIR\${LAUNCHER}.old"
  !insertmacro ZU_PAYLOAD_FOLDERS ZU_REMOVE_FOLDER
  ; Only when empty: the game client the launcher downloaded here stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
