# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE).
#
# dpkg-shlibdeps names, with their minimum versions, the libraries that the
# timer links directly. The timer also relies on libraries that it may reach
# only through others (libtinfo through libncursesw, say) and on fonts that it
# loads by name; those are named here, unversioned, unless dpkg-shlibdeps
# already gives them, so the Depends field lists each package once.

# cpack reads this file without the project's policies.
cmake_policy(VERSION 3.25)

if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# The sonames the binary links directly.
set(talvorn_linked "")
if(CPACK_DEBIAN_PACKAGE_SHLIBDEPS AND CPACK_TALVORN_READELF)
  execute_process(COMMAND ${CPACK_TALVORN_READELF} -d ${CPACK_TALVORN_BINARY}
    OUTPUT_VARIABLE talvorn_dynamic RESULT_VARIABLE talvorn_status ERROR_QUIET)
  if(talvorn_status EQUAL 0)
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" talvorn_entries "${talvorn_dynamic}")
    foreach(entry IN LISTS talvorn_entries)
      string(REGEX REPLACE "^Shared library: \\[(.+)\\]$" "\\1" soname "${entry}")
      list(APPEND talvorn_linked "${soname}")
    endforeach()
  endif()
endif()

set(talvorn_depends "")
foreach(entry IN LISTS CPACK_TALVORN_RUNTIME_LIBRARIES)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 soname)
  list(GET entry 1 package)
  if(NOT soname IN_LIST talvorn_linked)
    list(APPEND talvorn_depends ${package})
  endif()
endforeach()
list(APPEND talvorn_depends ${CPACK_TALVORN_FONT_PACKAGES})
list(JOIN talvorn_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
