# Opening a contacts book of 5,000 and of 50,000 contacts in the contacts
# control and sorting it by name. Ten times the contacts may cost at most
# twelve times the time.
if(TARGET VarnelContacts AND TARGET varnel_appfolder)
  add_executable(ContactsBench ${CMAKE_CURRENT_LIST_DIR}/ContactsBench.cpp)
  target_link_libraries(ContactsBench PRIVATE VarnelContacts varnel_appfolder varnel_db benchmark::benchmark
    Qt6::Widgets)
  varnel_warnings(ContactsBench)
endif()
