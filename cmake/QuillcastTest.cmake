# quillcast_add_test(<name> SOURCES <files...> LIBS <targets...> [WIDGETS]
#                    [OWN_PROCESS <suites...>])
# Builds one test binary for an area and registers it with CTest. WIDGETS links
# the shared main that starts a QApplication on the offscreen platform; without
# it the binary uses GoogleTest's own main (plain logic, no Qt needed).
# OWN_PROCESS names test suites that run in a process of their own, as
# <name>.<suite>, and not in the binary's main run: a suite that leaves the
# process in a state the others must not inherit.
# Test code compiles at -O1 with line tables only: it waits on files, servers
# and events rather than computing, stack traces still name file and line, and
# it builds in about half the time of -O2 with full debug information. The
# program's own libraries keep the preset's flags.
function(quillcast_test_compile_options target)
  target_compile_options(${target} PRIVATE -O1 -g1)
endfunction()


function(quillcast_add_test name)
  cmake_parse_arguments(T "WIDGETS" "" "SOURCES;LIBS;OWN_PROCESS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_WIDGETS)
    target_link_libraries(${name} PRIVATE quillcast_test_support_widgets ${T_LIBS})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock ${T_LIBS})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  quillcast_test_compile_options(${name})
  quillcast_unity(${name})
  set(runs ${name})
  if(T_OWN_PROCESS)
    list(TRANSFORM T_OWN_PROCESS APPEND ".*" OUTPUT_VARIABLE apart)
    list(JOIN apart ":" apart)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-${apart})
    foreach(suite IN LISTS T_OWN_PROCESS)
      add_test(NAME ${name}.${suite} COMMAND ${name} --gtest_filter=${suite}.*)
      list(APPEND runs ${name}.${suite})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen;QUILLCAST_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(QUILLCAST_SANITIZE)
    # Qt and fontconfig keep caches for the whole process; their leaks at exit
    # are not ours, so leak detection stays off while memory errors still fail.
    list(APPEND env "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1" "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  if(QUILLCAST_TSAN)
    # Any report fails the test. The tests start Python helpers from a process
    # that has threads (the child only runs exec); Qt's own calls are left out
    # as tests/tsan.supp explains.
    list(APPEND env "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
  endif()
  set_tests_properties(${runs} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()
