/*
 * Gives the two scroll axes fixed integer values, 0 and 1.
 */
#pragma once

enum class ScrollDirection { Horizontal = 0, Vertical = 1 };
