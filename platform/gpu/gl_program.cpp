// Compiling shader modules and linking render pipelines into GL programs, with
// the texture units and uniform block binding points of their bindings.

#include "gpu_internal.hpp"

#include <fmt/format.h>

namespace horavelle_platform::gpu::detail {

namespace {

// Turns GLSL text into GL names in two steps: gl_compile_module makes both shaders of a module,
// and gl_link_pipeline attaches shaders that are already compiled, so it must come second. A
// failure returns a message with the driver's log, after the shader or program that failed has
// been deleted. After a link, the pipeline's texture and block lists record which unit or point
// each (group, binding) pair was given.
std::string shader_log(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in this length, so the buffer has room for it and the loop
    // below strips it. For "bad" and a newline the length is 5, and 3 characters remain.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetShaderInfoLog(shader, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

std::string program_log(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) glGetProgramInfoLog(program, length, nullptr, log.data());
    while (!log.empty() && (log.back() == '\0' || log.back() == '\n')) log.pop_back();
    return log;
}

// The caller owns the returned shader name; after an error there is nothing left to delete.
std::expected<GLuint, std::string> compile(GLenum stage, const std::string& source, const std::string& label,
                                           const DeviceShared& device) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    const auto length = static_cast<GLint>(source.size());
    // GL copies the text during the call, so `source` need not outlive it.
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = shader_log(shader);
        glDeleteShader(shader);
        return std::unexpected(fmt::format("shader module '{}': the {} stage does not compile: {}", label,
                                           stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log));
    }
    gl_label(device, GL_SHADER, shader, label);
    return shader;
}

}  // namespace

std::expected<void, std::string> gl_compile_module(ShaderModuleImpl& module) {
    auto vertex = compile(GL_VERTEX_SHADER, module.desc.vertex_source, module.desc.label, *module.device);
    if (!vertex) return std::unexpected(vertex.error());
    // Stored before the fragment stage is tried: if that one fails, the module's destructor still
    // finds this name and releases it.
    module.vertex_shader = *vertex;
    auto fragment = compile(GL_FRAGMENT_SHADER, module.desc.fragment_source, module.desc.label, *module.device);
    if (!fragment) return std::unexpected(fragment.error());
    module.fragment_shader = *fragment;
    return {};
}

std::expected<void, std::string> gl_link_pipeline(RenderPipelineImpl& pipeline) {
    const auto& d = pipeline.desc;
    GLuint program = glCreateProgram();
    glAttachShader(program, d.vertex.module.impl_->vertex_shader);
    glAttachShader(program, d.fragment.module.impl_->fragment_shader);
    glLinkProgram(program);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = program_log(program);
        glDeleteProgram(program);
        return std::unexpected(fmt::format("render pipeline '{}' does not link: {}", d.label, log));
    }
    // Set only after a successful link, so a failed pipeline keeps program 0.
    pipeline.program = program;
    gl_label(*pipeline.device, GL_PROGRAM, program, d.label);
    // glUniform1i writes to the program in use, so this must precede the loop.
    glUseProgram(program);
    GLint unit = 0;
    GLuint point = 0;
    const ShaderModuleImpl* vertex_module = d.vertex.module.impl_.get();
    const ShaderModuleImpl* fragment_module = d.fragment.module.impl_.get();
    for (const ShaderModuleImpl* module : {vertex_module, fragment_module}) {
        // When one module serves both stages, a second pass would list its bindings twice under
        // new numbers. On the first pass both counters are 0, so the break cannot come too early.
        if (module == fragment_module && module == vertex_module && unit + point > 0) break;
        for (const auto& t : module->desc.textures) {
            const GLint location = glGetUniformLocation(program, t.name.c_str());
            // A skipped name takes no unit: with textures A, B and C where B is not active in the
            // program, A gets unit 0 and C gets unit 1.
            if (location < 0) continue;  // not used by this stage pair
            glUniform1i(location, unit);
            pipeline.textures.push_back({t.group, t.binding, t.sampler_binding, unit});
            ++unit;
        }
        for (const auto& b : module->desc.uniform_blocks) {
            const GLuint index = glGetUniformBlockIndex(program, b.name.c_str());
            if (index == GL_INVALID_INDEX) continue;
            glUniformBlockBinding(program, index, point);
            pipeline.blocks.push_back({b.group, b.binding, point});
            ++point;
        }
    }
    glUseProgram(0);
    return {};
}

}  // namespace horavelle_platform::gpu::detail
