# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a layer's library calls curses, with or without its headers: its
# undefined symbols must not be any that libncursesw or libtinfo define. Only
# src/screen/ may call curses; the include check (CheckLayers.cmake) cannot see
# a function declared by hand. Run on each other layer's archive after it is
# built (cmake -P).
#
# Usage: cmake -DNM=<nm> -DARCHIVE=<lib.a> -DNCURSES=<so> -DTINFO=<so> -P CheckNoCurses.cmake

cmake_policy(VERSION 3.25)

execute_process(COMMAND ${NM} -u --format=just-symbols ${ARCHIVE}
  OUTPUT_VARIABLE undefined RESULT_VARIABLE status ERROR_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} cannot read ${ARCHIVE}")
endif()
string(REGEX REPLACE "\n+" ";" undefined "${undefined}")

set(curses_symbols "")
foreach(library ${NCURSES} ${TINFO})
  execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${library}
    OUTPUT_VARIABLE defined RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} cannot read ${library}")
  endif()
  string(REGEX REPLACE "@[^\n]*" "" defined "${defined}")
  string(REGEX REPLACE "\n+" ";" defined "${defined}")
  list(APPEND curses_symbols ${defined})
endforeach()

set(calls "")
foreach(symbol IN LISTS undefined)
  if(symbol AND symbol IN_LIST curses_symbols)
    list(APPEND calls ${symbol})
  endif()
endforeach()
if(calls)
  list(REMOVE_DUPLICATES calls)
  list(JOIN calls ", " shown)
  get_filename_component(name ${ARCHIVE} NAME)
  message(FATAL_ERROR "${name} calls curses (${shown}): only src/screen/ may")
endif()
