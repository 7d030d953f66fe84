; Setup program of one product of the family, made with makensis on Linux. The build writes a
; header with the product's defines and passes its path as URUN_NSH: URUN_KOD (orbeno),
; URUN_DOSYA (ORBENO: the executable's and the data folder's name), URUN_AD (display name),
; URUN_ACIKLAMA, SURUM (3.2.0), SURUM4 (3.2.0.0), PROGRAM (the built executable), IKON, CIKTI,
; and, where the build has them, APP (the application folder of a local product), WEBVIEW2
; (WebView2Loader.dll), PHP_PAKETI (a php-*-nts-*x64.zip for the "bilesen" folder), POSTA
; (register as a mail program) and TEPSIDE (the product keeps running in the tray).
;
; Two instances do the work. The one the user or the launcher starts keeps the caller's rights:
; it waits for the running product to end, starts a second instance of itself with
; administrator rights (the "runas" verb and /ICERDE) that replaces the files, waits for it and,
; for an update (/GUNCELLEME), starts the product again with its own rights, the user's. The
; launcher can therefore start it as a plain process, and the product never runs elevated.
; The files are written into a staging folder first and swapped in by renames, so a failed
; update leaves the installed version as it was.

Unicode true
Target amd64-unicode
!include "${URUN_NSH}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

Name "${URUN_AD}"
OutFile "${CIKTI}"
InstallDir "$PROGRAMFILES64\Vorlek\${URUN_DOSYA}"
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma
BrandingText "Vorlek ${SURUM}"
ShowInstDetails show
ShowUninstDetails show

!define KALDIR_ANAHTAR "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vorlek-${URUN_KOD}"
!define PENCERE_SINIFI "VorlekUygulama"
!define SERVIS_KISAYOLU "${URUN_AD} Servis paneli" ; the Start-menu entry of the service panel
!define KAPATMA_SURESI 10 ; seconds a product gets to end after it was asked to quit

Var Icerde      ; 1 in the instance with administrator rights
Var Guncelleme  ; 1 with /GUNCELLEME
Var Parametreler
Var Bekleme     ; seconds to wait for the product to end by itself
Var Sonuc       ; exit code of the instance with administrator rights
Var Yeni
Var Eski

!define MUI_ICON "${IKON}"
!define MUI_UNICON "${IKON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "$(METIN_HOSGELDIN)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "$(METIN_BITTI)"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_UNFINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Turkish"
!include "metinler.nsh"

VIProductVersion "${SURUM4}"
VIFileVersion "${SURUM4}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductName" "${URUN_AD}"
VIAddVersionKey /LANG=${LANG_TURKISH} "CompanyName" "Vorlek"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileDescription" "${URUN_AD} kurulumu"
VIAddVersionKey /LANG=${LANG_TURKISH} "FileVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "ProductVersion" "${SURUM}"
VIAddVersionKey /LANG=${LANG_TURKISH} "LegalCopyright" "© Vorlek"

; ---- Shared by the setup program and its uninstaller ----

!macro ORTAK un

; Reads the switches of the command line.
Function ${un}Anahtarlar
  ${GetParameters} $Parametreler
  StrCpy $Icerde 0
  StrCpy $Guncelleme 0
  ClearErrors
  ${GetOptions} $Parametreler "/ICERDE" $0
  ${IfNot} ${Errors}
    StrCpy $Icerde 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $Parametreler "/GUNCELLEME" $0
  ${IfNot} ${Errors}
    StrCpy $Guncelleme 1
  ${EndIf}
  ; A test or a slow till may give another waiting time in seconds (1 to 600).
  ReadEnvStr $Bekleme VORLEK_GUNCELLEME_BEKLEME
  IntOp $0 $Bekleme + 0
  ${If} $0 < 1
  ${OrIf} $0 > 600
    StrCpy $Bekleme 60
  ${Else}
    StrCpy $Bekleme $0
  ${EndIf}
FunctionEnd

; Sets $0 to 1 while the product runs in this session (its single-instance mutex exists).
Function ${un}UrunAcikMi
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\Vorlek-${URUN_KOD}") p .r0'
  ${If} $0 != 0
    System::Call 'kernel32::CloseHandle(p r0)'
    StrCpy $0 1
  ${EndIf}
FunctionEnd

