#pragma once
// The recording back end's log: what was asked of the GPU, in order.
//
// One event per call that reaches the back end. `text` is a one-line summary
// fixed by the layer (examples below); `label` is the label of the object the
// event is about (empty when it has none); `data` holds the bytes of writes and
// of buffers made with contents.
//
//   CreateTexture        "create_texture 'Background' 800x600 Rgba8Unorm usage=0x6"
//   CreateSampler        "create_sampler '' mag=Linear min=Linear mipmap=Nearest"
//   CreateBuffer         "create_buffer 'Vertex Buffer' size=80 usage=0x28"
//   CreateBindGroupLayout"create_bind_group_layout 'texture_bind_group_layout' entries=2"
//   CreateBindGroup      "create_bind_group 'texture_bind_group' layout='texture_bind_group_layout' entries=2"
//   CreatePipelineLayout "create_pipeline_layout 'Static Pipeline Layout' groups=1"
//   CreateShaderModule   "create_shader_module 'Static Shader'"
//   CreateRenderPipeline "create_render_pipeline 'Static Pipeline' layout='Static Pipeline Layout' cull=Back"
//   WriteBuffer          "write_buffer 'Vertex Buffer' offset=0 size=80"
//   WriteTexture         "write_texture 'Background' at=0,0 size=800x600"
//   BeginRenderPass      "begin_render_pass 'SvgClock Render Pass' target='Surface Texture' 800x600 clear=(0,0,0,1)"
//                        (or "load" instead of "clear=(...)")
//   SetPipeline          "set_pipeline 'Static Pipeline'"
//   SetVertexBuffer      "set_vertex_buffer 0 'Vertex Buffer' offset=0 size=80"
//   SetIndexBuffer       "set_index_buffer 'Index Buffer' Uint16 offset=0 size=12"
//   SetBindGroup         "set_bind_group 1 'hand Transform Bind Group' offsets=[0]"
//   Draw                 "draw vertices=3 instances=1 first_vertex=0 first_instance=0"
//   DrawIndexed          "draw_indexed indices=6 instances=1 first_index=0 base_vertex=0 first_instance=0"
//   EndRenderPass        "end_render_pass"
//   Submit               "submit 'Loading Encoder'" (one per command buffer)
//   ConfigureSurface     "configure_surface 800x600 Rgba8Unorm Fifo Opaque"
//   AcquireFrame         "acquire_frame 800x600" or "acquire_frame failed: <message>"
//   Present              "present"
// Pass commands are recorded when the command buffer is submitted, after its
// "submit" line, in the order they were encoded.

#include "horavelle_platform/gpu.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace horavelle_platform::gpu {

enum class EventKind {
    CreateTexture,
    CreateSampler,
    CreateBuffer,
    CreateBindGroupLayout,
    CreateBindGroup,
    CreatePipelineLayout,
    CreateShaderModule,
    CreateRenderPipeline,
    WriteBuffer,
    WriteTexture,
    BeginRenderPass,
    SetPipeline,
    SetVertexBuffer,
    SetIndexBuffer,
    SetBindGroup,
    Draw,
    DrawIndexed,
    EndRenderPass,
    Submit,
    ConfigureSurface,
    AcquireFrame,
    Present,
};

struct RecordedEvent {
    EventKind kind;
    std::string label;
    std::string text;
    std::vector<std::uint8_t> data;
    bool on_device_thread = true;  // false when it came from another thread
};

// Thread-safe; owned by the recording instance.
class Recorder {
public:
    void record(RecordedEvent event);
    std::vector<RecordedEvent> events() const;
    // The texts only, in order.
    std::vector<std::string> texts() const;
    std::vector<RecordedEvent> events_of(EventKind kind) const;
    void clear();

    // Surface behaviour: the drawable size the surface reports, and whether the
    // next acquisitions give a frame.
    void set_surface_size(std::uint32_t width, std::uint32_t height);
    void set_frames_available(bool available);
    std::uint32_t surface_width() const;
    std::uint32_t surface_height() const;
    bool frames_available() const;

private:
    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
    std::uint32_t surface_width_ = 0;
    std::uint32_t surface_height_ = 0;
    bool frames_available_ = true;
};

}  // namespace horavelle_platform::gpu
