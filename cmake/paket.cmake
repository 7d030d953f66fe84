# Installers, built by the target "paketler" (not part of the default build: making them takes
# a while). Windows edition: one NSIS setup program per product in paketler/. Linux edition: one
# Debian package per product in paketler/, and per product the update file that the update
# service downloads, paketler/<code>/guncelleme-<version>.run.

# The catalogue's rows as far as the packages need them: code, display name, description, run
# mode. Kept beside urun.cpp's table.
set(VORLEK_PAKET_orbeno_AD "ORBENO")
set(VORLEK_PAKET_orbeno_ACIKLAMA "Market ve mağaza kasası")
set(VORLEK_PAKET_orbeno_KIP "yerel")
set(VORLEK_PAKET_tulvik_AD "TULVIK Masaüstü")
set(VORLEK_PAKET_tulvik_ACIKLAMA "Ön muhasebe, genel muhasebe ve ERP")
set(VORLEK_PAKET_tulvik_KIP "yerel")
set(VORLEK_PAKET_brenza_AD "BRENZA Kasa")
set(VORLEK_PAKET_brenza_ACIKLAMA "Restoran, kafe ve mağaza satış noktası")
set(VORLEK_PAKET_brenza_KIP "bulut")
set(VORLEK_PAKET_quenda_AD "QUENDA")
set(VORLEK_PAKET_quenda_ACIKLAMA "Kurumsal e-posta")
set(VORLEK_PAKET_quenda_KIP "bulut")
# The product that registers as the mail program, and the one that keeps running in the tray.
set(VORLEK_PAKET_POSTA quenda)
set(VORLEK_PAKET_TEPSIDE quenda)

