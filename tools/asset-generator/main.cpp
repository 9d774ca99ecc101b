// Draws every picture the app names into the asset folder, then a contact sheet that shows
// them all with their names. Runs headless; the same build always writes the same files.
//
//   asset-generator <asset folder> <contact sheet.png> [stamp file]
#include "AssetCatalogue.h"
#include "AssetNames.h"
#include "ContactSheet.h"
#include "SaveQueue.h"

#include "engine/base/MainThread.h"
#include "engine/io/FileUtils.h"
#include "engine/render/EglHeadlessContext.h"
#include "engine/scene/Director.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

using namespace engine;

// Runs in strict order: checks the folder, sets up GL, rejects duplicate names, draws and saves,
// builds the sheet, then checks coverage. Wrong usage returns 2, any detected failure 1, and the
// stamp file is written only when the run reaches the end without one.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <asset folder> <contact sheet.png> [stamp file]\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // Picture paths are built below as folder + job.name, so the separator has to be part of the
    // folder.
    if (folder.back() != '/') folder += '/';
    const std::string sheetPath = argv[2];

    MainThread::setMainThreadToCurrent();
    if (!FileUtils::getInstance().isDirectoryExist(folder) && !FileUtils::getInstance().createDirectory(folder)) {
        std::fprintf(stderr, "asset-generator: cannot create %s\n", folder.c_str());
        return 1;
    }
    // The fonts are copied into the asset folder before the pictures are drawn.
    FileUtils::getInstance().setSearchPaths({folder});
    auto context = EglHeadlessContext::create(16, 16);
    if (!context) {
        std::fprintf(stderr, "asset-generator: no GL context: %s\n", context.error().c_str());
        return 1;
    }
    Director::getInstance().setContext(context.value().get());

    std::vector<AssetJob> jobs = AssetCatalogue::all();
    // Also used at the end to find names that no job draws. Duplicates stop the run before
    // drawing, because two jobs with one name would write to the same path.
    std::set<std::string> drawn;
    for (const auto& job : jobs)
        if (!drawn.insert(job.name).second) {
            std::fprintf(stderr, "asset-generator: %s is drawn twice\n", job.name.c_str());
            return 1;
        }
    // ASSET_GENERATOR_TIMING=1 prints how long each picture takes to draw.
    const bool timing = std::getenv("ASSET_GENERATOR_TIMING") != nullptr;
    const auto begin = std::chrono::steady_clock::now();
    // Sized once and declared before the queue: save() receives pointers to the elements, so the
    // vector must not grow and must outlive the queue, even on an early return.
    std::vector<Image> thumbnails(jobs.size());
    // Phase times count from the common start and so add up, while the per-picture times restart
    // with each job and stop before its save is queued.
    auto phase = [&](const char* what) {
        if (timing)
            std::fprintf(stderr, "%6.1f ms  (%s)\n",
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count(), what);
    };
    {
        // Drawing needs the GL context (this thread); filtering and encoding run beside it.
        SaveQueue queue;
        for (size_t i = 0; i < jobs.size(); ++i) {
            const AssetJob& job = jobs[i];
            auto started = std::chrono::steady_clock::now();
            Painter painter(job.width, job.height, job.supersample);
            job.draw(painter);
            Image picture = painter.renderUnfiltered(job.clear);
            if (picture.empty()) {
                std::fprintf(stderr, "asset-generator: %s did not render\n", job.name.c_str());
                return 1;
            }
            if (timing)
                std::fprintf(stderr, "%6.1f ms  %s\n",
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
                             job.name.c_str());
            queue.save(std::move(picture), job.supersample, folder + job.name,
                       job.isJpeg() ? ImageFormat::JPEG : ImageFormat::PNG, &thumbnails[i],
                       ContactSheet::kThumbnailWidth, ContactSheet::kThumbnailHeight);
        }
        phase("pictures drawn");
        // Waits here because the sheet below takes the thumbnails the queue was given to fill. A
        // failed save ends the run before a sheet is made.
        if (!queue.finish()) return 1;
        phase("pictures written");
    }
    ContactSheet sheet;
    for (size_t i = 0; i < jobs.size(); ++i) sheet.add(jobs[i].name, jobs[i].width, jobs[i].height, std::move(thumbnails[i]));
    Status written = sheet.render().saveFile(sheetPath, ImageFormat::PNG);
    if (!written) {
        std::fprintf(stderr, "asset-generator: cannot write %s: %s\n", sheetPath.c_str(), written.error().c_str());
        return 1;
    }
    phase("contact sheet written");

    // The director shuts down while the context still exists, and only then lets go of it; the
    // local context is destroyed on return.
    Director::getInstance().end();
    Director::getInstance().setContext(nullptr);

    int missing = 0;
    // Runs after the pictures and sheet are written, so these stay on disk even when a missing
    // name makes the result 1. The loop reports each missing name before failing.
    for (const auto& name : AssetNames::allPictures())
        if (!drawn.count(name)) {
            std::fprintf(stderr, "asset-generator: nothing draws %s\n", name.c_str());
            ++missing;
        }
    if (missing) return 1;
    if (argc > 3) std::ofstream(argv[3]) << jobs.size() << " pictures\n";
    return 0;
}