; Sets $R5 to a handle of the process $R4 (query and terminate rights) when it runs the
; product's executable, else to 0. Other products share the window class, so the
; executable's name decides.
Function ${un}UrunSureci
  ; PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE
  System::Call 'kernel32::OpenProcess(i 0x1001, i 0, i R4) p .R5'
  ${If} $R5 != 0
    StrCpy $R6 ""
    System::Call 'kernel32::QueryFullProcessImageNameW(p R5, i 0, w .R6, *i ${NSIS_MAX_STRLEN})'
    ${GetFileName} "$R6" $R7
    ${If} $R7 != "${URUN_DOSYA}.exe"
      System::Call 'kernel32::CloseHandle(p R5)'
      StrCpy $R5 0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Asks every top-level window of the product to close, as a user would.
Function ${un}UrunPencereleriniKapat
  StrCpy $R3 0
  ${For} $R9 1 500
    System::Call 'user32::FindWindowExW(p 0, p R3, w "${PENCERE_SINIFI}", p 0) p .R3'
    ${If} $R3 == 0
      ${ExitFor}
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p R3, *i .R4)'
    Call ${un}UrunSureci
    ${If} $R5 != 0
      System::Call 'user32::PostMessageW(p R3, i 0x10, p 0, p 0)'
      System::Call 'kernel32::CloseHandle(p R5)'
    ${EndIf}
  ${Next}
FunctionEnd

; Sets $R0 to the product's data folder in this user's profile, as the launcher finds it.
Function ${un}VeriKlasoru
  ReadEnvStr $R0 VORLEK_VERI
  ${If} $R0 == ""
    StrCpy $R0 "$LOCALAPPDATA\Vorlek\${URUN_DOSYA}"
  ${EndIf}
FunctionEnd

; Writes the file $R7 of the data folder whole with the line $R6: a request that the running
; product takes ("guncelleme.istek", "cikis.istek"), or this program's word to the launcher
; that started it ("guncelleme.durum"). One that cannot be written is dropped.
Function ${un}IstekYaz
  Push $R0
  Push $R5
  Call ${un}VeriKlasoru
  CreateDirectory "$R0"
  ClearErrors
  FileOpen $R5 "$R0\$R7.yeni" w
  ${IfNot} ${Errors}
    FileWrite $R5 "$R6$\n"
    FileClose $R5
    Delete "$R0\$R7"
    Rename "$R0\$R7.yeni" "$R0\$R7"
  ${EndIf}
  Pop $R5
  Pop $R0
FunctionEnd

; Ends the product's processes in this session, windows or not (one that hangs, or shows
; only a message box).
Function ${un}UrunSurecleriniBitir
  System::Call 'kernel32::GetCurrentProcessId() i .R0'
  System::Call 'kernel32::ProcessIdToSessionId(i R0, *i .R1)'
  System::Alloc 16384
  Pop $R2
  System::Call 'kernel32::K32EnumProcesses(p R2, i 16384, *i .R3) i .R0'
  ${If} $R0 != 0
    IntOp $R3 $R3 / 4
    ${For} $R9 0 $R3
      ${If} $R9 == $R3
        ${ExitFor}
      ${EndIf}
      IntOp $R0 $R9 * 4
      IntPtrOp $R0 $R2 + $R0
      System::Call '*$R0(i .R4)'
      StrCpy $R8 -1
      System::Call 'kernel32::ProcessIdToSessionId(i R4, *i .R8)'
      ${If} $R8 == $R1
        Call ${un}UrunSureci
        ${If} $R5 != 0
          System::Call 'kernel32::TerminateProcess(p R5, i 1)'
          System::Call 'kernel32::CloseHandle(p R5)'
        ${EndIf}
      ${EndIf}
    ${Next}
  ${EndIf}
  System::Free $R2
FunctionEnd

; Waits up to $R1 seconds for the product to end; $0 is 1 when it still runs.
Function ${un}KapanmasiniBekle
  IntOp $R0 $R1 * 4
  ${For} $R8 0 $R0
    Call ${un}UrunAcikMi
    ${If} $0 != 1
      Return
    ${EndIf}
    Sleep 250
  ${Next}
FunctionEnd

