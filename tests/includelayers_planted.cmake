# Runs the include check (includelayers.cmake) on small trees planted here:
# one that keeps to the layers, and trees with one fault each that the check
# must refuse with the right messages. A check that stops seeing a fault then
# fails the suite instead of passing everything.
#
#   cmake -DCHECK=<source>/tests/includelayers.cmake -DWORK_DIR=<dir> -P includelayers_planted.cmake
cmake_minimum_required(VERSION 3.21)

# The trees go into a folder of this run's own in WORK_DIR, removed at the
# end: copies of the check run at once plant nothing into each other's trees.
string(RANDOM LENGTH 8 run)
while(EXISTS ${WORK_DIR}/planted-${run})
  string(RANDOM LENGTH 8 run)
endwhile()
set(WORK_DIR ${WORK_DIR}/planted-${run})

# Plants, as ${tree}, a tree whose files include only what their libraries
# link, with the project's link lists in ${tree}/table.cmake.
macro(plant name)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  file(WRITE ${tree}/table.cmake
    "set(BT_LINKS_resources \"\")\n"
    "set(BT_LINKS_settings \"\")\n"
    "set(BT_LINKS_charts \"\")\n"
    "set(BT_LINKS_device \"bt_settings\")\n"
    "set(BT_LINKS_station \"bt_device;bt_charts;bt_settings\")\n"
    "set(BT_LINKS_app \"bt_station;bt_device;bt_charts;bt_settings\")\n")
  file(WRITE ${tree}/src/settings/s.h "#pragma once\n#include <QString>\n")
  file(WRITE ${tree}/src/charts/c.h "#pragma once\n")
  file(WRITE ${tree}/src/device/d.h "#pragma once\n#include \"settings/s.h\"\n")
  # A ".." that stays within what the folder may include is no fault.
  file(WRITE ${tree}/src/device/d.cpp "#include \"device/d.h\"\n#include \"device/../settings/s.h\"\n#include \"./d.h\"\n")
  file(WRITE ${tree}/src/station/t.h "#pragma once\n#include \"device/d.h\"\n#include \"charts/c.h\"\n")
  file(WRITE ${tree}/src/app/w.cpp "#include \"station/t.h\"\n  #  include <settings/s.h>\n")
endmacro()

set(failures "")

# Runs the check on ${tree}: it must pass when no message is given, else fail
# with each message and with as many offences as messages.
function(expect name)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree}/src -DTABLE=${tree}/table.cmake -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  list(LENGTH ARGN count)
  set(wrong "")
  if(count EQUAL 0)
    if(NOT result EQUAL 0)
      set(wrong "the check refused it")
    endif()
  elseif(result EQUAL 0)
    set(wrong "the check passed it")
  else()
    foreach(text IN LISTS ARGN ITEMS "${count} include(s) or link(s) against the layers")
      string(FIND "${out}" "${text}" at)
      if(at EQUAL -1)
        string(APPEND wrong "\n    no \"${text}\"")
      endif()
    endforeach()
  endif()
  if(NOT wrong STREQUAL "")
    message("${name}: ${wrong}\n  the check said:\n${out}")
    set(failures ${failures} ${name} PARENT_SCOPE)
  endif()
endfunction()

plant(clean)
expect(clean)

plant(dotdot_inside)
file(APPEND ${tree}/src/device/d.cpp "#include \"settings/../station/t.h\"\n")
expect(dotdot_inside
  "device/d.cpp:4: includes settings/../station/t.h (station/t.h), but device/ may include only device, settings")

plant(leading_dotdot)
file(WRITE ${tree}/src/station/t.cpp "#include \"station/t.h\"\n#include \"../device/d.h\"\n")
expect(leading_dotdot "station/t.cpp:2: includes ../device/d.h: name headers of other folders from the root")

plant(out_of_project)
file(APPEND ${tree}/src/app/w.cpp "#include \"app/../../outside.h\"\n")
expect(out_of_project "app/w.cpp:3: includes app/../../outside.h: name headers of other folders from the root")

plant(upward_include)
file(APPEND ${tree}/src/charts/c.h "#include \"settings/s.h\"\n")
expect(upward_include "charts/c.h:2: includes settings/s.h, but charts/ may include only charts")

plant(upward_link)
file(APPEND ${tree}/table.cmake "list(APPEND BT_LINKS_device bt_station)\n")
file(APPEND ${tree}/src/device/d.cpp "#include \"station/t.h\"\n")
expect(upward_link
  "CMakeLists.txt: bt_device links bt_station, but bt_device may link only the layers below device/: settings, charts"
  "device/d.cpp:4: includes station/t.h, but device/ may include only device, settings")

plant(sideways_link)
file(APPEND ${tree}/table.cmake "set(BT_LINKS_settings bt_charts)\n")
expect(sideways_link
  "CMakeLists.txt: bt_settings links bt_charts, but settings/ is at the bottom: bt_settings may link no other layer")

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  list(JOIN failures ", " failures)
  message(FATAL_ERROR "the include check is wrong on: ${failures}")
endif()
