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
set(QUILLCAST_LOGIC_GUARD ${CMAKE_CURRENT_LIST_DIR}/logic_guard)

function(quillcast_logic_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} BEFORE PRIVATE ${QUILLCAST_LOGIC_GUARD})
endfunction()

function(quillcast_ui_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC Qt6::Widgets)
endfunction()
