# vorla_build_web_interface(<out dir variable>)
# Builds the web interface in ui/ (type check, then Vite) into a folder of the current binary
# directory and names that folder in <out dir variable>. Its three files are rebuilt whenever
# anything under ui/ that goes into them changes. Needs the npm packages that
# scripts/install-deps puts into ui/node_modules.
function(vorla_build_web_interface out_dir_var)
  set(ui "${PROJECT_SOURCE_DIR}/ui")
  set(out "${CMAKE_CURRENT_BINARY_DIR}/web_interface")
  find_program(NODE node REQUIRED)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${ui}/src/*")
  add_custom_command(
    OUTPUT "${out}/index.html" "${out}/assets/index.js" "${out}/assets/index.css"
    COMMAND "${NODE}" node_modules/typescript/bin/tsc --noEmit
    COMMAND "${NODE}" node_modules/vite/bin/vite.js build --outDir "${out}" --emptyOutDir
            --logLevel warn
    WORKING_DIRECTORY "${ui}"
    DEPENDS ${sources} "${ui}/index.html" "${ui}/package.json" "${ui}/package-lock.json"
            "${ui}/tsconfig.json" "${ui}/vite.config.ts"
    COMMENT "Building the web interface"
    VERBATIM)
  set(${out_dir_var} "${out}" PARENT_SCOPE)
endfunction()