; Waits for the product to end: told at once of an update and its seconds (a notice in the
; product), $Bekleme seconds by itself, then asked to quit as its user would ("cikis.istek",
; which ends a product in the tray too, not as a crash), then its windows asked to close (an
; earlier version), and at last its processes ended; the running marker that a forced end
; leaves is removed, since this program ended it.
Function ${un}UrunuKapat
  Call ${un}VeriKlasoru
  Delete "$R0\yeniden.arg"
  Delete "$R0\cikis.istek" ; left by an earlier setup to a product that did not take it
  Call ${un}UrunAcikMi
  ${If} $0 != 1
    Return
  ${EndIf}
  ${If} $Guncelleme == 1
    StrCpy $R7 "guncelleme.istek"
    StrCpy $R6 "$Bekleme"
    Call ${un}IstekYaz
  ${EndIf}
  StrCpy $R1 $Bekleme
  Call ${un}KapanmasiniBekle
  ${If} $0 != 1
    Return
  ${EndIf}
  StrCpy $R7 "cikis.istek"
  StrCpy $R6 "1"
  Call ${un}IstekYaz
  StrCpy $R1 ${KAPATMA_SURESI}
  Call ${un}KapanmasiniBekle
  ${If} $0 != 1
    Return
  ${EndIf}
  ${If} $Guncelleme == 1
    StrCpy $R9 "$(GUNLUK_KAPANMADI)"
    Call ${un}GunlugeYaz
  ${EndIf}
  ; An earlier version knows no request file: its windows are asked to close.
  Call ${un}UrunPencereleriniKapat
  StrCpy $R1 ${KAPATMA_SURESI}
  Call ${un}KapanmasiniBekle
  ${If} $0 != 1
    Return
  ${EndIf}
  Call ${un}UrunSurecleriniBitir
  StrCpy $R1 5
  Call ${un}KapanmasiniBekle
  ${If} $0 != 1
    Call ${un}VeriKlasoru
    Delete "$R0\yerlesik.calisiyor"
  ${EndIf}
FunctionEnd

; Before the work starts: silently (and for an update) waits for the product and closes it;
; on screen asks the user to close it.
Function ${un}UrunuBekle
  ${If} ${Silent}
  ${OrIf} $Guncelleme == 1
    Call ${un}UrunuKapat
    Return
  ${EndIf}
  ${For} $R8 1 1000
    Call ${un}UrunAcikMi
    ${If} $0 != 1
      ${ExitFor}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(METIN_CALISIYOR)" IDRETRY tekrar
    SetErrorLevel 1
    Quit
    tekrar:
  ${Next}
FunctionEnd

; Appends the line $R9 to the product's monthly log in the user's data folder (the launcher's
; format: local time, a blank, the line; UTF-8). A line that cannot be written is dropped.
Function ${un}GunlugeYaz
  Call ${un}VeriKlasoru
  ${GetTime} "" "L" $R1 $R2 $R3 $R4 $R5 $R6 $R7
  CreateDirectory "$R0\gunluk"
  StrCpy $R8 "$R3-$R2-$R1 $R5:$R6:$R7 $R9$\n"
  ClearErrors
  FileOpen $R1 "$R0\gunluk\$R3-$R2.log" a
  ${If} ${Errors}
    Return
  ${EndIf}
  FileSeek $R1 0 END
  StrLen $R4 $R8
  System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R8, i R4, p 0, i 0, p 0, p 0) i .R2'
  ${If} $R2 > 0
    System::Alloc $R2
    Pop $R3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w R8, i R4, p R3, i R2, p 0, p 0)'
    System::Call 'kernel32::WriteFile(p R1, p R3, i R2, *i .R5, p 0)'
    System::Free $R3
  ${EndIf}
  FileClose $R1
FunctionEnd

; Starts this program again with administrator rights and /ICERDE in front of the caller's
; switches (NSIS wants /D= and _?= last), waits for it and sets $Sonuc to its exit code, or
; to "izin" when the start was refused (the user declined the elevation prompt). NSIS takes
; _?= out of the command line it shows, so the uninstaller hands its folder on itself.
Function ${un}YetkiliCalistir
  StrCpy $1 "/ICERDE $Parametreler"
  !if "${un}" == "un."
    StrCpy $1 "$1 _?=$INSTDIR"
  !endif
  ; SHELLEXECUTEINFOW for 64 bits, padding written out: SEE_MASK_NOCLOSEPROCESS |
  ; SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI, SW_SHOWNORMAL.
  System::Call '*(i 112, i 0x540, p $HWNDPARENT, w "runas", w "$EXEPATH", w r1, w "$EXEDIR", &i8 1, p 0, p 0, p 0, p 0, &i8 0, p 0, p 0) p .r0'
  System::Call 'shell32::ShellExecuteExW(p r0) i .r2'
  ${If} $2 == 0
    System::Free $0
    StrCpy $Sonuc "izin"
    Return
  ${EndIf}
  System::Call '*$0(i, i, p, p, p, p, p, &i8, p, p, p, p, &i8, p, p .r3)'
  System::Free $0
  ${If} $3 == 0
    StrCpy $Sonuc "izin"
    Return
  ${EndIf}
  System::Call 'kernel32::WaitForSingleObject(p r3, i -1)'
  StrCpy $4 1
  System::Call 'kernel32::GetExitCodeProcess(p r3, *i .r4)'
  System::Call 'kernel32::CloseHandle(p r3)'
  StrCpy $Sonuc $4
