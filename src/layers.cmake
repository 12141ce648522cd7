# The libraries form a line: each may link, and include the headers of, only
# libraries of a lower layer; libraries of one layer do not know one
# another. Screens of different parts open one another through the screen
# links; the program connects everything in app/.
#
#   0 quilbo_core      run state, clock
#   1 quilbo_text      GBK codec, number and date text, money
#   2 quilbo_db        connection, data source, table layouts
#   3 quilbo_ui        screen base, grids, boxes, messages
#   4 quilbo_report    report renderer, preview, printers
#   5 quilbo_ledger    schema registry, row writers, ledger engine
#   6 quilbo_voucher, quilbo_screen_links
#                      day vouchers' logic; the screen links
#   7 quilbo_maintenance_logic
#                      backup, restore, compaction, year-end, month and
#                      exchange files: no widgets, failures as results
#   8 quilbo_master, quilbo_entry, quilbo_books, quilbo_maintenance
#                      the parts' screens (and their logic)
#   9 quilbo_shell     main window, menus, books record, help
#
# Checked here, at configure time: a link or an include against the line
# stops the configuration with the offending file named.
set(QUILBO_LAYERS
    quilbo_core=0 quilbo_text=1 quilbo_db=2 quilbo_ui=3 quilbo_report=4 quilbo_ledger=5
    quilbo_voucher=6 quilbo_screen_links=6
    quilbo_maintenance_logic=7
    quilbo_master=8 quilbo_entry=8 quilbo_books=8 quilbo_maintenance=8
    quilbo_shell=9)
# The library a header of each folder belongs to when no source file of
# another library shares its name.
set(QUILBO_FOLDER_LIBRARIES
    platform/core=quilbo_core platform/text=quilbo_text platform/db=quilbo_db platform/ui=quilbo_ui
    platform/report=quilbo_report ledger=quilbo_ledger master=quilbo_master entry=quilbo_entry
    books=quilbo_books maintenance=quilbo_maintenance_logic shell=quilbo_shell)

set(_libraries "")
foreach(entry ${QUILBO_LAYERS})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 lib)
  list(GET pair 1 layer)
  set(_layer_${lib} ${layer})
  list(APPEND _libraries ${lib})
endforeach()
foreach(entry ${QUILBO_FOLDER_LIBRARIES})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 folder)
  list(GET pair 1 lib)
  set(_folder_${folder} ${lib})
endforeach()

# Every quilbo_ library has its layer; every source file names its library.
foreach(lib ${_libraries})
  if(NOT TARGET ${lib})
    message(FATAL_ERROR "layers.cmake names ${lib}, which is not a library")
  endif()
  get_target_property(dir ${lib} SOURCE_DIR)
  get_target_property(sources ${lib} SOURCES)
  set(_files_${lib} "")
  foreach(src ${sources})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    if(src MATCHES "\\.cpp$")
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      string(REGEX REPLACE "\\.cpp$" "" stem ${rel})
      set(_owner_${stem} ${lib})
      list(APPEND _files_${lib} ${src})
      string(REGEX REPLACE "\\.cpp$" ".h" header ${src})
      if(EXISTS ${header})
        list(APPEND _files_${lib} ${header})
      endif()
    endif()
  endforeach()
endforeach()
foreach(sub platform/core platform/text platform/db platform/ui platform/report ledger shell master entry books maintenance)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${sub} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT DEFINED _layer_${t})
      message(FATAL_ERROR "The library ${t} has no layer in src/layers.cmake")
    endif()
  endforeach()
endforeach()

foreach(lib ${_libraries})
  # Links.
  get_target_property(links ${lib} LINK_LIBRARIES)
  foreach(other ${links})
    if(other MATCHES "^quilbo_" AND NOT _layer_${other} LESS _layer_${lib})
      message(FATAL_ERROR "${lib} (layer ${_layer_${lib}}) links ${other} (layer ${_layer_${other}}): "
                          "a library links only libraries of a lower layer (src/layers.cmake)")
    endif()
  endforeach()
  # Includes of our own headers, in the library's sources and their headers.
  foreach(file ${_files_${lib}})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"]+\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      string(REGEX REPLACE "\\.h$" "" stem ${header})
      if(DEFINED _owner_${stem})
        set(owner ${_owner_${stem}})
      else()
        get_filename_component(folder ${header} DIRECTORY)
        if(NOT DEFINED _folder_${folder})
          continue()
        endif()
        set(owner ${_folder_${folder}})
      endif()
      if(NOT owner STREQUAL lib AND NOT _layer_${owner} LESS _layer_${lib})
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
        message(FATAL_ERROR "${rel} (${lib}, layer ${_layer_${lib}}) includes ${header} (${owner}, layer "
                            "${_layer_${owner}}): a library uses only libraries of a lower layer (src/layers.cmake)")
      endif()
    endforeach()
  endforeach()
endforeach()