set(VORLEK_PAKET_KLASORU "${CMAKE_BINARY_DIR}/paketler")
set(VORLEK_PAKET_KAYNAK "${CMAKE_SOURCE_DIR}/paket")
file(GLOB_RECURSE VORLEK_PAKET_APP_DOSYALARI CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/app/*")
set(VORLEK_PAKET_CIKTILARI)

if(WIN32)
  find_program(VORLEK_MAKENSIS makensis)
  set(VORLEK_PHP_PAKETI "" CACHE FILEPATH
      "PHP package (php-*-nts-*x64.zip) that the setup programs carry in their bilesen folder")
  set(VORLEK_WEBVIEW2_YUKLEYICI "" CACHE FILEPATH "WebView2Loader.dll that the setup programs carry")
  if(NOT VORLEK_WEBVIEW2_YUKLEYICI AND EXISTS "${CMAKE_BINARY_DIR}/WebView2Loader.dll")
    set(VORLEK_WEBVIEW2_YUKLEYICI "${CMAKE_BINARY_DIR}/WebView2Loader.dll")
  endif()
  if(VORLEK_PHP_PAKETI)
    get_filename_component(php_ad "${VORLEK_PHP_PAKETI}" NAME)
    if(NOT php_ad MATCHES "^php-.*-nts-.*x64\\.zip$")
      message(FATAL_ERROR "VORLEK_PHP_PAKETI must name a php-*-nts-*x64.zip: ${VORLEK_PHP_PAKETI}")
    endif()
  endif()
  string(REPLACE "." ";" surum_parcalari "${VORLEK_SURUM}")
  list(LENGTH surum_parcalari n)
  set(surum4 "${VORLEK_SURUM}")
  while(n LESS 4)
    string(APPEND surum4 ".0")
    math(EXPR n "${n} + 1")
  endwhile()

  foreach(kod ${VORLEK_URUNLER})
    string(TOUPPER "${kod}" dosya)
    set(cikti "${VORLEK_PAKET_KLASORU}/${dosya}-${VORLEK_SURUM}-kurulum.exe")
    set(nsh "${CMAKE_BINARY_DIR}/paket/${kod}/urun.nsh")
    set(tanimlar
      "!define URUN_KOD \"${kod}\""
      "!define URUN_DOSYA \"${dosya}\""
      "!define URUN_AD \"${VORLEK_PAKET_${kod}_AD}\""
      "!define URUN_ACIKLAMA \"${VORLEK_PAKET_${kod}_ACIKLAMA}\""
      "!define SURUM \"${VORLEK_SURUM}\""
      "!define SURUM4 \"${surum4}\""
      "!define PROGRAM \"$<TARGET_FILE:${dosya}>\""
      "!define IKON \"${VORLEK_IKON_KLASORU}/ikon.ico\""
      "!define CIKTI \"${cikti}\"")
    set(bagimliliklar ${dosya} "${VORLEK_PAKET_KAYNAK}/windows/kurulum.nsi"
        "${VORLEK_PAKET_KAYNAK}/windows/metinler.nsh" "${VORLEK_IKON_KLASORU}/ikon.ico")
    if(NOT VORLEK_PAKET_${kod}_KIP STREQUAL "bulut")
      list(APPEND tanimlar "!define APP \"${CMAKE_SOURCE_DIR}/app\"")
      list(APPEND bagimliliklar ${VORLEK_PAKET_APP_DOSYALARI})
    endif()
    if(VORLEK_WEBVIEW2_YUKLEYICI)
      list(APPEND tanimlar "!define WEBVIEW2 \"${VORLEK_WEBVIEW2_YUKLEYICI}\"")
      list(APPEND bagimliliklar "${VORLEK_WEBVIEW2_YUKLEYICI}")
    endif()
    if(VORLEK_PHP_PAKETI)
      list(APPEND tanimlar "!define PHP_PAKETI \"${VORLEK_PHP_PAKETI}\"")
      list(APPEND bagimliliklar "${VORLEK_PHP_PAKETI}")
    endif()
    if(kod STREQUAL VORLEK_PAKET_POSTA)
      list(APPEND tanimlar "!define POSTA 1")
    endif()
    if(kod STREQUAL VORLEK_PAKET_TEPSIDE)
      list(APPEND tanimlar "!define TEPSIDE 1")
    endif()
    list(JOIN tanimlar "\n" icerik)
    file(GENERATE OUTPUT "${nsh}" CONTENT "${icerik}\n")
    add_custom_command(
      OUTPUT "${cikti}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${VORLEK_PAKET_KLASORU}"
      COMMAND "${VORLEK_MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DURUN_NSH=${nsh}"
              "${VORLEK_PAKET_KAYNAK}/windows/kurulum.nsi"
      DEPENDS ${bagimliliklar} "${nsh}"
      COMMENT "Making the setup program ${dosya}-${VORLEK_SURUM}-kurulum.exe"
      VERBATIM)
    list(APPEND VORLEK_PAKET_CIKTILARI "${cikti}")
  endforeach()
  if(NOT VORLEK_MAKENSIS)
    add_custom_target(paketler
      COMMAND ${CMAKE_COMMAND} -E echo "makensis is missing (Debian package nsis): run scripts/deps"
      COMMAND ${CMAKE_COMMAND} -E false)
    return()
  endif()
  add_custom_target(paketler DEPENDS ${VORLEK_PAKET_CIKTILARI})
  return()
endif()

# Linux edition: the package and the update file of each product, made by paket/linux/deb-yap.sh.
set(VORLEK_PAKET_SORUMLU "Vorlek <paket@vorlek.com.tr>" CACHE STRING "Maintainer of the Debian packages")
find_program(VORLEK_DPKG_DEB dpkg-deb)
find_program(VORLEK_MAKESELF makeself)
find_program(VORLEK_CONVERT convert)
file(GLOB VORLEK_PAKET_LINUX_DOSYALARI CONFIGURE_DEPENDS "${VORLEK_PAKET_KAYNAK}/linux/*")
foreach(kod ${VORLEK_URUNLER})
  set(deb "${VORLEK_PAKET_KLASORU}/vorlek-${kod}_${VORLEK_SURUM}_amd64.deb")
  set(run "${VORLEK_PAKET_KLASORU}/${kod}/guncelleme-${VORLEK_SURUM}.run")
  set(bagimliliklar ${kod} vorlek_egl ${VORLEK_PAKET_LINUX_DOSYALARI} "${CMAKE_SOURCE_DIR}/masaustu/kaynak/ikon.png")
  if(NOT VORLEK_PAKET_${kod}_KIP STREQUAL "bulut")
    list(APPEND bagimliliklar ${VORLEK_PAKET_APP_DOSYALARI})
  endif()
  add_custom_command(
    OUTPUT "${deb}" "${run}"
    COMMAND bash "${VORLEK_PAKET_KAYNAK}/linux/deb-yap.sh" ${kod} "${VORLEK_PAKET_${kod}_AD}"
            "${VORLEK_PAKET_${kod}_ACIKLAMA}" ${VORLEK_PAKET_${kod}_KIP} ${VORLEK_SURUM}
            "$<TARGET_FILE:${kod}>" "${CMAKE_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/paket/${kod}"
            "${VORLEK_PAKET_KLASORU}" "${VORLEK_PAKET_SORUMLU}"
    DEPENDS ${bagimliliklar}
    COMMENT "Making vorlek-${kod}_${VORLEK_SURUM}_amd64.deb and its update file"
    VERBATIM)
  list(APPEND VORLEK_PAKET_CIKTILARI "${deb}" "${run}")
endforeach()
if(NOT VORLEK_DPKG_DEB OR NOT VORLEK_MAKESELF OR NOT VORLEK_CONVERT)
  add_custom_target(paketler
    COMMAND ${CMAKE_COMMAND} -E echo "dpkg-deb, makeself or convert is missing: run scripts/deps"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()
add_custom_target(paketler DEPENDS ${VORLEK_PAKET_CIKTILARI})
