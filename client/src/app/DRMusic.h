#pragma once

#include "app/DRAssetRow.h"

// One row of the Music data table (row class "Game.DRMusic"): an id and an asset name.
class DRMusic : public DRAssetRow
{
};