FunctionEnd

; In the instance with administrator rights: refuses to go on without them or beside a second
; setup of the same product.
Function ${un}YetkiDenetle
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "Admin"
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_YONETICI)" /SD IDOK
    SetErrorLevel 5
    Quit
  ${EndIf}
  System::Call 'kernel32::CreateMutexW(p 0, i 0, w "Global\Vorlek-kurulum-${URUN_KOD}") p .r0 ?e'
  Pop $1
  ${If} $1 == 183 ; ERROR_ALREADY_EXISTS
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_ZATEN)" /SD IDOK
    SetErrorLevel 6
    Quit
  ${EndIf}
FunctionEnd

!macroend

!insertmacro ORTAK ""
!insertmacro ORTAK "un."

; ---- Setup ----

; The folder of an earlier installation, else the default one.
Function KuruluKlasor
  ReadRegStr $0 HKLM "${KALDIR_ANAHTAR}" "InstallLocation"
  ${If} $0 != ""
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function .onInit
  Call Anahtarlar
  Call KuruluKlasor
  ${If} $Icerde == 1
    Call YetkiDenetle
    Return
  ${EndIf}

  ${If} $Guncelleme == 1
    ; The launcher that started this update waits for this word before it quits.
    StrCpy $R7 "guncelleme.durum"
    StrCpy $R6 "basladi"
    Call IstekYaz
  ${EndIf}
  Call UrunuBekle
  Call YetkiliCalistir
  ${If} $Guncelleme == 1
    ${If} $Sonuc == 0
      StrCpy $R9 "$(GUNLUK_KURULDU)"
    ${ElseIf} $Sonuc == "izin"
      StrCpy $R9 "$(GUNLUK_IZIN_YOK)"
    ${ElseIf} $Sonuc == 3
      StrCpy $R9 "$(GUNLUK_YAZILAMADI)"
    ${ElseIf} $Sonuc == 4
      StrCpy $R9 "$(GUNLUK_KLASOR_MESGUL)"
    ${Else}
      StrCpy $R9 "$(GUNLUK_BASARISIZ)"
    ${EndIf}
    Call GunlugeYaz
    ; The new version, or the old one left in place: either way the user gets a program back.
    ; As it ran: the product left its kiosk or window choice in "yeniden.arg" as it quit.
    Call VeriKlasoru
    StrCpy $R6 ""
    ClearErrors
    FileOpen $R5 "$R0\yeniden.arg" r
    ${IfNot} ${Errors}
      FileRead $R5 $R4
      FileClose $R5
      ${If} $R4 == "--kiosk$\n"
      ${OrIf} $R4 == "--kiosk"
        StrCpy $R6 " --kiosk"
      ${ElseIf} $R4 == "--pencere$\n"
      ${OrIf} $R4 == "--pencere"
        StrCpy $R6 " --pencere"
      ${EndIf}
    ${EndIf}
    Delete "$R0\yeniden.arg"
    Call KuruluKlasor
    ${If} ${FileExists} "$INSTDIR\${URUN_DOSYA}.exe"
      SetOutPath "$INSTDIR"
      Exec '"$INSTDIR\${URUN_DOSYA}.exe"$R6'
    ${EndIf}
  ${ElseIf} $Sonuc == "izin"
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_IZIN_YOK)" /SD IDOK
  ${EndIf}
  ${If} $Sonuc == "izin"
    StrCpy $Sonuc 5
  ${EndIf}
  SetErrorLevel $Sonuc
  Quit
FunctionEnd

