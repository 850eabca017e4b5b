// Debug names of the layer's enumerations and format facts.

#include "horavelle_platform/gpu.hpp"

namespace horavelle_platform::gpu {

// Maps the layer's enumerations to fixed text and answers one question about formats. The switches
// have no default, so a compiler that warns about enumerations can point out a value added without
// a name; a value outside the list reaches "Unknown". The views refer to string literals, so
// callers may keep them for the life of the program.
std::string_view debug_name(BackendKind backend) {
    switch (backend) {
        case BackendKind::Gl: return "Gl";
        case BackendKind::Recording: return "Recording";
    }
    return "Unknown";
}

std::string_view debug_name(DeviceType type) {
    switch (type) {
        case DeviceType::Other: return "Other";
        case DeviceType::IntegratedGpu: return "IntegratedGpu";
        case DeviceType::DiscreteGpu: return "DiscreteGpu";
        case DeviceType::VirtualGpu: return "VirtualGpu";
        case DeviceType::Cpu: return "Cpu";
    }
    return "Unknown";
}

std::string_view debug_name(TextureFormat format) {
    switch (format) {
        case TextureFormat::Rgba8Unorm: return "Rgba8Unorm";
        case TextureFormat::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
        case TextureFormat::Bgra8Unorm: return "Bgra8Unorm";
        case TextureFormat::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
    }
    return "Unknown";
}

// Compares against a list, so a new sRGB format must be added here too, or it will be reported as
// linear.
bool is_srgb(TextureFormat format) {
    return format == TextureFormat::Rgba8UnormSrgb || format == TextureFormat::Bgra8UnormSrgb;
}

std::string_view debug_name(PresentMode mode) {
    switch (mode) {
        case PresentMode::Fifo: return "Fifo";
        case PresentMode::Immediate: return "Immediate";
    }
    return "Unknown";
}

std::string_view debug_name(CompositeAlphaMode mode) {
    switch (mode) {
        case CompositeAlphaMode::Opaque: return "Opaque";
    }
    return "Unknown";
}

}  // namespace horavelle_platform::gpu
