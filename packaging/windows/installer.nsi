; The players' installer: puts the launcher in the current user's programs
; folder, without administrator rights, with a Start-menu shortcut, an
; optional desktop shortcut and an uninstaller listed in the user's installed
; apps. scripts/windows-package builds it with makensis and these defines:
;   STAGE         folder holding the files to install (zupatcher.exe,
;                 THIRD_PARTY_NOTICES.md, licenses\)
;   FILE_LIST     .nsh listing those files (ZU_PAYLOAD_FILES and
;                 ZU_PAYLOAD_FOLDERS), written by the same script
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
; the client there. The uninstaller therefore removes exactly the files this
; installer wrote (and the launcher's own self-update leftovers) and removes a
; folder only when it is empty: the client and the launcher's state under
; %LOCALAPPDATA%\SERVER_ID are the player's.

!ifndef STAGE | FILE_LIST | OUTFILE | VERSION | PRODUCT_NAME | SERVER_ID
  !error "STAGE, FILE_LIST, OUTFILE, VERSION, PRODUCT_NAME and SERVER_ID must be given with /D"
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
!define MUI_FINISHPAGE_RUN "$INSTDIR\${LAUNCHER}"
!define MUI_FINISHPAGE_RUN_TEXT "$(ZU_RUN_LAUNCHER)"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; Spanish first: it is the launcher's language and the default.
!insertmacro MUI_LANGUAGE "Spanish"
!insertmacro MUI_LANGUAGE "English"

LangString ZU_SECTION_LAUNCHER ${LANG_SPANISH} "Launcher y acceso directo en el menú Inicio"
LangString ZU_SECTION_LAUNCHER ${LANG_ENGLISH} "Launcher and Start menu shortcut"
LangString ZU_SECTION_DESKTOP ${LANG_SPANISH} "Acceso directo en el escritorio"
LangString ZU_SECTION_DESKTOP ${LANG_ENGLISH} "Desktop shortcut"
LangString ZU_RUN_LAUNCHER ${LANG_SPANISH} "Iniciar ${PRODUCT_NAME}"
LangString ZU_RUN_LAUNCHER ${LANG_ENGLISH} "Start ${PRODUCT_NAME}"
LangString ZU_NEEDS_64_BIT ${LANG_SPANISH} "${PRODUCT_NAME} necesita Windows de 64 bits."
LangString ZU_NEEDS_64_BIT ${LANG_ENGLISH} "${PRODUCT_NAME} needs 64-bit Windows."

!macro ZU_INSTALL_FILE FOLDER NAME
  SetOutPath "$INSTDIR${FOLDER}"
  File "${STAGE}${FOLDER}\${NAME}"
!macroend

!macro ZU_REMOVE_FILE FOLDER NAME
  Delete "$INSTDIR${FOLDER}\${NAME}"
!macroend

!macro ZU_REMOVE_FOLDER FOLDER
  RMDir "$INSTDIR${FOLDER}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "$(ZU_NEEDS_64_BIT)" /SD IDOK
    Abort
  ${EndIf}
  SetShellVarContext current
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Section "$(ZU_SECTION_LAUNCHER)" SectionLauncher
  SectionIn RO
  !insertmacro ZU_PAYLOAD_FILES ZU_INSTALL_FILE
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ; The shortcut starts in the install folder (the output path).
  CreateShortcut "$SMPROGRAMS\${SHORTCUT_NAME}" "$INSTDIR\${LAUNCHER}"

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
  CreateShortcut "$DESKTOP\${SHORTCUT_NAME}" "$INSTDIR\${LAUNCHER}"
SectionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${SHORTCUT_NAME}"
  Delete "$DESKTOP\${SHORTCUT_NAME}"
  !insertmacro ZU_PAYLOAD_FILES ZU_REMOVE_FILE
  ; What the launcher's self-update leaves beside itself until its next start.
  Delete "$INSTDIR\${LAUNCHER}.new"
  Delete "$INSTDIR\${LAUNCHER}.old"
  Delete "$INSTDIR\${UNINSTALLER}"
  !insertmacro ZU_PAYLOAD_FOLDERS ZU_REMOVE_FOLDER
  ; Only when empty: the game client the launcher downloaded here stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
