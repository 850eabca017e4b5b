# Turns a file of the source tree into a C++ constant at build time.
#
#   horavelle_embed_file(<target> FILE <path> SYMBOL <name> NAMESPACE <ns>)
#
# generates a source file, compiled into <target>, that defines
#   const std::string_view <ns>::<name>
# over the file's bytes (a NUL follows them but is not part of the view). Declare
# it in a header as `extern const std::string_view <name>;`. The constant is
# regenerated whenever the file changes; no tool beyond CMake is needed.
#
# Run as a script (cmake -P) this file writes one such source:
#   -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<name> -DNAMESPACE=<ns>

if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  # Sixteen bytes (32 hex digits) per line keeps the generated file readable.
  string(REPEAT "[0-9a-f]" 32 line_of_hex)
  string(REGEX REPLACE "(${line_of_hex})" "\\1\n    " hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  get_filename_component(input_name "${INPUT}" NAME)
  file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${input_name} at build time; edit that file instead.\n"
    "#include <string_view>\n\n"
    "namespace ${NAMESPACE} {\n\n"
    "namespace {\n"
    "constexpr char embedded_bytes[${size} + 1] = {\n    ${bytes}'\\0'};\n"
    "}  // namespace\n\n"
    "extern const std::string_view ${SYMBOL};\n"
    "const std::string_view ${SYMBOL}{embedded_bytes, ${size}};\n\n"
    "}  // namespace ${NAMESPACE}\n")
  file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.tmp")
  return()
endif()

set(HORAVELLE_EMBED_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(horavelle_embed_file target)
  cmake_parse_arguments(ARG "" "FILE;SYMBOL;NAMESPACE" "" ${ARGN})
  if(NOT ARG_FILE OR NOT ARG_SYMBOL OR NOT ARG_NAMESPACE)
    message(FATAL_ERROR "horavelle_embed_file needs FILE, SYMBOL and NAMESPACE")
  endif()
  get_filename_component(input "${ARG_FILE}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${ARG_SYMBOL}.cpp")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" -DINPUT=${input} -DOUTPUT=${output}
            -DSYMBOL=${ARG_SYMBOL} -DNAMESPACE=${ARG_NAMESPACE} -P "${HORAVELLE_EMBED_SCRIPT}"
    DEPENDS "${input}" "${HORAVELLE_EMBED_SCRIPT}"
    COMMENT "Embedding ${ARG_FILE}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
