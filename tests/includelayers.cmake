# Fails when a file of device/, settings/, charts/, station/ or app/ includes
# a header of a folder its library does not link, or reaches out of its folder
# with "../". Every header is reachable from the project root, so without this
# such an include would build.
#
#   cmake -DSOURCE_DIR=<root> -DTABLE=<build>/tests/includelayers_table.cmake -P includelayers.cmake
#
# TABLE sets BT_LAYERS and, per folder, BT_MAY_INCLUDE_<folder>.
include(${TABLE})

set(offences 0)
foreach(folder ${BT_LAYERS})
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${files})
    file(READ ${SOURCE_DIR}/${file} text)
    # One list element per line: drop what a CMake list would not keep apart.
    string(REGEX REPLACE "[][;\\\\]" "" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)")
        continue()
      endif()
      set(header ${CMAKE_MATCH_1})
      if(header MATCHES "^\\.\\./")
        message("${file}:${number}: includes ${header}: name headers of other folders from the root")
        math(EXPR offences "${offences} + 1")
      elseif(header MATCHES "^([a-z]+)/")
        set(used ${CMAKE_MATCH_1})
        list(FIND BT_LAYERS ${used} is_layer)
        list(FIND BT_MAY_INCLUDE_${folder} ${used} allowed)
        if(is_layer GREATER -1 AND allowed EQUAL -1)
          string(REPLACE ";" ", " may "${BT_MAY_INCLUDE_${folder}}")
          message("${file}:${number}: includes ${header}, but ${folder}/ may include only ${may}")
          math(EXPR offences "${offences} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) against the layers")
endif()
