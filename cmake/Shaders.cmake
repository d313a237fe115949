# sq_embed_shaders(TARGET): compiles the renderer's GLSL files (platform/render/gl/shaders) into
# TARGET as string constants, through EmbedShaders.cmake at build time, and puts the generated
# "platform/render/gl/ShaderSources.h" on TARGET's include path.
function(sq_embed_shaders target)
  file(GLOB shader_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/render/gl/shaders/*.vert
       ${CMAKE_SOURCE_DIR}/platform/render/gl/shaders/*.frag)
  set(generated "${CMAKE_BINARY_DIR}/generated")
  string(REPLACE ";" "|" shader_list "${shader_files}")
  add_custom_command(
    OUTPUT ${generated}/platform/render/gl/ShaderSources.cpp ${generated}/platform/render/gl/ShaderSources.h
    COMMAND ${CMAKE_COMMAND} -DOUT_DIR=${generated} "-DSOURCES=${shader_list}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    DEPENDS ${shader_files} ${CMAKE_SOURCE_DIR}/cmake/EmbedShaders.cmake
    COMMENT "Embedding the renderer's shaders" VERBATIM)
  target_sources(${target} PRIVATE ${generated}/platform/render/gl/ShaderSources.cpp)
  target_include_directories(${target} PUBLIC ${generated})
endfunction()
