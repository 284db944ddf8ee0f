# varnel from its process's start to its first window, on a fresh application
# folder and on one whose Work Area holds 51,051 nodes, each run beside a
# minimal Qt window (MinimalWindow.cpp) started the same way.
if(TARGET varnel AND TARGET varnel_appfolder)
  add_executable(StartupMinimalWindow ${CMAKE_CURRENT_LIST_DIR}/MinimalWindow.cpp)
  target_link_libraries(StartupMinimalWindow PRIVATE Qt6::Widgets)
  target_link_options(StartupMinimalWindow PRIVATE -Wl,--as-needed)
  varnel_warnings(StartupMinimalWindow)

  add_executable(WorkspaceStartBench ${CMAKE_CURRENT_LIST_DIR}/WorkspaceStartBench.cpp)
  target_link_libraries(WorkspaceStartBench PRIVATE varnel_appfolder varnel_db benchmark::benchmark)
  target_compile_definitions(WorkspaceStartBench PRIVATE
    VARNEL_BENCH_MINIMAL_WINDOW="$<TARGET_FILE:StartupMinimalWindow>")
  add_dependencies(WorkspaceStartBench varnel StartupMinimalWindow)
  varnel_warnings(WorkspaceStartBench)
endif()
