# Two branches on one line. The logic (layers 0-6) links no widget, GUI,
# print or screen library and includes none of their headers; the screens
# (layers 7-11) stand on the logic and on the screen platform. Each library
# may link, and include the headers of, only libraries of a lower layer;
# libraries of one layer do not know one another. Screens of different parts
# open one another through the screen links; the program connects everything
# in app/.
#
#   logic
#   0 quilbo_core        run state, clock
#   1 quilbo_text        GBK codec, number and date text, money
#   2 quilbo_db          connection, data source, table layouts, failures
#   3 quilbo_ledger      schema registry, row writers, ledger engine
#   4 quilbo_entry       the day vouchers and the correction list's lines
#   5 quilbo_books, quilbo_master, quilbo_shell
#                        journal, ledgers and statements; chart of accounts
#                        and opening balances; books record and start-up
#   6 quilbo_maintenance backup, restore, compaction, year-end, month and
#                        exchange files
#   screens
#   7 quilbo_ui          screen base, grids, boxes, messages
#   8 quilbo_report      report renderer, preview, printers
#   9 quilbo_screen_links
#                        the names by which screens open one another
#  10 quilbo_entry_screens, quilbo_books_screens, quilbo_master_screens,
#     quilbo_maintenance_screens
#                        each part's screens, in its screens/ folder
#  11 quilbo_shell_screens
#                        main window, menus, books record screen, help
#
# Checked here, at configure time: a link or an include against the line or
# across the branches stops the configuration with the offending file named.
set(QUILBO_LAYERS
    quilbo_core=0 quilbo_text=1 quilbo_db=2 quilbo_ledger=3 quilbo_entry=4
    quilbo_books=5 quilbo_master=5 quilbo_shell=5 quilbo_maintenance=6
    quilbo_ui=7 quilbo_report=8 quilbo_screen_links=9
    quilbo_entry_screens=10 quilbo_books_screens=10 quilbo_master_screens=10 quilbo_maintenance_screens=10
    quilbo_shell_screens=11)
# The highest layer of the logic branch.
set(QUILBO_LOGIC_TOP 6)
# The library a header of each folder belongs to when no source file of
# another library shares its name.
set(QUILBO_FOLDER_LIBRARIES
    platform/core=quilbo_core platform/text=quilbo_text platform/db=quilbo_db ledger=quilbo_ledger
    entry=quilbo_entry books=quilbo_books master=quilbo_master shell=quilbo_shell maintenance=quilbo_maintenance
    screen_platform/ui=quilbo_ui screen_platform/report=quilbo_report screen_links=quilbo_screen_links
    entry/screens=quilbo_entry_screens books/screens=quilbo_books_screens master/screens=quilbo_master_screens
    maintenance/screens=quilbo_maintenance_screens shell/screens=quilbo_shell_screens)
# Qt's screen modules, which the logic neither links nor includes.
set(QUILBO_SCREEN_QT_MODULES Widgets Gui PrintSupport)
set(_screen_qt_dirs "")
foreach(module ${QUILBO_SCREEN_QT_MODULES})
  get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${dirs})
    if(dir MATCHES "/Qt${module}$")
      list(APPEND _screen_qt_dirs ${dir})
    endif()
  endforeach()
endforeach()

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
# Every library of a folder has its layer; every header of a folder belongs to
# its library unless a source file of another library shares its name.
foreach(entry ${QUILBO_FOLDER_LIBRARIES})
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 sub)
  list(GET pair 1 lib)
  get_property(targets DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${sub} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY" AND NOT DEFINED _layer_${t})
      message(FATAL_ERROR "The library ${t} has no layer in src/layers.cmake")
    endif()
  endforeach()
  file(GLOB headers ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.h)
  foreach(header ${headers})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${header})
    string(REGEX REPLACE "\\.h$" "" stem ${rel})
    if(NOT DEFINED _owner_${stem})
      list(APPEND _files_${lib} ${header})
    endif()
  endforeach()
endforeach()

foreach(lib ${_libraries})
  set(logic FALSE)
  if(NOT _layer_${lib} GREATER QUILBO_LOGIC_TOP)
    set(logic TRUE)
  endif()
  # Links.
  get_target_property(links ${lib} LINK_LIBRARIES)
  foreach(other ${links})
    if(other MATCHES "^quilbo_" AND NOT _layer_${other} LESS _layer_${lib})
      message(FATAL_ERROR "${lib} (layer ${_layer_${lib}}) links ${other} (layer ${_layer_${other}}): "
                          "a library links only libraries of a lower layer (src/layers.cmake)")
    endif()
    foreach(module ${QUILBO_SCREEN_QT_MODULES})
      if(logic AND other STREQUAL "Qt6::${module}")
        message(FATAL_ERROR "${lib} (layer ${_layer_${lib}}, logic) links ${other}: "
                            "the logic links no widget, GUI or print library (src/layers.cmake)")
      endif()
    endforeach()
  endforeach()
  # Includes of our own headers, in the library's sources and their headers.
  foreach(file ${_files_${lib}})
    if(logic)
      file(STRINGS ${file} qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]+<Q[^>]+>")
      foreach(line ${qt_includes})
        string(REGEX REPLACE "^[^<]*<([^>]+)>.*$" "\\1" header "${line}")
        set(screen_header FALSE)
        if(header MATCHES "^Qt(Widgets|Gui|PrintSupport)/")
          set(screen_header TRUE)
        else()
          foreach(dir ${_screen_qt_dirs})
            if(EXISTS ${dir}/${header})
              set(screen_header TRUE)
            endif()
          endforeach()
        endif()
        if(screen_header)
          file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${file})
          message(FATAL_ERROR "${rel} (${lib}, layer ${_layer_${lib}}, logic) includes <${header}>, a header of "
                              "Qt's widget, GUI or print modules: the logic includes none (src/layers.cmake)")
        endif()
      endforeach()
    endif()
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
