# Run by the install once everything is in place: writes the record that
# make uninstall follows. It keeps the DESTDIR and the prefix of this
# install, each file installed with its SHA-256 as installed, and the
# folders the install made (cmake/install_begin.cmake found them):
#   destdir <DESTDIR, absolute, or empty>
#   prefix <prefix>
#   file <sha256> <path below DESTDIR>
#   folder <path, DESTDIR included>
#   VSX_INSTALL_RECORD  where to write it
set(record "destdir ${VSX_DESTDIR}\nprefix ${CMAKE_INSTALL_PREFIX}\n")
foreach(installed IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(SHA256 "${VSX_DESTDIR}${installed}" sum)
  string(APPEND record "file ${sum} ${installed}\n")
endforeach()
foreach(folder IN LISTS VSX_MADE_FOLDERS)
  string(APPEND record "folder ${folder}\n")
endforeach()
file(WRITE "${VSX_INSTALL_RECORD}" "${record}")
message(STATUS "Install record: ${VSX_INSTALL_RECORD}")
