# Debian's libtinyxml is built with TIXML_USE_STL (its header forces it on);
# every user must compile with the same setting or the class layouts differ.
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(TinyXml::TinyXml UNKNOWN IMPORTED)
set_target_properties(TinyXml::TinyXml PROPERTIES
    IMPORTED_LOCATION ${TINYXML_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
