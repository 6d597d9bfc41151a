# SPDX-License-Identifier: GPL-3.0-or-later
# Fails while a translation lacks a text of the sources or leaves one
# unfinished: lupdate runs on a copy of each .ts file, which must come out
# as the file is, and lrelease must find every text translated.
#
#   cmake -DLUPDATE=... -DLRELEASE=... -DWORK=<folder> "-DTS_FILES=a.ts;b.ts"
#         "-DSOURCES=..." "-DINCLUDES=..." "-DOPTIONS=..." -P checktranslations.cmake
file(MAKE_DIRECTORY ${WORK})
set(includes)
foreach(dir ${INCLUDES})
  list(APPEND includes -I${dir})
endforeach()
set(failed FALSE)
foreach(ts ${TS_FILES})
  get_filename_component(name ${ts} NAME)
  set(copy ${WORK}/${name})
  configure_file(${ts} ${copy} COPYONLY)
  execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${includes} ${SOURCES} -ts ${copy}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result)
    message(SEND_ERROR "lupdate failed on ${name}:\n${out}")
    set(failed TRUE)
    continue()
  endif()
  file(READ ${ts} before)
  file(READ ${copy} after)
  if(NOT before STREQUAL after)
    message(SEND_ERROR "${name} is not up to date with the sources (${out}): run "
                       "`cmake --build <build folder> --target update_translations` and translate what is new")
    set(failed TRUE)
  endif()
  execute_process(COMMAND ${LRELEASE} ${copy} -qm ${WORK}/check.qm
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${name}: ${out}")
  if(result OR NOT out MATCHES "\\(([0-9]+) finished and 0 unfinished\\)" OR out MATCHES "untranslated")
    message(SEND_ERROR "${name} has unfinished or untranslated texts:\n${out}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "The translations are not complete")
endif()
