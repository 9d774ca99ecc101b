/*
 * Declares a stateless set of icon painters that share one calling pattern: the target Painter,
 * the box centre and side, then the colour. Callers can therefore swap icons without changing the
 * layout around them. Everything is static, so no object is needed, and the Painter passed in
 * receives all the drawing.
 */
#pragma once

#include "Painter.h"

// Flat line icons drawn into a square box of side `s` centred on (cx, cy), in one colour.
// Holes are cut out (transparent), so the icons sit on any background.
class Glyphs {
public:
    // Names the side the tip points to, as seen on screen with y growing downwards.
    enum class Direction { Left, Right, Up, Down };

    // Weight is a fraction of s, not a picture width: the default of 0.1 on a side of 60 gives a
    // stroke of 6.
    static void chevron(Painter& p, float cx, float cy, float s, engine::Color4F c, Direction d, float weight = 0.1f);
    static void triangle(Painter& p, float cx, float cy, float s, engine::Color4F c, Direction d);
    static void gear(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void house(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void trash(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void camera(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void cross(Painter& p, float cx, float cy, float s, engine::Color4F c, float weight = 0.1f);
    // Also used as a small badge by personPlus and calendarPlus, so a change to its proportions
    // shows in those icons too.
    static void plus(Painter& p, float cx, float cy, float s, engine::Color4F c, float weight = 0.1f);
    static void check(Painter& p, float cx, float cy, float s, engine::Color4F c, float weight = 0.11f);
    static void search(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void calendar(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void clock(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void envelope(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void share(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void brush(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void eraser(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void book(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void photos(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void gift(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void bag(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void upload(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void download(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void grid(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void card(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void info(Painter& p, float cx, float cy, float s, engine::Color4F c);
    // Departs from the single colour: one wing is painted in a darker shade of c.
    static void paperPlane(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void person(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void personPlus(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void star(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void inboxTray(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void television(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void pencil(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void heart(Painter& p, float cx, float cy, float s, engine::Color4F c);
    static void calendarPlus(Painter& p, float cx, float cy, float s, engine::Color4F c);
    // Unlike the icons, this takes a corner, a width and a height, and lineWidth is in picture
    // units rather than a fraction. The curve stays between 0.2 and 1.0 of the height below y,
    // before the thickness of the line is added.
    static void squiggle(Painter& p, float x, float y, float width, float height, float lineWidth, engine::Color4F c);
};
