# Freezing a submission of 2,000 files of 100 KB in 20 folders, beside cp -a of the same files.
add_executable(SubmissionFreezeBench ${CMAKE_CURRENT_LIST_DIR}/SubmissionFreezeBench.cpp)
target_link_libraries(SubmissionFreezeBench PRIVATE varnel_core varnel_appfolder benchmark::benchmark)
varnel_warnings(SubmissionFreezeBench)
