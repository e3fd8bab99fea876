# Run by the install before it copies anything: notes which of the folders
# it is about to fill do not exist yet, so that an uninstall may take away
# the ones the install made once they are empty, and no other.
#   VSX_INSTALL_FOLDERS  the install's folders, relative to the prefix
# Sets VSX_DESTDIR (DESTDIR made absolute, or empty), VSX_MADE_FOLDERS and
# VSX_ZSH_COMPLETION_DIR: zsh reads a system's own completions from
# vendor-completions under /usr and a local one's from site-functions.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(VSX_ZSH_COMPLETION_DIR share/zsh/vendor-completions)
else()
  set(VSX_ZSH_COMPLETION_DIR share/zsh/site-functions)
endif()
list(APPEND VSX_INSTALL_FOLDERS ${VSX_ZSH_COMPLETION_DIR})
set(VSX_DESTDIR "$ENV{DESTDIR}")
if(NOT VSX_DESTDIR STREQUAL "")
  get_filename_component(VSX_DESTDIR "${VSX_DESTDIR}" ABSOLUTE)
endif()
set(VSX_MADE_FOLDERS "")
foreach(folder IN LISTS VSX_INSTALL_FOLDERS)
  get_filename_component(path "${VSX_DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}" ABSOLUTE)
  while(NOT IS_DIRECTORY "${path}" AND NOT path STREQUAL "/")
    list(APPEND VSX_MADE_FOLDERS "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES VSX_MADE_FOLDERS)
