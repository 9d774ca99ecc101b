#pragma once

#include "engine/image/Image.h"

#include <optional>
#include <string>

typedef struct _GstElement GstElement;

// A camera read through GStreamer: a source element (v4l2src for a webcam, videotestsrc in
// tests) decoded to RGBA frames that the main thread takes when it draws. Only the newest frame
// is kept: a slow reader skips frames, it never queues them.
class Webcam {
public:
    // What "Take Photo" reads on this desktop: ZEDEZADA_CAMERA when set ("off" for none, else a
    // GStreamer source such as "videotestsrc pattern=smpte"); otherwise, with a window, the
    // first video device as "v4l2src device=/dev/videoN"; "" when there is none.
    static std::string configuredSource(bool headless);

    explicit Webcam(std::string source);
    ~Webcam();
    Webcam(const Webcam&) = delete;
    Webcam& operator=(const Webcam&) = delete;

    // Builds and starts the pipeline, waiting up to `timeoutMillis` for it to run. The error
    // text ("" when it runs): a missing device or element, a device that is busy.
    std::string start(int timeoutMillis = 3000);
    void stop();
    bool isRunning() const { return m_pipeline != nullptr; }
    const std::string& source() const { return m_source; }

    // The newest frame that arrived since the last one taken, waiting up to `timeoutMillis`
    // for it (0: only what is there). None when nothing came or the camera failed; then
    // error() says why.
    std::optional<engine::Image> takeFrame(int timeoutMillis = 0);
    const std::string& error() const { return m_error; }

private:
    void readBusErrors();
    std::string m_source;
    GstElement* m_pipeline = nullptr;
    GstElement* m_sink = nullptr;
    std::string m_error;
};
