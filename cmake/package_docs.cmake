# Makes the files a Debian system expects beside a program, from the ones
# kept in the repository, so that each text is written once:
#   copyright     machine-readable, with the licence of LICENSE
#   changelog.gz  CHANGELOG.md in the Debian changelog form
#   vsx128.1.gz   the manual page
# All are compressed with gzip -9n, which leaves out names and times, so the
# same sources give the same bytes.
#
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DPACKAGE=vsx128 -DVERSION=1.0
#         -DMAINTAINER="Name <address>" -P cmake/package_docs.cmake
foreach(required SOURCE_DIR OUTPUT_DIR PACKAGE VERSION MAINTAINER)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "package_docs.cmake needs -D${required}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY "${OUTPUT_DIR}")

function(gzip_to source target)
  execute_process(COMMAND gzip -9n -c "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip of ${source} failed")
  endif()
endfunction()

# The lines of a text file, empty ones kept. A ';' would split a CMake list
# and brackets would join its items, so they travel as placeholders and
# restore() puts them back.
function(read_lines path out)
  file(READ "${path}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(restore variable)
  string(REPLACE "<semicolon>" ";" text "${${variable}}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# copyright: the licence's notice after its "Copyright (c)" line, one space
# in, a blank line written as " .".
read_lines("${SOURCE_DIR}/LICENSE" license)
set(holder "")
set(notice "")
foreach(line IN LISTS license)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(holder STREQUAL "")
    # The licence's title.
  elseif(line STREQUAL "")
    if(NOT notice STREQUAL "")
      string(APPEND notice " .\n")
    endif()
  else()
    string(APPEND notice " ${line}\n")
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "LICENSE has no \"Copyright (c)\" line")
endif()
restore(notice)
file(WRITE "${OUTPUT_DIR}/copyright"
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: ${PACKAGE}\n"
     "Upstream-Contact: ${MAINTAINER}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${holder}\n"
     "License: Expat\n"
     "${notice}")

# changelog: each "## VERSION (YYYY-MM-DD)" of CHANGELOG.md becomes an entry,
# each "- " item a "  * " line, its following lines four spaces in.
read_lines("${SOURCE_DIR}/CHANGELOG.md" changes)
set(entries "")
set(trailer "")
set(newest "")
foreach(line IN LISTS changes)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2}" OUTPUT_VARIABLE date
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "CHANGELOG.md: not a date: ${CMAKE_MATCH_2}")
    endif()
    if(NOT trailer STREQUAL "")
      string(APPEND entries "\n${trailer}\n\n")
    endif()
    if(newest STREQUAL "")
      set(newest "${version}")
    endif()
    string(APPEND entries "${PACKAGE} (${version}) unstable<semicolon> urgency=medium\n\n")
    set(trailer " -- ${MAINTAINER}  ${date}")
  elseif(trailer STREQUAL "")
    # The title and the words before the first release.
  elseif(line MATCHES "^- (.*)$")
    string(APPEND entries "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$")
    string(APPEND entries "    ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: a line that is neither an item nor its text: ${line}")
  endif()
endforeach()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is '${newest}', the program's version ${VERSION}")
endif()
string(APPEND entries "\n${trailer}\n")
restore(entries)
file(WRITE "${OUTPUT_DIR}/changelog" "${entries}")
gzip_to("${OUTPUT_DIR}/changelog" "${OUTPUT_DIR}/changelog.gz")
file(REMOVE "${OUTPUT_DIR}/changelog")

gzip_to("${SOURCE_DIR}/man/${PACKAGE}.1" "${OUTPUT_DIR}/${PACKAGE}.1.gz")
