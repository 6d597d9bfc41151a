# SPDX-License-Identifier: GPL-3.0-or-later
# QUILLBOX_SANITIZE: every target built with AddressSanitizer and
# UndefinedBehaviorSanitizer; any report ends the program with an error. Qt
# and the system libraries are not instrumented: what of theirs LeakSanitizer
# finds still allocated at exit is named in sanitizers/lsan-suppressions.txt.
set(QUILLBOX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
add_compile_options(${QUILLBOX_SANITIZER_FLAGS})
add_link_options(${QUILLBOX_SANITIZER_FLAGS})

# The options and the suppressions, compiled into each program that follows.
set(suppressions ${CMAKE_CURRENT_LIST_DIR}/sanitizers/lsan-suppressions.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${suppressions})
file(READ ${suppressions} QUILLBOX_LSAN_SUPPRESSIONS)
configure_file(${CMAKE_CURRENT_LIST_DIR}/sanitizers/defaults.cpp.in
               ${CMAKE_BINARY_DIR}/sanitizerdefaults.cpp @ONLY)
add_library(quillbox_sanitizer_defaults INTERFACE)
target_sources(quillbox_sanitizer_defaults INTERFACE
  $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_BINARY_DIR}/sanitizerdefaults.cpp>)
link_libraries(quillbox_sanitizer_defaults)
