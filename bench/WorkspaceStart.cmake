# varnel from its process's start to its first window, on a fresh application
# folder and on one whose Work Area holds 50,000 nodes, in one run.
if(TARGET varnel AND TARGET varnel_appfolder)
  add_executable(WorkspaceStartBench ${CMAKE_CURRENT_LIST_DIR}/WorkspaceStartBench.cpp)
  target_link_libraries(WorkspaceStartBench PRIVATE varnel_appfolder varnel_db benchmark::benchmark)
  target_compile_definitions(WorkspaceStartBench PRIVATE VARNEL_BENCH_STAGE_BIN="${VARNEL_BIN_DIR}")
  add_dependencies(WorkspaceStartBench varnel)
  varnel_warnings(WorkspaceStartBench)
endif()
