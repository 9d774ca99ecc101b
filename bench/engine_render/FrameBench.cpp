// A busy frame at tablet size: 500 scaled and rotated sprites from 8 textures, 60 labels,
// 20 draw nodes and 2 clipping nodes, drawn offscreen. The baseline draws the same quads
// with hand-written GL ES 2, grouped by texture into as few draw calls as possible (labels
// with a texture each, as a hand-written renderer without text pages would).
#include "BenchContext.h"

#include "engine/render/GL.h"
#include "engine/render/LabelPages.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Label.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/text/TextRasterizer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 1536, kHeight = 2048;

// The seed shifts each colour channel by a different step, so the eight textures differ; sums
// above 255 wrap in the cast. Alpha is a hard-edged disc of radius 60: the corner (0, 0) gives
// 4096 + 4096 = 8192, which is not below 3600, so it is transparent.
RefPtr<Texture> patternTexture(int seed) {
    Image image;
    image.width = image.height = 128;
    image.pixels.resize(128 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            std::uint8_t* p = image.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 2 + seed * 30);
            p[1] = static_cast<std::uint8_t>(y * 2 + seed * 50);
            p[2] = static_cast<std::uint8_t>((x ^ y) + seed * 70);
            p[3] = (x - 64) * (x - 64) + (y - 64) * (y - 64) < 60 * 60 ? 255 : 0;
        }
    return Texture::createWithImage(image);
}

// One sprite as plain numbers, read by both the engine scene and the raw GL baseline. The texture
// is an index into Workload::textures, the position is the centre, and the rotation is in degrees,
// clockwise.
struct QuadSpec {
    int texture;
    Vec2 position;
    float scale, rotation;
};

// Sprites and labels are kept as data beside the finished scene so that the baseline can build the
// same quads without walking the nodes.
struct Workload {
    std::vector<RefPtr<Texture>> textures;
    std::vector<QuadSpec> sprites;
    std::vector<std::string> labels;
    RefPtr<Scene> scene;
};

// Built on the first call and shared by every benchmark in the file, so a benchmark that alters
// the scene would change the results of those after it.
Workload& workload() {
    static Workload* w = nullptr;
    if (w) return *w;
    benchContext(kWidth, kHeight);
    w = new Workload;
    for (int i = 0; i < 8; ++i) w->textures.push_back(patternTexture(i));
    // A fixed seed gives the same number sequence on every run. The order in which the two Vec2
    // arguments draw from it is up to the compiler, but the engine and the baseline both read the
    // stored specs, so they still agree.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> unit(0, 1);
    // Sprites of one texture are created together, as screens do (a grid of thumbnails, a row of icons).
    for (int i = 0; i < 500; ++i)
        w->sprites.push_back({i * 8 / 500, Vec2(unit(random) * kWidth, unit(random) * kHeight), 0.5f + unit(random),
                              unit(random) * 360});
    for (int i = 0; i < 60; ++i) w->labels.push_back("Label number " + std::to_string(i) + " with text");

    w->scene = Scene::create();
    w->scene->addChild(LayerColor::create(Color4B(255, 255, 255, 255)).get());
    // Children are added in texture order, since the index i * 8 / 500 is integer division: sprite
    // 62 gives 496 / 500 = 0 and sprite 63 gives 504 / 500 = 1.
    for (auto& q : w->sprites) {
        auto sprite = Sprite::createWithTexture(w->textures[q.texture].get());
        sprite->setPosition(q.position);
        sprite->setScale(q.scale);
        sprite->setRotation(q.rotation);
        w->scene->addChild(sprite.get());
    }
    // Four columns by fifteen rows; label 59 lands in column 3, row 14, at (1340, 1780). The
    // baseline repeats this formula, so a change here must be made there too.
    for (int i = 0; i < 60; ++i) {
        auto label = Label::createWithSystemFont(w->labels[i], "DejaVu Sans", 28);
        label->setTextColor(Color4B(20, 20, 20, 255));
        label->setPosition(200 + (i % 4) * 380, 100 + (i / 4) * 120);
        w->scene->addChild(label.get());
    }
    // Two rows of ten. The last square runs from (1390, 1850) to (1510, 1970), still inside the
    // 1536 x 2048 surface. The baseline repeats these positions as well.
    for (int i = 0; i < 20; ++i) {
        auto shapes = DrawNode::create();
        float x = 40 + (i % 10) * 150, y = 1700 + (i / 10) * 150;
        shapes->drawSolidRect(Vec2(x, y), Vec2(x + 120, y + 120), Color4F(0.2f, 0.5f, 0.8f, 0.6f));
        shapes->drawRect(Vec2(x, y), Vec2(x + 120, y + 120), Color4F(0, 0, 0, 1), 2);
        w->scene->addChild(shapes.get());
    }
    for (int i = 0; i < 2; ++i) {
        auto stencil = DrawNode::create();
        stencil->drawSolidCircle(Vec2(400 + i * 700, 1000), 250, Color4F(1, 1, 1, 1));
        auto clip = ClippingNode::create(stencil.get());
        auto inside = Sprite::createWithTexture(w->textures[i].get());
        inside->setPosition(400 + i * 700, 1000);
        // Scaled by 5, the texture's opaque disc has a radius of 300, more than the stencil's 250,
        // so the clipped circle is filled completely.
        inside->setScale(5);
        clip->addChild(inside.get());
        w->scene->addChild(clip.get());
    }
    return *w;
}

