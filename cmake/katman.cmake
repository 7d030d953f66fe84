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
    vorlek_katman_bul("${h}" kh)
    if(kh GREATER kf)
      list(GET VORLEK_KATMANLAR ${kf} adf)
      list(GET VORLEK_KATMANLAR ${kh} adh)
      message(FATAL_ERROR
        "masaustu/${f} (layer ${adf}) includes ${h} of the higher layer ${adh}")
    endif()
  endforeach()
endforeach()
