# Writes OUTPUT, a header that lists the keys of the interface-text table LOCALE (the members of
# its first language, sorted by name) as TEXT_KEYS, for TextKey (text_key.hpp) to check
# every key the code names against. CMake runs again whenever the table changes.
function(glimtra_text_keys locale output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${locale})
  file(READ ${locale} document)
  string(JSON first MEMBER "${document}" 0)
  string(JSON count LENGTH "${document}" ${first})
  math(EXPR last "${count} - 1")
  set(keys "")
  foreach(index RANGE ${last})
    string(JSON key MEMBER "${document}" ${first} ${index})
    string(APPEND keys "    \"${key}\",\n")
  endforeach()
  file(CONFIGURE OUTPUT ${output} @ONLY CONTENT [[
// Made by CMake from the interface-text table (src/main/text/text_keys.cmake); not to be edited.
#pragma once

#include <array>
#include <string_view>

namespace glimtra {

inline constexpr std::array<std::string_view, @count@> TEXT_KEYS{
@keys@};

}  // namespace glimtra
]])
endfunction()
