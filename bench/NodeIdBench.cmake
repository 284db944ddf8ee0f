# Node-id allocation: 8,000 and 64,000 ids one after another (allocate, insert the row).
add_executable(NodeIdBench ${CMAKE_CURRENT_LIST_DIR}/NodeIdBench.cpp)
target_link_libraries(NodeIdBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(NodeIdBench)
