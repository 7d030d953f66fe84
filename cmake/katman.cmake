# The launcher's layers, lowest first: each is a folder of masaustu/, and the layer of a file is
# its folder. A layer may include and call only its own and lower layers. Each layer is a
# static library that links only the one below it, so a call that runs up fails to link, and
# the check below refuses an include that runs up when CMake reads the tree.
#   platform  processes, files, HTTP client, ports, digests, single instance, text
#   cekirdek  catalogue, folders, log and state, PHP server and its provisioning, ZIP, options
#   cihaz     serial ports and USB scales
#   kopru     the page bridge: its script, page messages, open ports, address rules
#   pencere   window selection, both window hosts, tray, browser fallback, message box
#   kurulum   the setup screen, its operations and the update service
#   program   the entry point and run modes
set(VORLEK_KATMANLAR platform cekirdek cihaz kopru pencere kurulum program)

# Sets `out` to the index of the layer of `yol` (a path below masaustu/), or -1.
function(vorlek_katman_bul yol out)
  string(REGEX REPLACE "/.*" "" k "${yol}")
  list(FIND VORLEK_KATMANLAR "${k}" i)
  set(${out} ${i} PARENT_SCOPE)
endfunction()

# Sets `out` to the module of `yol`: its folder and name without .cpp/.hpp and without the
# edition's _linux/_windows suffix (pencere/tepsi for pencere/tepsi_linux.cpp).
function(vorlek_modul yol out)
  string(REGEX REPLACE "\\.(cpp|hpp)$" "" m "${yol}")
  string(REGEX REPLACE "_(linux|windows)$" "" m "${m}")
  set(${out} "${m}" PARENT_SCOPE)
endfunction()

# Every source of masaustu/ lies in a layer's folder, and every include of one of them
# ("layer/name.hpp") stays in or below the including file's layer.
set(VORLEK_MASAUSTU "${CMAKE_SOURCE_DIR}/masaustu")
file(GLOB_RECURSE VORLEK_KATMAN_DOSYALARI CONFIGURE_DEPENDS RELATIVE "${VORLEK_MASAUSTU}"
  "${VORLEK_MASAUSTU}/*.cpp" "${VORLEK_MASAUSTU}/*.hpp")
foreach(f ${VORLEK_KATMAN_DOSYALARI})
  vorlek_katman_bul("${f}" kf)
  if(kf LESS 0)
    message(FATAL_ERROR "masaustu/${f} lies in no layer's folder (${VORLEK_KATMANLAR})")
  endif()
  vorlek_modul("${f}" mf)
  list(APPEND VORLEK_MODULLER "${mf}")
  file(STRINGS "${VORLEK_MASAUSTU}/${f}" satirlar REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(s ${satirlar})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" h "${s}")
    if(NOT EXISTS "${VORLEK_MASAUSTU}/${h}")
      get_filename_component(hd "${h}" NAME)
      file(GLOB_RECURSE baska RELATIVE "${VORLEK_MASAUSTU}" "${VORLEK_MASAUSTU}/*/${hd}")
      if(baska)
        message(FATAL_ERROR "masaustu/${f} includes \"${h}\": name it by its layer (${baska})")
      endif()
      continue()
    endif()
    vorlek_modul("${h}" mh)
    if(NOT mh STREQUAL mf)
      list(APPEND VORLEK_KENAR_${mf} "${mh}")
    endif()
    vorlek_katman_bul("${h}" kh)
    if(kh GREATER kf)
      list(GET VORLEK_KATMANLAR ${kf} adf)
      list(GET VORLEK_KATMANLAR ${kh} adh)
      message(FATAL_ERROR
        "masaustu/${f} (layer ${adf}) includes ${h} of the higher layer ${adh}")
    endif()
  endforeach()
endforeach()

# No include cycle between modules either: what one module includes never includes it back,
# however long the way round. The modules that include nothing still in the graph are taken
# out until none is left; what stays holds a cycle.
list(REMOVE_DUPLICATES VORLEK_MODULLER)
foreach(m ${VORLEK_MODULLER})
  set(VORLEK_KALAN_${m} TRUE)
endforeach()

# Sets `out` to the modules still in the graph that module `m` includes.
macro(vorlek_kalan_hedefler m out)
  set(${out})
  foreach(h ${VORLEK_KENAR_${m}})
    if(VORLEK_KALAN_${h})
      list(APPEND ${out} "${h}")
    endif()
  endforeach()
endmacro()

# Keeps module `m` for the next round when `tut` is true, else takes it out of the graph.
macro(vorlek_kalan_ayikla m tut)
  if(${tut})
    list(APPEND sonraki "${m}")
  else()
    set(VORLEK_KALAN_${m} FALSE)
    set(degisti TRUE)
  endif()
endmacro()

set(kalanlar ${VORLEK_MODULLER})
set(degisti TRUE)
while(degisti)
  set(degisti FALSE)
  set(sonraki)
  foreach(m ${kalanlar})
    vorlek_kalan_hedefler("${m}" hedefler)
    set(bagli FALSE)
    if(hedefler)
      set(bagli TRUE)
    endif()
    vorlek_kalan_ayikla("${m}" bagli)
  endforeach()
  set(kalanlar ${sonraki})
endwhile()
# What stays may still hold modules that only lead into a cycle: those that no module left
# includes go too, so that the message names the cycle itself.
set(degisti TRUE)
while(degisti AND kalanlar)
  set(degisti FALSE)
  set(hedefte)
  foreach(m ${kalanlar})
    vorlek_kalan_hedefler("${m}" hedefler)
    list(APPEND hedefte ${hedefler})
  endforeach()
  set(sonraki)
  foreach(m ${kalanlar})
    set(hedef FALSE)
    if("${m}" IN_LIST hedefte)
      set(hedef TRUE)
    endif()
    vorlek_kalan_ayikla("${m}" hedef)
  endforeach()
  set(kalanlar ${sonraki})
endwhile()
if(kalanlar)
  set(ayrinti "")
  foreach(m ${kalanlar})
    vorlek_kalan_hedefler("${m}" hedefler)
    list(REMOVE_DUPLICATES hedefler)
    string(REPLACE ";" ", " hedefler "${hedefler}")
    string(APPEND ayrinti "\n  ${m} includes ${hedefler}")
  endforeach()
  message(FATAL_ERROR "masaustu/ has an include cycle between modules; these modules reach "
    "one another:${ayrinti}")
endif()
