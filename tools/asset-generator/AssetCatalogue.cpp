/*
 * Builds one job list by letting each group append in turn.
 */
#include "AssetCatalogue.h"

std::vector<AssetJob> AssetCatalogue::all() {
    std::vector<AssetJob> jobs;
    addIcons(jobs);
    addButtonsAndHeadings(jobs);
    addSurfaces(jobs);
    addThemes(jobs);
    addDemonstration(jobs);
    return jobs;
}