Section "-program"
  SetShellVarContext all
  StrCpy $Yeni "$INSTDIR.yeni"
  StrCpy $Eski "$INSTDIR.eski"
  SetOutPath "$TEMP"

  ; A swap cut short (a power cut) may have left the old version aside: put it back first.
  ${If} ${FileExists} "$Eski\${URUN_DOSYA}.exe"
  ${AndIfNot} ${FileExists} "$INSTDIR\${URUN_DOSYA}.exe"
    RMDir "$INSTDIR"
    Rename "$Eski" "$INSTDIR"
  ${EndIf}
  RMDir /r "$Eski"
  RMDir /r "$Yeni"

  DetailPrint "$(METIN_HAZIRLANIYOR)"
  ClearErrors
  SetOutPath "$Yeni"
  File "/oname=${URUN_DOSYA}.exe" "${PROGRAM}"
  !ifdef WEBVIEW2
    File "/oname=WebView2Loader.dll" "${WEBVIEW2}"
  !endif
  !ifdef APP
    SetOutPath "$Yeni\app"
    File /r /x .gitignore "${APP}/*"
  !endif
  !ifdef PHP_PAKETI
    SetOutPath "$Yeni\bilesen"
    File "${PHP_PAKETI}"
  !endif
  WriteUninstaller "$Yeni\kaldir.exe"
  SetOutPath "$TEMP" ; a folder that is a process's current folder cannot be renamed
  ${If} ${Errors}
    RMDir /r "$Yeni"
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_YAZILAMADI)" /SD IDOK
    SetErrorLevel 3
    Abort "$(METIN_YAZILAMADI)"
  ${EndIf}

  DetailPrint "$(METIN_DEGISTIRILIYOR)"
  ${If} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    Rename "$INSTDIR" "$Eski"
    ${If} ${Errors}
      RMDir /r "$Yeni"
      MessageBox MB_OK|MB_ICONSTOP "$(METIN_KLASOR_MESGUL)" /SD IDOK
      SetErrorLevel 4
      Abort "$(METIN_KLASOR_MESGUL)"
    ${EndIf}
  ${EndIf}
  ClearErrors
  Rename "$Yeni" "$INSTDIR"
  ${If} ${Errors}
    Rename "$Eski" "$INSTDIR"
    RMDir /r "$Yeni"
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_KLASOR_MESGUL)" /SD IDOK
    SetErrorLevel 4
    Abort "$(METIN_KLASOR_MESGUL)"
  ${EndIf}
  ; What the old folder held and the new one lacks (a PHP placed there by hand) stays.
  ${If} ${FileExists} "$Eski\*.*"
    FindFirst $0 $1 "$Eski\*"
    ${For} $R8 1 10000
      ${If} $1 == ""
        ${ExitFor}
      ${EndIf}
      ${If} $1 != "."
      ${AndIf} $1 != ".."
      ${AndIfNot} ${FileExists} "$INSTDIR\$1"
        Rename "$Eski\$1" "$INSTDIR\$1"
      ${EndIf}
      FindNext $0 $1
    ${Next}
    FindClose $0
    RMDir /r "$Eski"
  ${EndIf}

  DetailPrint "$(METIN_KISAYOLLAR)"
  SetOutPath "$INSTDIR"
  CreateShortcut "$SMPROGRAMS\${URUN_AD}.lnk" "$INSTDIR\${URUN_DOSYA}.exe" "" \
    "$INSTDIR\${URUN_DOSYA}.exe" 0 SW_SHOWNORMAL "" "${URUN_ACIKLAMA}"
  ; The service panel beside the product, so that nobody needs a command line for it.
  CreateShortcut "$SMPROGRAMS\${SERVIS_KISAYOLU}.lnk" "$INSTDIR\${URUN_DOSYA}.exe" "--servis" \
    "$INSTDIR\${URUN_DOSYA}.exe" 0 SW_SHOWNORMAL "" "$(METIN_SERVIS_ACIKLAMA)"
  ; An update brings back no desktop shortcut that the user deleted.
  ${If} $Guncelleme != 1
  ${OrIf} ${FileExists} "$DESKTOP\${URUN_AD}.lnk"
    CreateShortcut "$DESKTOP\${URUN_AD}.lnk" "$INSTDIR\${URUN_DOSYA}.exe" "" \
      "$INSTDIR\${URUN_DOSYA}.exe" 0 SW_SHOWNORMAL "" "${URUN_ACIKLAMA}"
  ${EndIf}
  SetOutPath "$TEMP"

  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "DisplayName" "${URUN_AD}"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "DisplayVersion" "${SURUM}"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "Publisher" "Vorlek"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "Comments" "${URUN_ACIKLAMA}"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "DisplayIcon" "$INSTDIR\${URUN_DOSYA}.exe,0"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "UninstallString" '"$INSTDIR\kaldir.exe"'
  WriteRegStr HKLM "${KALDIR_ANAHTAR}" "QuietUninstallString" '"$INSTDIR\kaldir.exe" /S'
  WriteRegDWORD HKLM "${KALDIR_ANAHTAR}" "NoModify" 1
  WriteRegDWORD HKLM "${KALDIR_ANAHTAR}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${KALDIR_ANAHTAR}" "EstimatedSize" "$0"

  !ifdef POSTA
    ; A mail program for "mailto:" links; the launcher takes the link as its argument.
    !define POSTA_ANAHTAR "Software\Clients\Mail\${URUN_DOSYA}"
    !define POSTA_SINIF "Vorlek.${URUN_DOSYA}.mailto"
    WriteRegStr HKLM "${POSTA_ANAHTAR}" "" "${URUN_AD}"
    WriteRegStr HKLM "${POSTA_ANAHTAR}\DefaultIcon" "" "$INSTDIR\${URUN_DOSYA}.exe,0"
    WriteRegStr HKLM "${POSTA_ANAHTAR}\shell\open\command" "" '"$INSTDIR\${URUN_DOSYA}.exe"'
    WriteRegStr HKLM "${POSTA_ANAHTAR}\Capabilities" "ApplicationName" "${URUN_AD}"
    WriteRegStr HKLM "${POSTA_ANAHTAR}\Capabilities" "ApplicationDescription" "${URUN_ACIKLAMA}"
    WriteRegStr HKLM "${POSTA_ANAHTAR}\Capabilities" "ApplicationIcon" "$INSTDIR\${URUN_DOSYA}.exe,0"
    WriteRegStr HKLM "${POSTA_ANAHTAR}\Capabilities\URLAssociations" "mailto" "${POSTA_SINIF}"
    WriteRegStr HKLM "Software\RegisteredApplications" "${URUN_AD}" "${POSTA_ANAHTAR}\Capabilities"
    WriteRegStr HKLM "Software\Classes\${POSTA_SINIF}" "" "$(METIN_POSTA)"
    WriteRegStr HKLM "Software\Classes\${POSTA_SINIF}" "URL Protocol" ""
    WriteRegStr HKLM "Software\Classes\${POSTA_SINIF}\DefaultIcon" "" "$INSTDIR\${URUN_DOSYA}.exe,0"
    WriteRegStr HKLM "Software\Classes\${POSTA_SINIF}\shell\open\command" "" \
      '"$INSTDIR\${URUN_DOSYA}.exe" "%1"'
  !endif
