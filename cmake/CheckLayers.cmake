# SPDX-License-Identifier: GPL-3.0-or-later
# The layers' dependency rule, checked on every build (cmake -P):
#
#   timer -> print, popups -> screen, platform;  timer, results -> crew -> platform
#
# A file of a layer may include headers of its own folder and of the folders
# below it only; only src/screen/ includes curses; only src/platform/ includes
# cairo, pango, fontconfig, CUPS or libpaper; only src/crew/ includes hiredis.
# A breach stops the build with the file, the line and the rule. The layers'
# libraries link what they may use, but every header sits under one include
# root, so without this check a platform file could include a timer header and
# still build.
#
# Usage: cmake -DSOURCE_DIR=<src> -DSTAMP=<file> -P CheckLayers.cmake

cmake_policy(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT STAMP)
  message(FATAL_ERROR "CheckLayers.cmake needs SOURCE_DIR and STAMP")
endif()

# What each folder may include besides itself.
set(allowed_platform "")
set(allowed_screen platform)
set(allowed_popups screen platform)
set(allowed_print popups screen platform)
set(allowed_crew platform)
set(allowed_timer crew print popups screen platform)
set(allowed_results crew platform)
set(layers platform screen popups print crew timer results)

set(curses_headers "^(n?curses(w)?/|n?curses\\.h$|term\\.h$|form\\.h$|panel\\.h$|menu\\.h$|ncursesw?/)")
set(printing_headers "^(cairo|pango/|fontconfig/|cups/|paper\\.h$|glib)")
set(redis_headers "^(hiredis/|hiredis\\.h$)")

set(breaches "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.hpp)
  foreach(path IN LISTS files)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown ${SOURCE_DIR}/.. ${path})
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"([^\"/]+)/[^\"]*\"")
        set(folder ${CMAKE_MATCH_1})
        if(folder IN_LIST layers AND NOT folder STREQUAL layer
           AND NOT folder IN_LIST allowed_${layer})
          list(APPEND breaches "${shown}: ${line}: ${layer} may not include ${folder}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "${curses_headers}" AND NOT layer STREQUAL "screen")
          list(APPEND breaches "${shown}: ${line}: only src/screen/ uses curses")
        endif()
        if(header MATCHES "${printing_headers}" AND NOT layer STREQUAL "platform")
          list(APPEND breaches "${shown}: ${line}: only src/platform/ uses the printing libraries")
        endif()
        if(header MATCHES "${redis_headers}" AND NOT layer STREQUAL "crew")
          list(APPEND breaches "${shown}: ${line}: only src/crew/ uses hiredis")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaches)
  list(JOIN breaches "\n  " shown_breaches)
  message(FATAL_ERROR "The layers' dependency rule is broken:\n  ${shown_breaches}")
endif()
file(TOUCH ${STAMP})
