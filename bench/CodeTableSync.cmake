# A full code-table synchronisation of 100,000 UD_ROAD rows served over loopback
# HTTP (download, parse, apply, commit), beside the sqlite3 program's .import of
# the same rows into an empty copy of the table.
if(TARGET varnel_exchange AND TARGET varnel_appfolder)
  pkg_check_modules(CODETABLEBENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_executable(CodeTableSyncBench ${CMAKE_CURRENT_LIST_DIR}/CodeTableSyncBench.cpp)
  target_link_libraries(CodeTableSyncBench PRIVATE varnel_exchange varnel_appfolder PkgConfig::CODETABLEBENCH_HTTPLIB
                        benchmark::benchmark)
  varnel_warnings(CodeTableSyncBench)
endif()
