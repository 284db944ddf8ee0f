# Loading a Submitted Area of 50,000 nodes beside a Work Area of the same size.
add_executable(SubmittedAreaLoadBench ${CMAKE_CURRENT_LIST_DIR}/SubmittedAreaLoadBench.cpp)
target_link_libraries(SubmittedAreaLoadBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(SubmittedAreaLoadBench)
