# A whole submission run of 5 MB and 50 MB against the service double, 10 KB
# segments, no pause between the steps.
if(TARGET varnel_exchange AND TARGET varnel_appfolder)
  # The release preset builds no tests, so the double is built here from its
  # sources when its library is not there.
  if(NOT TARGET varnel_service_double)
    pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    find_package(Threads REQUIRED)
    set(VARNEL_DOUBLE_DIR ${PROJECT_SOURCE_DIR}/testing/service-double)
    add_library(varnel_bench_service_double STATIC ${VARNEL_DOUBLE_DIR}/ServiceDouble.cpp
                ${VARNEL_DOUBLE_DIR}/FaultPlan.cpp ${VARNEL_DOUBLE_DIR}/KpzAssembler.cpp
                ${VARNEL_DOUBLE_DIR}/CodeFileSigning.cpp)
    target_include_directories(varnel_bench_service_double PUBLIC ${VARNEL_DOUBLE_DIR})
    varnel_warnings(varnel_bench_service_double)
    target_link_libraries(varnel_bench_service_double PUBLIC PkgConfig::CPPHTTPLIB Threads::Threads
                          PRIVATE varnel_base PkgConfig::LIBZIP OpenSSL::Crypto)
    add_executable(varnel-bench-service-double ${VARNEL_DOUBLE_DIR}/main.cpp)
    target_link_libraries(varnel-bench-service-double PRIVATE varnel_bench_service_double)
    varnel_warnings(varnel-bench-service-double)
    set(VARNEL_BENCH_DOUBLE varnel_bench_service_double)
    set(VARNEL_BENCH_DOUBLE_PROGRAM varnel-bench-service-double)
  else()
    set(VARNEL_BENCH_DOUBLE varnel_service_double)
    set(VARNEL_BENCH_DOUBLE_PROGRAM varnel-service-double)
  endif()
  add_executable(SubmissionRunBench ${CMAKE_CURRENT_LIST_DIR}/SubmissionRunBench.cpp)
  target_link_libraries(SubmissionRunBench PRIVATE varnel_exchange varnel_appfolder ${VARNEL_BENCH_DOUBLE}
                        benchmark::benchmark)
  # The double serves from a process of its own, so that the run's peak memory is measured alone.
  add_dependencies(SubmissionRunBench ${VARNEL_BENCH_DOUBLE_PROGRAM})
  target_compile_definitions(SubmissionRunBench PRIVATE
    VARNEL_SERVICE_DOUBLE_PROGRAM="$<TARGET_FILE:${VARNEL_BENCH_DOUBLE_PROGRAM}>")
  varnel_warnings(SubmissionRunBench)
endif()
