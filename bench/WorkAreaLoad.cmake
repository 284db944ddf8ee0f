# Loading a Work Area of 51,051 nodes from the tables (projects, folders, files).
add_executable(WorkAreaLoadBench ${CMAKE_CURRENT_LIST_DIR}/WorkAreaLoadBench.cpp)
target_link_libraries(WorkAreaLoadBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(WorkAreaLoadBench)