void BM_EngineFrame(benchmark::State& state) {
    auto& w = workload();
    auto& director = Director::getInstance();
    director.runWithScene(w.scene.get());
    // Draws the scene once before timing starts, so first-use work stays out of the measurement.
    director.mainLoop(0);
    for (auto _ : state) {
        // Nothing in this scene moves, so it is marked as changed to make each pass count as a
        // frame that needs drawing.
        Node::markSceneChanged();
        director.drawScene();
        // GL calls may return before the work is done. Waiting here puts the making of the pixels
        // into the measured time, as the baseline does too.
        glFinish();
    }
    state.counters["draw_calls"] = director.drawCallsLastFrame();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same frame with a texture of its own for every label, as labels were drawn before
// they shared text pages.
void BM_EngineFrameLabelsApart(benchmark::State& state) {
    // This switch outlives the benchmark, so it is turned back on below for those that follow.
    LabelPages::setEnabled(false);
    BM_EngineFrame(state);
    LabelPages::setEnabled(true);
}
BENCHMARK(BM_EngineFrameLabelsApart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Hand-written GL: the same transformed quads in one vertex buffer per texture.
void BM_RawGlBaseline(benchmark::State& state) {
    auto& w = workload();
    auto& context = benchContext(kWidth, kHeight);
    ShaderProgram* program = ShaderCache::getInstance().getProgram(ShaderCache::kPositionTextureColor);
    // Holds a bare GL name that owns nothing; the Texture object behind it must live until the
    // last draw.
    struct Batch {
        GLuint texture;
        std::vector<Vertex> vertices;
    };
    std::vector<Batch> batches(8);
    // Appends two triangles for a w x h rectangle centred on pos. Inside the lambda w is the
    // width, not the workload outside. The lower corners get v = 1 and the upper ones v = 0,
    // because image rows start at the top while y points up.
    auto quad = [](std::vector<Vertex>& out, Vec2 pos, float w, float h, float scale, float rotation, Color4B c) {
        // The sign is flipped because the specs turn clockwise while the formula turns
        // anticlockwise. At 90 degrees cs is 0 and sn is -1, so the point 64 to the right of the
        // centre moves to 64 below it.
        float r = -rotation * 3.14159265f / 180, cs = std::cos(r) * scale, sn = std::sin(r) * scale;
        auto at = [&](float x, float y) {
            x -= w / 2, y -= h / 2;
            return Vec2(pos.x + cs * x - sn * y, pos.y + sn * x + cs * y);
        };
        Vec2 p0 = at(0, 0), p1 = at(w, 0), p2 = at(0, h), p3 = at(w, h);
        out.push_back({p0.x, p0.y, c, 0, 1});
        out.push_back({p1.x, p1.y, c, 1, 1});
        out.push_back({p2.x, p2.y, c, 0, 0});
        out.push_back({p1.x, p1.y, c, 1, 1});
        out.push_back({p3.x, p3.y, c, 1, 0});
        out.push_back({p2.x, p2.y, c, 0, 0});
    };
    // The first eight batches stand in the same order as the textures, so QuadSpec::texture
    // indexes both lists.
    for (int i = 0; i < 8; ++i) batches[i].texture = w.textures[i]->getName();
    // 128 is the side of the pattern textures, and a white vertex colour leaves their colours as
    // they are.
    for (auto& q : w.sprites) quad(batches[q.texture].vertices, q.position, 128, 128, q.scale, q.rotation, {255, 255, 255, 255});
    // Keeps the label textures alive through the timed loop, since the batches hold only their
    // names.
    std::vector<RefPtr<Texture>> labelTextures;
    for (int i = 0; i < 60; ++i) {
        TextStyle style;
        style.font = "DejaVu Sans";
        style.fontSize = 28;
        // Rasterising and uploading the text happens before timing, so the loop measures only the
        // drawing of finished label textures.
        auto text = TextRasterizer::getInstance().render(w.labels[i], style);
        labelTextures.push_back(Texture::createWithImage(text->image));
        Batch b{labelTextures.back()->getName(), {}};
        quad(b.vertices, Vec2(200 + (i % 4) * 380, 100 + (i / 4) * 120), static_cast<float>(text->image.width),
             static_cast<float>(text->image.height), 1, 0, {20, 20, 20, 255});
        batches.push_back(std::move(b));
    }
    // With a white texture the vertex colour alone decides the result, so the fills and outlines
    // of all 20 squares, 100 quads, fit into one draw call.
    Batch shapes{Texture::white()->getName(), {}};
    for (int i = 0; i < 20; ++i) {
        float x = 40 + (i % 10) * 150, y = 1700 + (i / 10) * 150;
        // This is the scene's colour (0.2, 0.5, 0.8, 0.6) multiplied by its alpha to suit the
        // GL_ONE blending below: 0.2 x 0.6 x 255 = 30.6, rounded to 31, and the alpha is 0.6 x 255
        // = 153.
        quad(shapes.vertices, Vec2(x + 60, y + 60), 120, 120, 1, 0, {31, 77, 122, 153});
        // The outline's four sides, each 2 wide and long enough to close the corners.
        quad(shapes.vertices, Vec2(x + 60, y), 122, 2, 1, 0, {0, 0, 0, 255});
        quad(shapes.vertices, Vec2(x + 60, y + 120), 122, 2, 1, 0, {0, 0, 0, 255});
        quad(shapes.vertices, Vec2(x, y + 60), 2, 122, 1, 0, {0, 0, 0, 255});
        quad(shapes.vertices, Vec2(x + 120, y + 60), 2, 122, 1, 0, {0, 0, 0, 255});
    }
    // Added last so that the shapes are painted over sprites and labels, as in the scene. That
    // makes 8 + 60 + 1 = 69 batches.
    batches.push_back(std::move(shapes));
    std::vector<Vertex> circles[2], insides[2];
    for (int i = 0; i < 2; ++i) {
        Vec2 c(400 + i * 700, 1000);
        // As many segments as the draw node gives a circle of this radius.
        for (int s = 0; s < 64; ++s) {
            float a0 = s * 2 * 3.14159265f / 64, a1 = (s + 1) * 2 * 3.14159265f / 64;
            // Every slice repeats the centre because draw() submits separate triangles rather than
            // a fan: 64 slices make 192 vertices.
            circles[i].push_back({c.x, c.y, {255, 255, 255, 255}, 0.5f, 0.5f});
            circles[i].push_back({c.x + 250 * std::cos(a0), c.y + 250 * std::sin(a0), {255, 255, 255, 255}, 0.5f, 0.5f});
            circles[i].push_back({c.x + 250 * std::cos(a1), c.y + 250 * std::sin(a1), {255, 255, 255, 255}, 0.5f, 0.5f});
        }
        quad(insides[i], c, 128, 128, 5, 0, {255, 255, 255, 255});
    }
    std::vector<Vertex> background;
    quad(background, Vec2(kWidth / 2.0f, kHeight / 2.0f), kWidth, kHeight, 1, 0, {255, 255, 255, 255});

    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    // Column-major matrix that maps pixels to clip space with the origin at the bottom left: x
    // becomes 2x / 1536 - 1, so 0 gives -1, 768 gives 0 and 1536 gives 1.
    float mvp[16] = {2.0f / kWidth, 0, 0, 0, 0, 2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
    // Uploads the vertices anew for every call, even though they never change, so upload cost is
    // part of the baseline. The vertex buffer must already be bound, because both the upload and
    // the attribute pointers refer to the bound one.
    auto draw = [&](GLuint texture, const std::vector<Vertex>& v) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(), GL_STREAM_DRAW);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
        // The offsets follow the layout of Vertex: two floats of position (8 bytes), four colour
        // bytes, then two floats of texture coordinates from byte 12. GL_TRUE scales the colour
        // bytes to 0..1. A change to Vertex must be carried over here.
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    };
    int drawCalls = 0;
    for (auto _ : state) {
        drawCalls = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, context.defaultFramebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        // glClear obeys the stencil mask, and the clipping part below leaves it at 1 from the
        // previous pass, so all eight bits are opened before clearing.
        glStencilMask(0xFF);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glUseProgram(program->getProgram());
        glUniformMatrix4fv(program->mvpLocation(), 1, GL_FALSE, mvp);
        glUniform1i(program->textureLocation(), 0);
        glEnable(GL_BLEND);
        // The source colour is added as it is, so colours must already be multiplied by their
        // alpha; the shape colours above are prepared that way.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        draw(Texture::white()->getName(), background);
        for (auto& b : batches) {
            draw(b.texture, b.vertices);
            ++drawCalls;
        }
        // Each clip takes two draws. The first marks the circle in the stencil buffer, and the
        // second draws the picture only where the mark is found.
        for (int i = 0; i < 2; ++i) {
            glEnable(GL_STENCIL_TEST);
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            // The test always fails, and the failing action is to write the reference value, so
            // every pixel of the circle gets a 1 in the stencil and no colour is drawn.
            glStencilFunc(GL_NEVER, 1, 1);
            glStencilOp(GL_REPLACE, GL_KEEP, GL_KEEP);
            glStencilMask(1);
            // Wipes the mark of the previous circle; without this the second picture could also
            // appear inside the first circle.
            glClear(GL_STENCIL_BUFFER_BIT);
            draw(Texture::white()->getName(), circles[i]);
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // From here only pixels holding the 1 pass, and GL_KEEP leaves the mark unchanged
            // while the picture is drawn.
            glStencilFunc(GL_EQUAL, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            draw(w.textures[i]->getName(), insides[i]);
            glDisable(GL_STENCIL_TEST);
            drawCalls += 2;
        }
        glFinish();
    }
    // The background is drawn outside the counted loop, hence the extra one: 69 batches + 4 for
    // the clips + 1 = 74.
    state.counters["draw_calls"] = drawCalls + 1;
    glDeleteBuffers(1, &vbo);
    Renderer::resetStateCache(); // the engine's GL state cache is stale after raw calls
}
BENCHMARK(BM_RawGlBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Nothing changes: the director runs the scheduler and actions but does not draw (the real
// login screen idling is in widgets_bench).
void BM_IdleFrame(benchmark::State& state) {
    auto& w = workload();
    auto& director = Director::getInstance();
    director.runWithScene(w.scene.get());
    // The newly set scene needs one drawing. Doing it here, before the count is taken, leaves
    // frames_drawn at 0 if the idle passes draw nothing.
    director.mainLoop(0.025f);
    int drawn = director.framesDrawn();
    for (auto _ : state) director.mainLoop(0.025f);
    state.counters["frames_drawn"] = director.framesDrawn() - drawn;
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A hub-like tablet screen: a header and a grid of 200 thumbnails under a clipping scroll area,
// each with a caption. Each frame one thumbnail arrives (its sprite gets its picture), drawn by
// damage and drawn whole, taking turns in blocks of frames (goal: <= 0.35 x).
void BM_ThumbnailArrivesDamageAgainstFull(benchmark::State& state) {
    auto& w = workload();
    auto& director = Director::getInstance();
    auto scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(240, 240, 240, 255)).get());
    auto header = LayerColor::create(Color4B(40, 60, 90, 255), kWidth, 220);
    header->setPosition(0, kHeight - 220);
    scene->addChild(header.get());
    auto title = Label::createWithSystemFont("Garden Party", "DejaVu Sans", 56);
    title->setPosition(kWidth / 2.0f, kHeight - 110);
    scene->addChild(title.get());
    auto stencil = DrawNode::create();
    // The clip covers everything below the 220-high header, 1828 high, so thumbnails cannot paint
    // over the title.
    stencil->drawSolidRect(Vec2(0, 0), Vec2(kWidth, kHeight - 220), Color4F(1, 1, 1, 1));
    auto grid = ClippingNode::create(stencil.get());
    scene->addChild(grid.get());
    // These pointers own nothing; the sprites belong to the grid and stay valid as long as the
    // local scene does.
    std::vector<Sprite*> cells;
    std::vector<int> shown; // each cell's texture
    // Five columns of 307.2 each. A thumbnail fills 0.9 of its cell, so its scale is 307.2 x 0.9 /
    // 128 = 2.16.
    const float cell = kWidth / 5.0f;
    for (int i = 0; i < 200; ++i) {
        float x = (i % 5 + 0.5f) * cell, y = kHeight - 220 - (i / 5 + 0.5f) * cell;
        auto sprite = Sprite::createWithTexture(w.textures[i % 8].get());
        sprite->setPosition(x, y);
        sprite->setScale(cell * 0.9f / 128);
        grid->addChild(sprite.get());
        cells.push_back(sprite.get());
        shown.push_back(i % 8);
        // The 200 cells make 40 rows running far below the screen, and captions stop early: row 6,
        // centred at -168.8, still gets them, while row 7 at -476 does not. That is 35 labels.
        if (y > -cell) {
            auto caption = Label::createWithSystemFont("Photo " + std::to_string(i + 1), "DejaVu Sans", 22);
            caption->setTextColor(Color4B(255, 255, 255, 255));
            caption->setPosition(x, y - cell * 0.38f);
            grid->addChild(caption.get());
        }
    }
    director.runWithScene(scene.get());
    director.mainLoop(0);
    // Index 0 is damage drawing and index 1 whole drawing. Ten iterations with blocks of 20 give
    // 200 timed frames of each.
    double seconds[2] = {0, 0};
    long frames[2] = {0, 0};
    long long damagedPixels = 0;
    int arrivals = 0;
    for (auto _ : state) {
        for (int whole = 0; whole < 2; ++whole) {
            director.setDamageDrawing(whole == 0);
            Node::markSceneChanged();
            director.mainLoop(0.025f); // drawn whole after the switch, either way
            // Finishes the untimed frame completely, so that none of its work spills into the
            // first measured one.
            glFinish();
            for (int i = 0; i < 20; ++i) {
                ++arrivals;
                auto start = std::chrono::steady_clock::now();
                // One visible cell (the first 35 are on screen) gets its picture.
                auto at = static_cast<size_t>(arrivals * 7 % 35);
                // Stepping to the next of the eight textures ensures that the cell really changes;
                // setting the same picture again would not stand for an arrival.
                shown[at] = (shown[at] + 1) % 8;
                cells[at]->setTexture(w.textures[static_cast<size_t>(shown[at])].get());
                director.mainLoop(0.025f);
                glFinish();
                seconds[whole] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                ++frames[whole];
                // Read after the clock has stopped, and only for damage frames, as the share
                // reported below is about those alone.
                if (whole == 0) damagedPixels += director.lastDamageRegion().area();
            }
        }
    }
    // The loop ends with whole drawing switched on, so the director is set back to damage drawing
    // for the benchmarks that follow.
    director.setDamageDrawing(true);
    double damageMs = 1000 * seconds[0] / static_cast<double>(frames[0]);
    double fullMs = 1000 * seconds[1] / static_cast<double>(frames[1]);
    state.counters["damage_frame_ms"] = damageMs;
    state.counters["full_frame_ms"] = fullMs;
    state.counters["ratio"] = damageMs / fullMs;
    // Mean damaged area of a frame divided by the 1536 x 2048 = 3,145,728 pixels of the screen;
    // 0.05 would mean that a twentieth was redrawn.
    state.counters["damaged_share"] =
        static_cast<double>(damagedPixels) / static_cast<double>(frames[0]) / (static_cast<double>(kWidth) * kHeight);
    // Puts the shared scene back before the local one is released at the end of this function, and
    // runs one pass so that the change takes effect.
    director.runWithScene(w.scene.get());
    director.mainLoop(0);
}
BENCHMARK(BM_ThumbnailArrivesDamageAgainstFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
