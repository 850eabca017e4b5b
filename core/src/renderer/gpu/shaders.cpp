// The four shader modules in GLSL 3.30 core.
//
// Texture rows are uploaded top first, so v = 0 samples the picture's top row.
// Bindings are named per module; the GPU layer gives them texture units and
// uniform block binding points.

#include "horavelle_core/renderer/gpu.hpp"

namespace horavelle_core::renderer::gpu {

namespace {

constexpr const char* quad_vertex_source = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
out vec2 v_tex_coords;

void main() {
    v_tex_coords = tex_coords;
    gl_Position = vec4(position, 1.0);
}
)";

constexpr const char* static_fragment_source = R"(#version 330 core
in vec2 v_tex_coords;
uniform sampler2D t_texture;
out vec4 out_color;

void main() {
    out_color = texture(t_texture, v_tex_coords);
}
)";

// Turns the texture coordinate about the pivot. The horizontal offset is taken
// into square units (times the aspect) before the turn and back after it, so a
// non-square texture turns without shearing.
constexpr const char* dynamic_vertex_source = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 tex_coords;
layout(std140) uniform Transform {
    mat4 matrix;
    vec4 pivot;  // x, y: the pivot in texture coordinates; z: width / height
} transform;
out vec2 v_tex_coords;

void main() {
    vec2 p = transform.pivot.xy;
    float aspect = transform.pivot.z;
    vec2 d = tex_coords - p;
    d.x *= aspect;
    mat4 m = transform.matrix;  // m[column][row]
    vec2 e = vec2(m[0][0] * d.x + m[0][1] * d.y,
                  m[1][0] * d.x + m[1][1] * d.y);
    e.x /= aspect;
    v_tex_coords = e + p;
    gl_Position = vec4(position, 1.0);
}
)";

// Outside [0, 1] (bounds included) the turned texture shows nothing, instead of
// its edge pixels smeared to the corners. The sample is taken before the test so
// that its derivatives stay defined.
constexpr const char* dynamic_fragment_source = R"(#version 330 core
in vec2 v_tex_coords;
uniform sampler2D t_texture;
out vec4 out_color;

void main() {
    vec4 color = texture(t_texture, v_tex_coords);
    bool inside = all(greaterThanEqual(v_tex_coords, vec2(0.0))) && all(lessThanEqual(v_tex_coords, vec2(1.0)));
    out_color = inside ? color : vec4(0.0);
}
)";

// Each glyph is drawn where its rectangle lies in the window (pixels from the
// top-left), transparent outside; the two premultiplied colours are mixed.
constexpr const char* fade_fragment_source = R"(#version 330 core
layout(origin_upper_left) in vec4 gl_FragCoord;
uniform sampler2D from_texture;
uniform sampler2D to_texture;
layout(std140) uniform Fade {
    vec4 from_rect;  // x, y, width, height in window pixels
    vec4 to_rect;
    float progress;
} fade;
out vec4 out_color;

vec4 texel_in(sampler2D tex, vec4 rect, vec2 q) {
    vec2 uv = (q - rect.xy) / rect.zw;
    vec4 color = textureLod(tex, uv, 0.0);
    bool inside = all(greaterThanEqual(uv, vec2(0.0))) && all(lessThanEqual(uv, vec2(1.0)));
    return inside ? color : vec4(0.0);
}

void main() {
    vec2 q = gl_FragCoord.xy;
    vec4 from_color = texel_in(from_texture, fade.from_rect, q);
    vec4 to_color = texel_in(to_texture, fade.to_rect, q);
    out_color = from_color * (1.0 - fade.progress) + to_color * fade.progress;
}
)";

// One triangle that covers the window, from the vertex index alone.
constexpr const char* crossfade_vertex_source = R"(#version 330 core
void main() {
    int i = gl_VertexID;
    float x = float(((i * 2) & 2) * 2 - 1);
    float y = float((i & 2) * 2 - 1);
    gl_Position = vec4(x, y, 0.0, 1.0);
}
)";

// The old frame has the window's size: a window pixel is a texel. It is read at
// the pixel's own position, the way the pass that drew it wrote it.
constexpr const char* crossfade_fragment_source = R"(#version 330 core
uniform sampler2D old_frame;
layout(std140) uniform Opacity {
    vec4 opacity;  // four times the share of the old frame still seen
};
out vec4 out_color;

void main() {
    out_color = texelFetch(old_frame, ivec2(gl_FragCoord.xy), 0) * opacity;
}
)";

}  // namespace

wgpu::ShaderModuleDescriptor static_shader() {
    return {"Static Shader", quad_vertex_source, static_fragment_source, "vs_main", "fs_main",
            {{"t_texture", 0, 0, 1}}, {}};
}

wgpu::ShaderModuleDescriptor dynamic_shader() {
    return {"Dynamic Shader", dynamic_vertex_source, dynamic_fragment_source, "vs_main", "fs_main",
            {{"t_texture", 0, 0, 1}}, {{"Transform", 1, 0}}};
}

wgpu::ShaderModuleDescriptor fade_shader() {
    return {"Fade Shader", quad_vertex_source, fade_fragment_source, "vs_main", "fs_main",
            {{"from_texture", 0, 0, 2}, {"to_texture", 0, 1, 2}}, {{"Fade", 1, 0}}};
}

wgpu::ShaderModuleDescriptor crossfade_shader() {
    return {"Crossfade Shader", crossfade_vertex_source, crossfade_fragment_source, "vs_main", "fs_main",
            {{"old_frame", 0, 0, std::nullopt}}, {{"Opacity", 0, 1}}};
}

}  // namespace horavelle_core::renderer::gpu
