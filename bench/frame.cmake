# One whole frame of the launch's scenes and of both play screens, and the host's picture of a frame.
if(TARGET core AND TARGET startup AND TARGET plat_testkit AND TARGET host_picture)
  game_bench(bench_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame_bench.cpp
             LIBS core startup bridge scenes_menu scenes_mahjong scenes_shisen board plat_testkit host_picture)
  target_compile_definitions(bench_frame PRIVATE FRAME_BENCH_ASSETS="${CMAKE_SOURCE_DIR}/assets")
  set_target_properties(bench_frame PROPERTIES ENABLE_EXPORTS ON)
endif()
