# velto_protobuf_library(<target> <proto file under src/>)
# Compiles one .proto file with protoc at build time into a static library of generated message
# classes. The generated header is included as "<component>/proto/<name>.pb.h". The generated
# code builds without the project's warning flags.
find_package(Protobuf REQUIRED)

function(velto_protobuf_library target proto)
  get_filename_component(proto_dir ${proto} DIRECTORY)
  get_filename_component(proto_name ${proto} NAME_WE)
  set(out_dir ${CMAKE_BINARY_DIR}/generated)
  set(outputs ${out_dir}/${proto_dir}/${proto_name}.pb.cc ${out_dir}/${proto_dir}/${proto_name}.pb.h)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND protobuf::protoc -I ${CMAKE_SOURCE_DIR}/src --cpp_out=${out_dir} ${proto}
    DEPENDS ${CMAKE_SOURCE_DIR}/src/${proto} protobuf::protoc
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/src
    COMMENT "protoc ${proto}"
    VERBATIM)
  add_library(${target} STATIC ${out_dir}/${proto_dir}/${proto_name}.pb.cc)
  target_include_directories(${target} PUBLIC ${out_dir})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf)
endfunction()
