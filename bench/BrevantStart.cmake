# The registration program from the start of its process to its dialog shown,
# on a folder with 20 roads and a profile of one member and on one with 20,000
# roads and 200 members (offscreen).
if(TARGET brevant AND TARGET varnel_appfolder)
  add_executable(BrevantStartBench ${CMAKE_CURRENT_LIST_DIR}/BrevantStartBench.cpp)
  target_link_libraries(BrevantStartBench PRIVATE varnel_appfolder varnel_db benchmark::benchmark)
  add_dependencies(BrevantStartBench brevant LVSDK)
  varnel_warnings(BrevantStartBench)
endif()
