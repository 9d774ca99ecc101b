#pragma once

#include "AssetJob.h"

#include <vector>

// Every picture the generator draws, grouped by kind (each group in its own source file).
class AssetCatalogue {
public:
    static std::vector<AssetJob> all();

private:
    static void addIcons(std::vector<AssetJob>& jobs);
    static void addButtonsAndHeadings(std::vector<AssetJob>& jobs);
    static void addSurfaces(std::vector<AssetJob>& jobs);
    static void addThemes(std::vector<AssetJob>& jobs);
    static void addDemonstration(std::vector<AssetJob>& jobs);
};
