# cmake -DBUILD_DIR=<build> -P check_layers.cmake
# Builds each layer probe of the build tree and checks how the build ends.
function(build_probe probe result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target quillcast_layer_probe_${probe}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(expect_refused probe reason)
  build_probe(${probe} result output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${probe}: a logic target built with a widget include")
  endif()
  # The reason is a pattern: GCC and clang word a missing header differently.
  if(NOT output MATCHES "${reason}")
    message(FATAL_ERROR "${probe}: refused, but not for \"${reason}\":\n${output}")
  endif()
  message(STATUS "${probe}: refused (${reason})")
endfunction()

build_probe(core_include result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "core_include: Qt Core and the area's logic should build in a logic target:\n${output}")
endif()
expect_refused(widget_include "QWidget: No such file or directory|'QWidget' file not found")
expect_refused(qualified_widget_include "Widget code in a logic target")
expect_refused(gui_include "Qt GUI code in a logic target")
