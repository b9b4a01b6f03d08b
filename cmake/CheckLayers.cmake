# SPDX-License-Identifier: GPL-3.0-or-later
# The layers' dependency rule, checked on every build (cmake -P):
#
#   timer -> crew, print, popups -> screen, platform;  results -> crew, platform;
#   crew -> platform
#   results -> the timer's race logic (the files of the talvorn_race library)
#
# The race logic is the part of the timer that the results desk links: the
# model and the journal sub-folders whole, the stream check and the streams a
# journal holds, and the results file's line form. Its files may include one another, the
# platform and the screen's key record, and nothing else of the timer or the
# screen; results may include exactly those timer files and nothing else of
# the timer.
#
# Inside the timer the sub-folders are floors, each standing on those below it:
#
#   program -> archive, screens;  archive -> journal, files;
#   screens -> session -> journal, files -> model
#
# model holds the race's values (clock, finish table and records, the grid's
# layout, the click rule); journal and files keep them; session is what one run
# holds and is handed (the program's state and services, the arrival listener);
# screens draw and take input; archive and program sit on top. A file may
# include its own sub-folder and the floors below it only.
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

# What each of the timer's sub-folders may include of the timer besides itself.
set(floor_model "")
set(floor_journal model)
set(floor_files model)
set(floor_session journal files model)
set(floor_screens session journal files model)
set(floor_archive journal files model)
set(floor_program archive screens session journal files model)
set(floors model journal files session screens archive program)

# Paths below src/ of the race logic's files (keep in step with CMakeLists.txt).
set(race_files "^timer/(model/[^/]+|journal/[^/]+|archive/stream_[^/]+|archive/journal_streams\\.[ch]pp|files/results_file\\.[ch]pp)$")
set(race_may_use_screen "^screen/key_record\\.hpp$")

function(is_race_file path out)
  if(path MATCHES "${race_files}")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

set(curses_headers "^(n?curses(w)?/|n?curses\\.h$|term\\.h$|form\\.h$|panel\\.h$|menu\\.h$|ncursesw?/)")
set(printing_headers "^(cairo|pango/|fontconfig/|cups/|paper\\.h$|glib)")
set(redis_headers "^(hiredis/|hiredis\\.h$)")

# Notes a breach as file:line: include: rule (the line's number is looked up
# only when a breach is found).
function(add_breach path shown line rule)
  file(READ "${path}" content)
  string(FIND "${content}" "${line}" position)
  set(number 1)
  if(position GREATER 0)
    string(SUBSTRING "${content}" 0 ${position} before)
    string(REGEX MATCHALL "\n" line_ends "${before}")
    list(LENGTH line_ends count)
    math(EXPR number "${count} + 1")
  endif()
  set(breaches ${breaches} "${shown}:${number}: ${line}: ${rule}" PARENT_SCOPE)
endfunction()

set(breaches "")
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files ${SOURCE_DIR}/${layer}/*.cpp ${SOURCE_DIR}/${layer}/*.hpp)
  foreach(path IN LISTS files)
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    file(RELATIVE_PATH shown ${SOURCE_DIR}/.. ${path})
    file(RELATIVE_PATH below_src ${SOURCE_DIR} ${path})
    is_race_file(${below_src} in_race)
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"(([^\"/]+)/[^\"]*)\"")
        set(included ${CMAKE_MATCH_1})
        set(folder ${CMAKE_MATCH_2})
        is_race_file(${included} included_race)
        set(floor_breach "")
        if(layer STREQUAL "timer" AND folder STREQUAL "timer")
          string(REGEX MATCH "^timer/([^/]+)/" ignored ${below_src})
          set(own_floor ${CMAKE_MATCH_1})
          string(REGEX MATCH "^timer/([^/]+)/" ignored ${included})
          set(included_floor ${CMAKE_MATCH_1})
          if(NOT own_floor IN_LIST floors)
            set(floor_breach "src/timer/${own_floor}/ is no floor of the timer (cmake/CheckLayers.cmake lists them)")
          elseif(NOT included_floor IN_LIST floors)
            set(floor_breach "timer/${included_floor}/ is no floor of the timer (cmake/CheckLayers.cmake lists them)")
          elseif(NOT included_floor STREQUAL own_floor AND NOT included_floor IN_LIST floor_${own_floor})
            set(floor_breach "timer/${own_floor} may not include timer/${included_floor}, a floor above it or beside it")
          endif()
        endif()
        if(floor_breach)
          add_breach("${path}" "${shown}" "${line}" "${floor_breach}")
        elseif(in_race AND folder STREQUAL "timer" AND NOT included_race)
          add_breach("${path}" "${shown}" "${line}" "the race logic may include only its own timer files")
        elseif(in_race AND folder STREQUAL "screen" AND NOT included MATCHES "${race_may_use_screen}")
          add_breach("${path}" "${shown}" "${line}" "the race logic may include only the screen's key record")
        elseif(layer STREQUAL "results" AND folder STREQUAL "timer")
          if(NOT included_race)
            add_breach("${path}" "${shown}" "${line}" "results may include only the timer's race logic")
          endif()
        elseif(folder IN_LIST layers AND NOT folder STREQUAL layer
           AND NOT folder IN_LIST allowed_${layer})
          add_breach("${path}" "${shown}" "${line}" "${layer} may not include ${folder}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        set(header ${CMAKE_MATCH_1})
        if(header MATCHES "${curses_headers}" AND NOT layer STREQUAL "screen")
          add_breach("${path}" "${shown}" "${line}" "only src/screen/ uses curses")
        endif()
        if(header MATCHES "${printing_headers}" AND NOT layer STREQUAL "platform")
          add_breach("${path}" "${shown}" "${line}" "only src/platform/ uses the printing libraries")
        endif()
        if(header MATCHES "${redis_headers}" AND NOT layer STREQUAL "crew")
          add_breach("${path}" "${shown}" "${line}" "only src/crew/ uses hiredis")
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
