# The record store's two back ends, SQLite and PostgreSQL's libpq, are not linked but loaded the
# first time a run opens a store (src/provision/*_database.cpp), by the versioned name their
# development links point to: every other run would pay for loading them (libpq brings OpenSSL,
# Kerberos and LDAP). Their headers give the types.
pkg_check_modules(ORVEX_SQLITE REQUIRED sqlite3)
pkg_check_modules(ORVEX_LIBPQ REQUIRED libpq)
find_library(ORVEX_SQLITE_LIBRARY NAMES sqlite3 HINTS ${ORVEX_SQLITE_LIBRARY_DIRS} REQUIRED)
find_library(ORVEX_LIBPQ_LIBRARY NAMES pq HINTS ${ORVEX_LIBPQ_LIBRARY_DIRS} REQUIRED)

function(orvex_library_soname library variable)
    get_filename_component(file ${library} REALPATH)
    get_filename_component(file ${file} NAME)
    string(REGEX MATCH "^[^.]+\\.so\\.[0-9]+" name "${file}")
    if(NOT name)
        message(FATAL_ERROR "No versioned name for ${library} (found ${file})")
    endif()
    set(${variable} ${name} PARENT_SCOPE)
endfunction()
orvex_library_soname(${ORVEX_SQLITE_LIBRARY} ORVEX_LIBSQLITE_SONAME)
orvex_library_soname(${ORVEX_LIBPQ_LIBRARY} ORVEX_LIBPQ_SONAME)

set_source_files_properties(${CMAKE_SOURCE_DIR}/src/provision/sqlite_database.cpp PROPERTIES
    COMPILE_DEFINITIONS ORVEX_LIBSQLITE_SONAME="${ORVEX_LIBSQLITE_SONAME}"
    INCLUDE_DIRECTORIES "${ORVEX_SQLITE_INCLUDE_DIRS}")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/provision/postgresql_database.cpp PROPERTIES
    COMPILE_DEFINITIONS ORVEX_LIBPQ_SONAME="${ORVEX_LIBPQ_SONAME}"
    INCLUDE_DIRECTORIES "${ORVEX_LIBPQ_INCLUDE_DIRS}")
