# The seam check itself: it finds every spelling of an include from
# platform/ into the logic, and lets the machine's own includes through.
# Run with -DCHECK=<check_seam.cmake> -DWORK=<a scratch folder>.
# Each case: what the check should say, the folder under platform/ of the
# including file, the include.
set(cases
  "bad|.|#include \"ui/run.h\""
  "bad|.|#include \"../ui/run.h\""
  "bad|x11|#include \"../../ui/run.h\""
  "bad|x11|#include <ui/run.h>"
  "bad|.|  #  include   \"./../engine/journal.h\""
  "bad|.|#include \"x11/../../views/qt/main_window.h\""
  "bad|win32|#include \"..\\..\\fileass\\file_registration.h\""
  "good|.|#include \"platform/platform.h\""
  "good|x11|#include \"x11_input.h\""
  "good|x11|#include \"../platform.h\""
  "good|x11|#include \"../ui/dialog.h\""
  "good|.|#include <string>"
  "good|.|#include <X11/Xlib.h>"
)
set(failures "")
set(n 0)
foreach(case IN LISTS cases)
  math(EXPR n "${n} + 1")
  string(REGEX MATCH "^([a-z]+)\\|([a-z0-9.]+)\\|(.*)$" parts "${case}")
  set(expected "${CMAKE_MATCH_1}")
  set(folder "${CMAKE_MATCH_2}")
  set(include "${CMAKE_MATCH_3}")
  set(tree "${WORK}/seam-${n}")
  file(REMOVE_RECURSE "${tree}")
  file(WRITE "${tree}/platform/${folder}/source.cpp" "// a fixture\n${include}\nint x;\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${tree} -P "${CHECK}" RESULT_VARIABLE code
                  OUTPUT_QUIET ERROR_VARIABLE said)
  if(expected STREQUAL "bad" AND code EQUAL 0)
    list(APPEND failures "let through: ${include}")
  elseif(expected STREQUAL "good" AND NOT code EQUAL 0)
    list(APPEND failures "refused: ${include} (${said})")
  elseif(expected STREQUAL "bad" AND NOT said MATCHES "source.cpp")
    list(APPEND failures "refused without naming the file: ${include} (${said})")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "the seam check is wrong:\n  ${text}")
endif()
message(STATUS "the seam check: ${n} cases as expected")
