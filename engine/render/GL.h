#pragma once

// The only place that includes the GL ES 2 headers: only the renderer touches GL.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
