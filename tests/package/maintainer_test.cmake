# The packages' Maintainer as Debian's tools take it from the environment, case by case:
#   cmake -DSOURCE_DIR=... -P tests/package/maintainer_test.cmake
cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/maintainer.cmake)
set(placeholder "TORVEK developers <torvek@example.org>")
set(failures 0)
# Each case: DEBFULLNAME|DEBEMAIL|NAME|EMAIL|explicit|expected
set(cases
  "Ada Lovelace|ada@example.net||||Ada Lovelace <ada@example.net>"
  "|Ada Lovelace <ada@example.net>||||Ada Lovelace <ada@example.net>"
  "Grace Hopper|Ada Lovelace <ada@example.net>||||Grace Hopper <ada@example.net>"
  "||Ada Lovelace|ada@example.net||Ada Lovelace <ada@example.net>"
  "Ada Lovelace|||||${placeholder}"
  "|ada@example.net||||${placeholder}"
  "Ada Lovelace|not an address||||${placeholder}"
  "|||||${placeholder}"
  "Ada Lovelace|ada@example.net|||Given <given@example.org>|Given <given@example.org>")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  set(index 0)
  foreach(variable DEBFULLNAME DEBEMAIL NAME EMAIL)
    list(GET fields ${index} value)
    set(ENV{${variable}} "${value}")
    math(EXPR index "${index} + 1")
  endforeach()
  list(GET fields 4 explicit)
  list(GET fields 5 expected)
  torvek_maintainer(got "${explicit}" "${placeholder}")
  if(NOT got STREQUAL expected)
    message(SEND_ERROR "case \"${case}\": got \"${got}\"")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} maintainer cases failed")
endif()
