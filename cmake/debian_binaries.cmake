# Run by CPack on the staged installation, before the .deb is made. The binaries are stripped
# as Debian strips them (the symbols and the .comment and .note sections go), then
# dpkg-shlibdeps works out the package's dependencies from them. The program's own libraries
# become Depends; the libraries of the modules in its folder under lib (the window, loaded
# only when it is chosen) become Recommends, so that a machine without a display can leave
# them out.
find_program(dpkg_shlibdeps dpkg-shlibdeps REQUIRED)
find_program(strip_program strip REQUIRED)

set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
file(GLOB programs ${usr}/bin/*)
file(GLOB_RECURSE modules ${usr}/lib/*.so)
list(FILTER modules INCLUDE REGEX "/torvek/[^/]*\\.so$")
if(NOT programs)
  message(FATAL_ERROR "no program staged under ${usr}/bin")
endif()

foreach(binary ${programs} ${modules})
  set(unneeded)
  if(binary MATCHES "\\.so$")
    set(unneeded --strip-unneeded)
  endif()
  execute_process(COMMAND ${strip_program} --remove-section=.comment --remove-section=.note
                          ${unneeded} ${binary} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot strip ${binary}")
  endif()
endforeach()

# dpkg-shlibdeps reads debian/control from its working directory.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: torvek\n\nPackage: torvek\nArchitecture: any\n")
set(arguments -O -dDepends ${programs})
if(modules)
  list(APPEND arguments -dRecommends ${modules})
endif()
execute_process(
  COMMAND ${dpkg_shlibdeps} ${arguments}
  WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE substvars
  ERROR_VARIABLE errors
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
endif()

string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
