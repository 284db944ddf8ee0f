# The Recipient command on a Work Area folder of many files, in the running
# main window (offscreen), with the dialog answered by the scripted runner.
if(TARGET varnel_ui AND TARGET varnel_testing_app)
  add_executable(WorkRecipientBench ${CMAKE_CURRENT_LIST_DIR}/WorkRecipientBench.cpp)
  target_link_libraries(WorkRecipientBench PRIVATE varnel_ui varnel_testing_app benchmark::benchmark)
  varnel_warnings(WorkRecipientBench)
endif()
