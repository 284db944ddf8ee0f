# The Kpz split set: split and reassemble a 200 MB file, against split(1) and cat(1).
add_executable(KpzBench ${CMAKE_CURRENT_LIST_DIR}/KpzBench.cpp)
target_link_libraries(KpzBench PRIVATE Zefsig32 benchmark::benchmark)
varnel_warnings(KpzBench)
