#pragma once

#include "engine/render/ShaderProgram.h"

#include <map>
#include <string>

namespace engine {

// Programs by name. The built-in ones ("PositionTextureColor", "PositionTextureColorAlphaTest")
// are created with the context.
class ShaderCache {
public:
    static ShaderCache& getInstance();

    ShaderProgram* getProgram(const std::string& name) const;
    void addProgram(ShaderProgram* program, const std::string& name);
    // Builds vertexFile/fragmentFile once and keeps it under `name`. Null on failure.
    ShaderProgram* getOrCreateFromFiles(const std::string& name, const std::string& vertexFile,
                                        const std::string& fragmentFile);
    void removeAll();
    // Rebuilds the built-in programs (the renderer calls this for a new context).
    void loadDefaultPrograms();

    static const char* const kPositionTextureColor;
    static const char* const kPositionTextureColorAlphaTest;

private:
    std::map<std::string, RefPtr<ShaderProgram>> m_programs;
};

} // namespace engine
