# The reader of large listings without a document tree (Client/ListDecoder) links simdjson into
# the application core; with VANTRELFS_FUZZ, libFuzzer runs it against the general codec (clang;
# scripts/fuzz runs it).
find_package(simdjson 3 REQUIRED GLOBAL)
target_link_libraries(vantrelfs_appcore PRIVATE simdjson::simdjson)

if(VANTRELFS_FUZZ)
  find_package(Qt6 6.4 REQUIRED COMPONENTS Core)
  set(LISTDECODER_DIR ${CMAKE_CURRENT_LIST_DIR})
  set(LISTDECODER_FUZZ_SANITIZERS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_executable(listdecoder_fuzz ${LISTDECODER_DIR}/tests/listdecoder_fuzz.cpp ${LISTDECODER_DIR}/ListDecoder.cpp
    ${LISTDECODER_DIR}/Codec.cpp ${LISTDECODER_DIR}/Rfc3339.cpp ${LISTDECODER_DIR}/Timestamp.cpp)
  target_include_directories(listdecoder_fuzz PRIVATE ${LISTDECODER_DIR}/..)
  target_compile_options(listdecoder_fuzz PRIVATE ${LISTDECODER_FUZZ_SANITIZERS} -g)
  target_link_options(listdecoder_fuzz PRIVATE ${LISTDECODER_FUZZ_SANITIZERS})
  target_link_libraries(listdecoder_fuzz PRIVATE Qt6::Core nlohmann_json::nlohmann_json simdjson::simdjson)
endif()
