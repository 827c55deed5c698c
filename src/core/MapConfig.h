#pragma once
// Map settings: the map control set in use, the map and address-search folders, the place
// radius, the route map's layers and the house scale.
struct GlobalConfig;
struct MapConfig;

// The map is drawn by our own widget, which is always present and stands in for the
// version-2.0 control set: the answer is always 2.
int DetectMapVersion();
// Fills `map`, and HouseScale / HouseScaleOn of `config`.
void ReadMapConfig(MapConfig& map, GlobalConfig& config);
