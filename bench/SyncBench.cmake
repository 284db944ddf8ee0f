# Full synchronisation runs of the template kind (2,000 and 20,000 nodes) and of
# the checklist kind (500 and 5,000 checklists), each file served over loopback
# HTTP, read, applied, committed and the trees rebuilt.
if(TARGET varnel_exchange AND TARGET varnel_appfolder)
  pkg_check_modules(SYNCBENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  add_executable(SyncBench ${CMAKE_CURRENT_LIST_DIR}/SyncBench.cpp)
  target_link_libraries(SyncBench PRIVATE varnel_exchange varnel_appfolder PkgConfig::SYNCBENCH_HTTPLIB
                        benchmark::benchmark)
  varnel_warnings(SyncBench)
endif()
