# Run by CPack on the staged installation, before the .deb files are made. The binaries are
# stripped as Debian strips them (the symbols and the .comment and .note sections go), then
# dpkg-shlibdeps works out each package's dependencies from them. For the program: its own
# libraries become Depends; the libraries of the modules in its folder under lib (the window,
# loaded only when it is chosen) become Recommends, so that a machine without a display can
# leave them out. For the Python module: the libraries it links, beside the Python it is built
# for.
cmake_policy(SET CMP0057 NEW)  # IN_LIST
find_program(dpkg_shlibdeps dpkg-shlibdeps REQUIRED)
find_program(strip_program strip REQUIRED)

function(strip_binaries)
  foreach(binary ${ARGN})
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
endfunction()

# The substitution variables dpkg-shlibdeps gives for these binaries (-dField files...).
function(shlibdeps package out)
  # dpkg-shlibdeps reads debian/control from its working directory.
  set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps-${package})
  file(MAKE_DIRECTORY ${work}/debian)
  file(WRITE ${work}/debian/control
       "Source: torvek\n\nPackage: ${package}\nArchitecture: any\n")
  execute_process(
    COMMAND ${dpkg_shlibdeps} -O ${ARGN}
    WORKING_DIRECTORY ${work}
    OUTPUT_VARIABLE substvars
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${errors}")
  endif()
  set(${out} "${substvars}" PARENT_SCOPE)
endfunction()

# With one package per component, each component is staged in a folder of its own name.
set(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
if(EXISTS ${staged}/torvek${CPACK_PACKAGING_INSTALL_PREFIX})
  set(usr ${staged}/torvek${CPACK_PACKAGING_INSTALL_PREFIX})
else()
  set(usr ${staged}${CPACK_PACKAGING_INSTALL_PREFIX})
endif()
file(GLOB programs ${usr}/bin/*)
file(GLOB_RECURSE modules ${usr}/lib/*.so)
list(FILTER modules INCLUDE REGEX "/torvek/[^/]*\\.so$")
if(NOT programs)
  message(FATAL_ERROR "no program staged under ${usr}/bin")
endif()
strip_binaries(${programs} ${modules})
set(arguments -dDepends ${programs})
if(modules)
  list(APPEND arguments -dRecommends ${modules})
endif()
shlibdeps(torvek substvars ${arguments})
string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_TORVEK_PACKAGE_DEPENDS "${CMAKE_MATCH_1}")
string(REGEX MATCH "shlibs:Recommends=([^\n]*)" _ "${substvars}")
set(CPACK_DEBIAN_TORVEK_PACKAGE_RECOMMENDS "${CMAKE_MATCH_1}")
# muParser is opened only when `torvek synthesise function --function` gives an expression
# (src/synthesis/expression.cpp), so dpkg-shlibdeps cannot see it: a recommendation of its own.
if(CPACK_DEBIAN_TORVEK_PACKAGE_RECOMMENDS)
  string(APPEND CPACK_DEBIAN_TORVEK_PACKAGE_RECOMMENDS ", libmuparser2v5")
else()
  set(CPACK_DEBIAN_TORVEK_PACKAGE_RECOMMENDS "libmuparser2v5")
endif()
message(STATUS "torvek Depends: ${CPACK_DEBIAN_TORVEK_PACKAGE_DEPENDS}")
message(STATUS "torvek Recommends: ${CPACK_DEBIAN_TORVEK_PACKAGE_RECOMMENDS}")

if("python" IN_LIST CPACK_COMPONENTS_ALL)
  file(GLOB_RECURSE extensions ${staged}/python${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*.so)
  if(NOT extensions)
    message(FATAL_ERROR "no Python module staged under ${staged}/python")
  endif()
  strip_binaries(${extensions})
  shlibdeps(python3-torvek substvars -dDepends ${extensions})
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" _ "${substvars}")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${CPACK_TORVEK_PYTHON_DEPENDS}, ${CMAKE_MATCH_1}")
  # muParser for synthesise.function's expressions, opened only then (as for the program);
  # pandas for Result.to_pandas and matplotlib for plots of the arrays, when wanted.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "libmuparser2v5")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pandas, python3-matplotlib")
  message(STATUS "python3-torvek Depends: ${CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS}")
endif()
