# The built-in reports (Custom_Reports/<report>/...) zipped at build time
# into the resource ":/rcdata/Custom_Reports" of tb_sqltools, entries under
# "Custom_Reports/", as the data folder gets them on the first start.
if(TARGET tb_sqltools)
  file(GLOB_RECURSE tb_builtin_report_files CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/Custom_Reports/*")
  set(tb_builtin_reports_zip "${CMAKE_CURRENT_BINARY_DIR}/Custom_Reports.zip")
  add_custom_command(OUTPUT "${tb_builtin_reports_zip}"
    COMMAND "${CMAKE_COMMAND}" -E rm -f "${tb_builtin_reports_zip}"
    COMMAND "${CMAKE_COMMAND}" -E tar cf "${tb_builtin_reports_zip}" --format=zip -- Custom_Reports
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    DEPENDS ${tb_builtin_report_files}
    COMMENT "Zipping the built-in reports"
    VERBATIM)
  set_source_files_properties("${tb_builtin_reports_zip}" PROPERTIES
    GENERATED TRUE QT_RESOURCE_ALIAS Custom_Reports)
  qt_add_resources(tb_sqltools builtin_reports PREFIX "/rcdata"
    BASE "${CMAKE_CURRENT_BINARY_DIR}" FILES "${tb_builtin_reports_zip}")
endif()
