# Start-up of varnel: from the process's start to its main window shown, on a
# fresh application folder (offscreen).
if(TARGET varnel AND TARGET varnel_appfolder)
  add_executable(StartupBench ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
  target_link_libraries(StartupBench PRIVATE varnel_appfolder benchmark::benchmark)
  add_dependencies(StartupBench varnel)
  varnel_warnings(StartupBench)
endif()
