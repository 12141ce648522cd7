# Puts the shipped database file beside the program, but never over one that
# is already there: that file holds the user's books. A freshly built shipped
# file stays in the build's "shipped" folder.
if(NOT EXISTS "${DEST}")
  file(COPY_FILE "${SRC}" "${DEST}")
  message(STATUS "Installed the database file ${DEST}")
endif()
