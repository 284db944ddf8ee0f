# Signing and verifying 100 MB with Zefsig32, against zip + openssl cms -sign and
# openssl cms -verify + unzip.
add_executable(SignBench ${CMAKE_CURRENT_LIST_DIR}/SignBench.cpp)
target_link_libraries(SignBench PRIVATE Zefsig32 benchmark::benchmark)
varnel_warnings(SignBench)
