# Export and import of a project of 1,250 and 10,000 files (node layout), and the
# import of table-layout files of both sizes.
add_executable(ProjectTransferBench ${CMAKE_CURRENT_LIST_DIR}/ProjectTransferBench.cpp)
target_link_libraries(ProjectTransferBench PRIVATE varnel_exchange varnel_appfolder benchmark::benchmark)
varnel_warnings(ProjectTransferBench)
