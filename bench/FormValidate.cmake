# Validation before signing of forms of 1,000 and 10,000 items, beside
# `xmllint --noout` on the larger form.
add_executable(FormValidateBench ${CMAKE_CURRENT_LIST_DIR}/FormValidateBench.cpp)
target_link_libraries(FormValidateBench PRIVATE Formaris varnel_appfolder varnel_db varnel_base Qt6::Widgets
  benchmark::benchmark)
add_dependencies(FormValidateBench ifs44 XLVSdk LVSDK)
varnel_warnings(FormValidateBench)
