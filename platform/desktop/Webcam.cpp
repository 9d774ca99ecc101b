/*
 * Captures camera pictures through a GStreamer pipeline that converts whatever the source sends to
 * RGBA. configuredSource() chooses the source text, start() builds the pipeline around it and
 * waits until it runs, and takeFrame() then pulls one sample at a time and copies it into an
 * Image. The pipeline and its sink are owned from start() to stop(); both are null in between,
 * which the other methods use as the sign that nothing is running. Errors come from the pipeline's
 * bus and are kept in m_error.
 */
#include "Webcam.h"

#include "engine/base/Log.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {
bool initialised(std::string& error) {
    static std::string failure;
    // The initialiser of a function-local static runs once, even with several threads calling. A
    // failure is therefore remembered and reported again on later calls, without another attempt.
    static bool done = [] {
        GError* err = nullptr;
        if (gst_init_check(nullptr, nullptr, &err)) return true;
        failure = err ? err->message : "GStreamer did not start";
        if (err) g_error_free(err);
        return false;
    }();
    if (!done) error = failure;
    return done;
}
} // namespace

std::string Webcam::configuredSource(bool headless) {
    // Any value other than "off" is used as it stands as the head of the pipeline description, so
    // it has to be valid pipeline syntax, not just a device path.
    if (const char* env = std::getenv("ZEDEZADA_CAMERA"); env && *env) {
        if (std::strcmp(env, "off") == 0) return "";
        return env;
    }
    // Without a window nobody could look at the preview: scripts name their camera.
    if (headless) return "";
    std::vector<std::string> devices;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        std::string name = entry.path().filename().string();
        // Only character devices count; a plain file or folder whose name starts with "video" is
        // passed over.
        if (name.rfind("video", 0) == 0 && entry.is_character_file(ec)) devices.push_back(entry.path().string());
    }
    if (devices.empty()) return "";
    // /dev/video0 before /dev/video10.
    std::sort(devices.begin(), devices.end(), [](const std::string& a, const std::string& b) {
        // Shorter paths come first, which orders the numbers by value: /dev/video2 has 11
        // characters and /dev/video10 has 12. A plain text comparison would put video10 first.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return "v4l2src device=" + devices.front();
}

Webcam::Webcam(std::string source) : m_source(std::move(source)) {}

Webcam::~Webcam() { stop(); }

std::string Webcam::start(int timeoutMillis) {
    // Releases an earlier pipeline first, so a restart neither leaks it nor competes with it for
    // the device.
    stop();
    m_error.clear();
    if (!initialised(m_error)) return m_error;
    // decodebin takes what the camera sends (raw or MJPEG); frames that wait are dropped.
    std::string description = m_source +
                              " ! decodebin ! videoconvert ! video/x-raw,format=RGBA,pixel-aspect-ratio=1/1 ! "
                              "appsink name=frames max-buffers=1 drop=true sync=false";
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    if (err) {
        m_error = err->message;
        g_error_free(err);
        // The parser can report an error and still return a partly built pipeline, which then has
        // to be released as well.
        if (pipeline) gst_object_unref(pipeline);
        return m_error;
    }
    m_pipeline = pipeline;
    // The lookup returns a reference of its own, which stop() gives back separately from the
    // pipeline's.
    m_sink = gst_bin_get_by_name(GST_BIN(m_pipeline), "frames");
    GstStateChangeReturn changed = gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    // ASYNC means the change is still under way, so the wait turns it into a final result or
    // leaves it ASYNC on timeout. A live source usually reports NO_PREROLL instead, which counts
    // as started below.
    if (changed == GST_STATE_CHANGE_ASYNC)
        changed = gst_element_get_state(m_pipeline, nullptr, nullptr,
                                        static_cast<GstClockTime>(timeoutMillis) * GST_MSECOND);
    // Read before the result is judged, so that the pipeline's own message is preferred to the
    // general texts below.
    readBusErrors();
    if (changed == GST_STATE_CHANGE_FAILURE || changed == GST_STATE_CHANGE_ASYNC || !m_error.empty()) {
        if (m_error.empty()) m_error = changed == GST_STATE_CHANGE_ASYNC ? "the camera did not start in time"
                                                                        : "the camera could not be started";
        std::string error = m_error;
        stop();
        m_error = error;
        return m_error;
    }
    engine::Log::printf(engine::LogLevel::Info, "Camera started: %s", m_source.c_str());
    return "";
}

void Webcam::stop() {
    if (!m_pipeline) return;
    // GStreamer requires an element to be in the NULL state before its last reference goes; this
    // also shuts down the streaming threads and closes the device.
    gst_element_set_state(m_pipeline, GST_STATE_NULL);
    if (m_sink) gst_object_unref(m_sink);
    gst_object_unref(m_pipeline);
    m_sink = nullptr;
    m_pipeline = nullptr;
}

void Webcam::readBusErrors() {
    if (!m_pipeline) return;
    GstBus* bus = gst_element_get_bus(m_pipeline);
    // Takes what is already queued and does not wait. Messages of other kinds are discarded on the
    // way.
    while (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
        GError* err = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &err, &debug);
        // The first error is kept, since later ones are often just its consequences.
        if (m_error.empty() && err) m_error = err->message;
        if (err) g_error_free(err);
        g_free(debug);
        gst_message_unref(message);
    }
    gst_object_unref(bus);
}

std::optional<engine::Image> Webcam::takeFrame(int timeoutMillis) {
    if (!m_pipeline || !m_sink) return std::nullopt;
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(m_sink),
                                                     static_cast<GstClockTime>(std::max(0, timeoutMillis)) * GST_MSECOND);
    if (!sample) {
        // No sample may simply mean the time ran out, and then the camera keeps running. Only an
        // error on the bus stops the pipeline, after which further calls return at once with
        // nothing until start() is called again.
        readBusErrors();
        if (!m_error.empty()) {
            engine::Log::printf(engine::LogLevel::Error, "Error: @Webcam - %s", m_error.c_str());
            std::string error = m_error;
            stop();
            m_error = error;
        }
        return std::nullopt;
    }
    std::optional<engine::Image> frame;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
        size_t stride = static_cast<size_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        size_t row = static_cast<size_t>(width) * 4;
        // Sizes are checked before anything is allocated or copied. The last row needs no padding
        // behind it: with width 2, height 3 and stride 12, a row is 8 bytes and the buffer must
        // hold 12 * 2 + 8 = 32 bytes, not 36.
        if (width > 0 && height > 0 && width <= engine::Image::kMaxDimension &&
            height <= engine::Image::kMaxDimension && stride >= row && map.size >= stride * (height - 1) + row) {
            engine::Image image;
            image.width = width;
            image.height = height;
            image.pixels.resize(row * static_cast<size_t>(height));
            // Copied row by row because the source rows may be padded to the stride, while the
            // image's rows lie directly behind one another.
            for (int y = 0; y < height; ++y)
                std::memcpy(&image.pixels[row * static_cast<size_t>(y)], map.data + stride * static_cast<size_t>(y), row);
            // A camera's alpha is opaque whatever the converter wrote.
            for (size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
            image.opaque = true;
            frame = std::move(image);
        }
        gst_buffer_unmap(buffer, &map);
    }
    // Releasing the sample may free its buffer, so the pixels have to be copied and the buffer
    // unmapped by now.
    gst_sample_unref(sample);
    return frame;
}
