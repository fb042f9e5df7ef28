# Mahjong board engine: pair counts, taps, shuffles, the deal and one engine frame.
if(TARGET board)
  game_bench(bench_board_mh SOURCES ${CMAKE_CURRENT_LIST_DIR}/board_mh_bench.cpp LIBS board)
  target_compile_definitions(bench_board_mh PRIVATE BOARD_MH_ASSETS="${CMAKE_SOURCE_DIR}/assets")
endif()
