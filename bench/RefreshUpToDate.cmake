# The up-to-date flags of 10,000 work files refreshed against 500 and 2,000 template forms.
add_executable(RefreshUpToDateBench ${CMAKE_CURRENT_LIST_DIR}/RefreshUpToDateBench.cpp)
target_link_libraries(RefreshUpToDateBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(RefreshUpToDateBench)
