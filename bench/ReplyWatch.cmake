# The reply watch fed a 280 KB reply whose internal subset declares one 100 KB
# entity referenced 60,000 times, beside a plain reply of the same size.
add_executable(ReplyWatchBench ${CMAKE_CURRENT_LIST_DIR}/ReplyWatchBench.cpp)
target_link_libraries(ReplyWatchBench PRIVATE varnel_replywatch benchmark::benchmark)
varnel_warnings(ReplyWatchBench)
