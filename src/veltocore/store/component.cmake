# The store's messages (proto/iap_protocol.proto), compiled with protoc like the graphics and
# audio messages.
include(${CMAKE_SOURCE_DIR}/cmake/VeltoProtobuf.cmake)
velto_protobuf_library(veltocore_iap_proto veltocore/store/proto/iap_protocol.proto)
target_link_libraries(veltocore PRIVATE veltocore_iap_proto)
