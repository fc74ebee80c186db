# The records of the shipped definition files, read at build time by orvex-record-table (the
# program's own loader over libyaml) into constant tables compiled into the library: a run whose
# definition file is unchanged takes its records from there (src/efuse/definitions/
# shipped_records.h) instead of parsing the YAML at every start.
# The loader and what it uses, no more: a new dependency of the loader goes here too (the link of
# orvex-record-table names what is missing).
file(GLOB ORVEX_RECORD_TABLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/efuse/custom_table/*.cpp)
list(APPEND ORVEX_RECORD_TABLE_SOURCES
    ${CMAKE_SOURCE_DIR}/tools/record_table.cpp
    ${CMAKE_SOURCE_DIR}/src/core/bounded_file.cpp
    ${CMAKE_SOURCE_DIR}/src/core/log.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/definitions/dict_literal.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/definitions/efuse_fields_base.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/definitions/field.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/definitions/yaml_document.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/definitions/yaml_events.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/big_int.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/bit_string.cpp
    ${CMAKE_SOURCE_DIR}/src/efuse/integer_text.cpp)
add_executable(orvex-record-table ${ORVEX_RECORD_TABLE_SOURCES})
target_include_directories(orvex-record-table
    PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR}/src ${ORVEX_YAML_INCLUDE_DIRS})
target_link_libraries(orvex-record-table PRIVATE yaml)

set(ORVEX_SHIPPED_RECORDS ${CMAKE_BINARY_DIR}/generated/shipped_record_tables.cpp)
add_custom_command(OUTPUT ${ORVEX_SHIPPED_RECORDS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
    COMMAND orvex-record-table ${ORVEX_SHIPPED_RECORDS} ${ORVEX_DEFS}
    DEPENDS orvex-record-table ${ORVEX_DEFS}
    COMMENT "Reading the shipped definition files into record tables")
target_sources(orvex_core PRIVATE ${ORVEX_SHIPPED_RECORDS})
target_include_directories(orvex_core PRIVATE ${CMAKE_SOURCE_DIR}/src)
