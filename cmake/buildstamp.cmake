# The build stamp: build_id, the checkout's short commit hash with a "+" when
# the tracked files differ from it (or "58751da" without version control), and
# build_date, the day of the build as "Apr 6 2020" whatever the locale.
#
# Included from CMakeLists.txt it defines bt_attach_build_stamp(<target>),
# which makes the target's sources able to include "buildstamp.h" and rewrites
# that header before the target builds. Run with -P it writes the header, and
# only when its text changes, so that an unchanged stamp recompiles nothing.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_package(Git QUIET)
  set(BT_BUILD_STAMP_DIR ${CMAKE_BINARY_DIR}/buildstamp)
  # Every build runs it: a new commit gives a new id without a fresh configure.
  add_custom_target(bt_build_stamp
    COMMAND ${CMAKE_COMMAND}
      -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
      -DGIT_EXECUTABLE=${GIT_EXECUTABLE}
      -DOUTPUT=${BT_BUILD_STAMP_DIR}/buildstamp.h
      -P ${CMAKE_CURRENT_LIST_FILE}
    BYPRODUCTS ${BT_BUILD_STAMP_DIR}/buildstamp.h
    VERBATIM)
  function(bt_attach_build_stamp target)
    add_dependencies(${target} bt_build_stamp)
    target_include_directories(${target} PRIVATE ${BT_BUILD_STAMP_DIR})
  endfunction()
  return()
endif()

set(id 58751da)
if(GIT_EXECUTABLE)
  # Sources unpacked inside some other checkout are no checkout of their own:
  # the prefix is empty only at the top of one.
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --show-prefix
    RESULT_VARIABLE failed OUTPUT_VARIABLE prefix ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed AND prefix STREQUAL "")
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
      RESULT_VARIABLE failed OUTPUT_VARIABLE hash ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT failed AND hash MATCHES "^[0-9a-f]+$")
    set(id ${hash})
    # No optional locks: a build must not hold the index lock that a git
    # command run meanwhile needs.
    execute_process(COMMAND ${GIT_EXECUTABLE} --no-optional-locks -C ${SOURCE_DIR}
        status --porcelain --untracked-files=no
      RESULT_VARIABLE failed OUTPUT_VARIABLE changes ERROR_QUIET)
    if(failed OR NOT changes STREQUAL "")
      string(APPEND id "+")
    endif()
  endif()
endif()

# One reading of the clock: a build running over midnight at a month's end
# would otherwise stamp a date that never was. SOURCE_DATE_EPOCH, when set,
# stands for the clock. Month names spelled out here: strftime's would follow
# the locale.
string(TIMESTAMP today "%Y;%m;%d")
list(GET today 0 year)
list(GET today 1 month)
list(GET today 2 day)
math(EXPR month_index "${month} - 1")
math(EXPR day "${day}")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET months ${month_index} month_name)

set(text "// Written by cmake/buildstamp.cmake at build time.\n#pragma once\n#define BT_BUILD_ID \"${id}\"\n#define BT_BUILD_DATE \"${month_name} ${day} ${year}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
