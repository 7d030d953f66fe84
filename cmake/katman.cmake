# The launcher's layers, lowest first. Each source of masaustu/ belongs to exactly one layer
# by its name (a _linux or _windows suffix is ignored); a layer may include and call only its
# own and lower layers. Each layer is a static library that links only the one below it, so
# a call that runs up fails to link, and the check below refuses an include that runs up when
# CMake reads the tree.
set(VORLEK_KATMANLAR platform cekirdek pencere kurulum program)
set(VORLEK_KATMAN_platform
  "^(hata|kalici|metin|dosya|surec|http_istemci|yerel_port|ozet|sistem_bilgisi|tek_ornek|tutamac|kitaplik|base64|platform)$")
set(VORLEK_KATMAN_cekirdek "^(ortam|urun|php|php_yolu|php_sunucu|php_kurulum|zip|secenek)$")
set(VORLEK_KATMAN_pencere
  "^(pencere|pencere_ayar|pencere_tarayici|tepsi|kopru|kopru_port|adres|tam_ekran|seri|seri_hiz|hid|terazi_hid|mesaj_kutusu|gomulu|com|webview2|dosya_secici)$")
set(VORLEK_KATMAN_kurulum "^(sihirbaz|sihirbaz_sunucu|sihirbaz_islem|sihirbaz_dosya|guncelle)$")
set(VORLEK_KATMAN_program "^(main|program)$")

# Sets `out` to the index of the layer of file `dosya` (a name in masaustu/), or -1.
function(vorlek_katman_bul dosya out)
  get_filename_component(ad "${dosya}" NAME_WE)
  string(REGEX REPLACE "_(linux|windows)$" "" ad "${ad}")
  set(i 0)
  foreach(k ${VORLEK_KATMANLAR})
    if(ad MATCHES "${VORLEK_KATMAN_${k}}")
      set(${out} ${i} PARENT_SCOPE)
      return()
    endif()
    math(EXPR i "${i} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

# Every file of masaustu/ has a layer, and every include of one of them stays in or below it.
file(GLOB VORLEK_KATMAN_DOSYALARI CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/masaustu/*.cpp" "${CMAKE_SOURCE_DIR}/masaustu/*.hpp")
foreach(f ${VORLEK_KATMAN_DOSYALARI})
  get_filename_component(ad "${f}" NAME)
  vorlek_katman_bul("${ad}" kf)
  if(kf LESS 0)
    message(FATAL_ERROR "masaustu/${ad} belongs to no layer: add it to cmake/katman.cmake")
  endif()
  file(STRINGS "${f}" satirlar REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(s ${satirlar})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" h "${s}")
    get_filename_component(hd "${h}" NAME)
    if(NOT EXISTS "${CMAKE_SOURCE_DIR}/masaustu/${hd}")
      continue()
    endif()
    vorlek_katman_bul("${hd}" kh)
    if(kh GREATER kf)
      list(GET VORLEK_KATMANLAR ${kf} adf)
      list(GET VORLEK_KATMANLAR ${kh} adh)
      message(FATAL_ERROR
        "masaustu/${ad} (layer ${adf}) includes ${hd} of the higher layer ${adh}")
    endif()
  endforeach()
endforeach()
