# The seam runs one way: the machine's folder never includes the logic that
# drives it. Run with -DSOURCE_DIR=<checkout>.
#
# Every include is taken as the compiler could find it: in quotes or in
# angle brackets, from the checkout's top (the include path) or relative to
# the including file, with "." and ".." resolved. An include that leads into
# one of the folders above the machine is an offender, however it is spelt.
cmake_policy(SET CMP0057 NEW)
set(above engine component ui views fileass llib)
get_filename_component(top "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE sources "${top}/platform/*.h" "${top}/platform/*.hpp" "${top}/platform/*.cpp" "${top}/platform/*.c")

# The folder of the checkout that `path` (absolute, normalised) lies in,
# or "" when it lies outside the checkout.
function(top_folder path out)
  file(RELATIVE_PATH relative "${top}" "${path}")
  if(relative MATCHES "^\\.\\./" OR relative STREQUAL "..")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "/.*" "" first "${relative}")
  set(${out} "${first}" PARENT_SCOPE)
endfunction()

set(offenders "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  get_filename_component(here "${source}" DIRECTORY)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
      continue()
    endif()
    string(REPLACE "\\" "/" included "${CMAKE_MATCH_1}")
    # Where it would be found: beside the including file, or from the top.
    set(places "")
    if(NOT IS_ABSOLUTE "${included}")
      get_filename_component(beside "${here}/${included}" ABSOLUTE)
      get_filename_component(fromTop "${top}/${included}" ABSOLUTE)
      list(APPEND places "${beside}" "${fromTop}")
    else()
      get_filename_component(absolute "${included}" ABSOLUTE)
      list(APPEND places "${absolute}")
    endif()
    foreach(place IN LISTS places)
      top_folder("${place}" folder)
      if(folder IN_LIST above)
        file(RELATIVE_PATH relative "${top}" "${source}")
        string(STRIP "${line}" shown)
        list(APPEND offenders "${relative}: ${shown}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " text)
  message(FATAL_ERROR "platform/ includes the logic above it:\n  ${text}")
endif()
