# The build holds the layers. Each area is a logic target, which links Qt Core
# at most, and a UI target (<logic>_ui) that links Qt Widgets and the logic:
#
#   quillcast_logic_library(<name> <sources...>)
#   quillcast_ui_library(<name> <sources...>)
#
# Include paths come with the targets one links, so a logic target has no
# Qt Widgets or Qt GUI include path and <QWidget> is not found there. Qt's
# common include folder would still find <QtWidgets/QWidget>; the folder
# cmake/logic_guard comes first in a logic target's own search path and stops
# that spelling too. tests/layers builds both spellings in a logic target and
# expects the build to refuse them.
include(${CMAKE_CURRENT_LIST_DIR}/QuillcastIncludes.cmake)
set(QUILLCAST_LOGIC_GUARD ${CMAKE_CURRENT_LIST_DIR}/logic_guard)

# With QUILLCAST_UNITY a target's files are compiled eight to a unit: most of
# a file's compile time goes into the Qt, standard and GoogleTest headers,
# which a unit reads once, so a whole build takes about 40% of the time. Names
# in a file's anonymous namespace must differ from those of the other files of
# its target; what several files share goes into a header of their own.
# `make tidy` configures a build without it, where every file compiles alone,
# so a missing include still shows there. The ThreadSanitizer build is without
# it too: built in units, the sanitizer lost sight of the window thread's locks
# of the mail worker's mutex and reported the accesses under them as races.
function(quillcast_unity target)
  if(QUILLCAST_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()

function(quillcast_logic_library name)
  add_library(${name} STATIC ${ARGN})
  quillcast_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} BEFORE PRIVATE ${QUILLCAST_LOGIC_GUARD})
  quillcast_area_target(${name})
endfunction()

function(quillcast_ui_library name)
  add_library(${name} STATIC ${ARGN})
  quillcast_unity(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
  quillcast_area_target(${name})
endfunction()
