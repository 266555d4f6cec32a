# Copies what is hosted into a folder of its own (the browser build's site/), so that a server
# given that folder shows the page and nothing else of the build.
#   cmake -DMANIFEST=FILE -DSITE=DIR -P stage_site.cmake
# MANIFEST holds one "DESTINATION|SOURCE" line per file; DESTINATION is relative to SITE.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE})
file(STRINGS ${MANIFEST} entries)
foreach(entry ${entries})
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 destination)
  list(GET entry 1 source)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "a hosted file is missing: ${source}")
  endif()
  get_filename_component(folder ${SITE}/${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(COPY_FILE ${source} ${SITE}/${destination})
endforeach()