SectionEnd

; ---- Uninstaller ----

Function un.onInit
  Call un.Anahtarlar
  ${If} $Icerde == 1
    Call un.YetkiDenetle
    Return
  ${EndIf}
  Call un.UrunuBekle
  Call un.YetkiliCalistir
  ${If} $Sonuc == "izin"
    MessageBox MB_OK|MB_ICONSTOP "$(METIN_IZIN_YOK)" /SD IDOK
    StrCpy $Sonuc 5
  ${EndIf}
  SetErrorLevel $Sonuc
  Quit
FunctionEnd

; Removes what the setup program put down; every user's data folder stays, and so does
; anything else placed in the program folder.
Section "Uninstall"
  SetShellVarContext all
  SetOutPath "$TEMP"
  Delete "$SMPROGRAMS\${URUN_AD}.lnk"
  Delete "$SMPROGRAMS\${SERVIS_KISAYOLU}.lnk"
  Delete "$DESKTOP\${URUN_AD}.lnk"
  Delete "$INSTDIR\${URUN_DOSYA}.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  RMDir /r "$INSTDIR\app"
  RMDir /r "$INSTDIR\bilesen"
  Delete "$INSTDIR\kaldir.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."
  DeleteRegKey HKLM "${KALDIR_ANAHTAR}"
  !ifdef POSTA
    DeleteRegKey HKLM "${POSTA_ANAHTAR}"
    DeleteRegValue HKLM "Software\RegisteredApplications" "${URUN_AD}"
    DeleteRegKey HKLM "Software\Classes\${POSTA_SINIF}"
  !endif
  DetailPrint "$(METIN_VERI_KALIR)"
SectionEnd
