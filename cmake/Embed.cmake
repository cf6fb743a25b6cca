# zeziziv_embed(<target> <file> <function> [INCLUDE <header>])
#
# Compiles the bytes of <file> into <target> behind `std::string_view <function>()`.
# <function> may carry a namespace (app::ColourBarsPicture). The source is written at build
# time and written again whenever <file> changes, so the program never looks for the file at
# run time. INCLUDE names the header that declares the function; the generated source
# includes it so that a mismatched declaration fails to compile.
#
# The same file is the script that writes the source (cmake -P, see below).

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED EMBED_INPUT)
  file(READ "${EMBED_INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")

  # Sixteen bytes a line.
  string(REPEAT "." 32 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "\n$" "" bytes "${bytes}")
  string(REPLACE "\n" "\n    " bytes "${bytes}")

  string(FIND "${EMBED_FUNCTION}" "::" cut REVERSE)
  if(cut EQUAL -1)
    set(name "${EMBED_FUNCTION}")
    set(open "")
    set(close "")
  else()
    string(SUBSTRING "${EMBED_FUNCTION}" 0 ${cut} space)
    math(EXPR after "${cut} + 2")
    string(SUBSTRING "${EMBED_FUNCTION}" ${after} -1 name)
    set(open "namespace ${space} {\n\n")
    set(close "\n}  // namespace ${space}\n")
  endif()

  set(text "// Written by cmake/Embed.cmake from ${EMBED_INPUT}; edit that file, not this one.\n")
  if(EMBED_INCLUDE)
    string(APPEND text "#include \"${EMBED_INCLUDE}\"\n")
  endif()
  string(APPEND text "#include <string_view>\n\n${open}")
  if(size EQUAL 0)
    # An empty array is not C++.
    string(APPEND text "std::string_view ${name}() { return {}; }\n")
  else()
    string(APPEND text
      "namespace {\n"
      "constexpr unsigned char kBytes[${size}] = {\n    ${bytes}\n};\n"
      "}  // namespace\n\n"
      "std::string_view ${name}() {\n"
      "  return {reinterpret_cast<const char*>(kBytes), sizeof kBytes};\n"
      "}\n")
  endif()
  string(APPEND text "${close}")
  file(WRITE "${EMBED_OUTPUT}" "${text}")
  return()
endif()

include_guard(GLOBAL)

function(zeziziv_embed target file function)
  cmake_parse_arguments(PARSE_ARGV 3 EMBED "" "INCLUDE" "")
  get_filename_component(input "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  string(MAKE_C_IDENTIFIER "${function}" id)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${id}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}"
      "-DEMBED_INPUT=${input}" "-DEMBED_OUTPUT=${output}"
      "-DEMBED_FUNCTION=${function}" "-DEMBED_INCLUDE=${EMBED_INCLUDE}"
      -P "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    DEPENDS "${input}" "${CMAKE_CURRENT_FUNCTION_LIST_FILE}"
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
