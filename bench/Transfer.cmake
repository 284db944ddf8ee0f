# Export and import of a folder of 1,250 and of 10,000 files, beside zip -r of the same files.
add_executable(TransferBench ${CMAKE_CURRENT_LIST_DIR}/TransferBench.cpp)
target_link_libraries(TransferBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(TransferBench)
