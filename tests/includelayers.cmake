# Fails when a library links a layer that is not below its own, when a file of
# settings/, charts/, device/, station/ or app/ includes a header of a folder
# its library does not link, or when an include climbs out of its folder or
# out of the project. Every header is reachable from the project root, so
# without this such an include would build.
#
#   cmake -DSOURCE_DIR=<root> -DTABLE=<build>/tests/includelayers_table.cmake -P includelayers.cmake
#
# TABLE sets BT_LINKS_<folder>, the bt_ libraries that bt_<folder> links.
cmake_minimum_required(VERSION 3.21)

# The layers from the bottom up; the folders of one level link none of each other.
set(levels "settings charts" device station app)

include(${TABLE})
# A relative root would glob nothing and pass everything.
cmake_path(ABSOLUTE_PATH SOURCE_DIR)

set(layers "")
foreach(level IN LISTS levels)
  string(REPLACE " " ";" level "${level}")
  foreach(folder IN LISTS level)
    set(below_${folder} ${layers})
  endforeach()
  list(APPEND layers ${level})
endforeach()

# A folder may include itself and the layers below it that its library links.
set(offences 0)
foreach(folder IN LISTS layers)
  set(may_include_${folder} ${folder})
  foreach(link IN LISTS BT_LINKS_${folder})
    string(REGEX REPLACE "^bt_" "" used "${link}")
    if(used IN_LIST below_${folder})
      list(APPEND may_include_${folder} ${used})
    elseif(used IN_LIST layers)
      if(below_${folder})
        string(REPLACE ";" ", " may "${below_${folder}}")
        message("CMakeLists.txt: bt_${folder} links ${link}, but bt_${folder} may link only the layers below ${folder}/: ${may}")
      else()
        message("CMakeLists.txt: bt_${folder} links ${link}, but ${folder}/ is at the bottom: bt_${folder} may link no other layer")
      endif()
      math(EXPR offences "${offences} + 1")
    endif()
  endforeach()
endforeach()

set(read 0)
foreach(folder IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  foreach(file ${files})
    math(EXPR read "${read} + 1")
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
      # Judged by the folder it reaches: "settings/../station/x.h" is station's.
      cmake_path(SET reached NORMALIZE "${header}")
      if(reached MATCHES "^\\.\\.(/|$)")
        message("${file}:${number}: includes ${header}: name headers of other folders from the root")
        math(EXPR offences "${offences} + 1")
      elseif(reached MATCHES "^([a-z]+)/")
        set(used ${CMAKE_MATCH_1})
        if(used IN_LIST layers AND NOT used IN_LIST may_include_${folder})
          if(NOT reached STREQUAL header)
            string(APPEND header " (${reached})")
          endif()
          string(REPLACE ";" ", " may "${may_include_${folder}}")
          message("${file}:${number}: includes ${header}, but ${folder}/ may include only ${may}")
          math(EXPR offences "${offences} + 1")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(read EQUAL 0)
  message(FATAL_ERROR "found no file of the layers under ${SOURCE_DIR}")
endif()
if(offences GREATER 0)
  message(FATAL_ERROR "${offences} include(s) or link(s) against the layers")
endif()
