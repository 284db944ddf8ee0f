# The final submission manifest of 5,000 and of 10,000 files.
add_executable(ManifestBench ${CMAKE_CURRENT_LIST_DIR}/ManifestBench.cpp)
target_link_libraries(ManifestBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(ManifestBench)
