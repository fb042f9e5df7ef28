# Helpers shared by every folder's CMakeLists.

# game_library(NAME [LIBS ...]): a static library from every .cpp in the current folder.
# Platform libraries are included as "engine/...", "http/...", and so on; the game's
# own folders as "foundation/...", "core/...", "scenes/menu/...".
function(game_library name)
  cmake_parse_arguments(L "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs} ${L_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/platform ${CMAKE_SOURCE_DIR})
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
endfunction()

# game_test(NAME SOURCES ... LIBS ... [THREADED] [NO_SANITIZE] [LABELS ...])
# THREADED tests also run under the thread sanitizer; NO_SANITIZE ones (a real JVM)
# are skipped in sanitizer builds.
function(game_test name)
  cmake_parse_arguments(T "THREADED;NO_SANITIZE" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(T_NO_SANITIZE AND SANITIZE)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(labels ${T_LABELS})
  if(T_THREADED)
    list(APPEND labels threaded)
  endif()
  set(props ENVIRONMENT "GAME_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props}
    DISCOVERY_TIMEOUT 120)
endfunction()
