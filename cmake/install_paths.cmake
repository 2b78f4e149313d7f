# Install folders named relative to one another, so that an installed tree works wherever it lies:
# under a prefix given only at install time, staged under DESTDIR, or moved afterwards.

# Sets `out` to the way from the install folder `from` to the install folder `to`, each as
# GNUInstallDirs names them, relative to the prefix ("lib/pkgconfig", "bin"; "" for the prefix
# itself): "../..", "../lib", "." for the same folder. Empty when either is absolute, since no
# way between them then holds once the prefix moves.
function(qvagent_install_way out from to)
  set(way "")
  if(NOT IS_ABSOLUTE "${from}" AND NOT IS_ABSOLUTE "${to}")
    # Any absolute base will do: only the folders below it count.
    file(RELATIVE_PATH way "/prefix/${from}" "/prefix/${to}")
    string(REGEX REPLACE "(.)/$" "\\1" way "${way}")
    if(way STREQUAL "")
      set(way ".")
    endif()
  endif()
  set(${out} "${way}" PARENT_SCOPE)
endfunction()
