# Shisen-sho board engine: path search, pair counts, shuffle, deal and one engine frame.
if(TARGET board AND TARGET scenes_shisen)
  game_bench(bench_board_ss SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_ss_bench.cpp LIBS board scenes_shisen)
  target_compile_definitions(bench_board_ss PRIVATE BOARD_SS_ASSETS="${CMAKE_SOURCE_DIR}/assets")
endif()
