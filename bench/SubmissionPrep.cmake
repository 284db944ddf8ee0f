# The submission preparation's steps from the file checks to the summary, for
# 1,000 and 10,000 marked files.
add_executable(SubmissionPrepBench ${CMAKE_CURRENT_LIST_DIR}/SubmissionPrepBench.cpp)
target_link_libraries(SubmissionPrepBench PRIVATE varnel_core varnel_exchange varnel_appfolder benchmark::benchmark)
add_dependencies(SubmissionPrepBench Vetora)
varnel_warnings(SubmissionPrepBench)
