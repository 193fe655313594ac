# zorvan_layer(NAME SOURCES...): the static library zorvan_NAME with its alias
# zorvan::NAME. Its headers are included as "NAME/file.h", so every layer
# shares the source root as its include path; what a layer may include is
# what it links (tests/layers checks that).
function(zorvan_layer name)
  add_library(zorvan_${name} STATIC ${ARGN})
  add_library(zorvan::${name} ALIAS zorvan_${name})
  target_include_directories(zorvan_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(zorvan_${name} PRIVATE zorvan_warnings)
endfunction()
